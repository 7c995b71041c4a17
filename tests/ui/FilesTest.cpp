// The window's files: saving what was read (checked with vorel-cli verify against the same
// chip), "上書き保存", the recent files, "再読み込み", dropped files, what the settings keep
// across runs, the checksum under the program list, and Qt's own dialogs in Japanese.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QTest>
#include <QUrl>
#include <fstream>
#include <system_error>

#include "app/QtTranslations.h"
#include "device/Checksum.h"
#include "device/DeviceCatalogue.h"
#include "hexfile/HexFileWriter.h"
#include "hexfile/HexImageReader.h"
#include "ui/ChecksumLabel.h"
#include "ui/CliRunner.h"
#include "ui/FileCommands.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

using zentrix::Area;

QString Path(const TempFolder& folder, const char* name) {
  return QString::fromStdString((folder.Path() / name).string());
}

// The dialogs answer from a script and record where they started.
struct ScriptedDialogs {
  explicit ScriptedDialogs(CFileCommands& files) {
    files.SetFileDialog([this](QFileDialog::AcceptMode mode, HexFileKind kind, const QString& start) {
      asked.push_back({mode, kind, start});
      const QString answer = answers.empty() ? QString() : answers.front();
      if (!answers.empty()) answers.pop_front();
      return answer;
    });
  }
  struct Asked {
    QFileDialog::AcceptMode mode;
    HexFileKind kind;
    QString start;
  };
  std::deque<QString> answers;
  std::vector<Asked> asked;
};

QStringList MenuTexts(CFileCommands& files) {
  QStringList texts;
  for (QAction* action : files.RecentActions()) texts << action->text();
  return texts;
}

// A chip programmed elsewhere is read in the window and saved; vorel-cli verify finds the same
// chip equal to the two files and prints the checksum the window shows.
TEST(SaveTest, WhatTheWindowReadsAndSavesVerifiesAgainstTheSameChip) {
  struct Case {
    const char* device;
    std::uint32_t word;
    std::uint32_t config;  // at configuration element 0
  };
  for (const Case& c : {Case{"PIC16F84A", 0x2805, 0x0001}, Case{"PIC18F452", 0xEF12, 0x27},
                        Case{"dsPIC30F4013", 0x040123, 0xC703}}) {
    SCOPED_TRACE(c.device);
    TempFolder folder;
    const std::string state = (folder.Path() / "chip.json").string();
    const QString program = Path(folder, "read.hex");
    const QString data = Path(folder, "read-data.hex");
    std::string shown;
    {
      GuiBench bench(c.device, state);
      ASSERT_TRUE(bench.Started());
      const MemoryLayout& layout = bench.View().Device()->Layout();
      for (std::uint32_t i = 0; i < 40; ++i) bench.Chip().Poke(Area::Program, i * 97 % layout.programWords, c.word - i);
      bench.Chip().Poke(Area::Config, 0, c.config);
      for (std::uint32_t i = 0; i < 16; ++i) bench.Chip().Poke(Area::Data, i * 13 % layout.dataSize, 0x40 + i);
      bench.View().OnRead();
      ASSERT_TRUE(bench.messages.shown.empty()) << bench.LastText();
      CFileCommands& files = bench.View().Files();
      ASSERT_TRUE(files.SaveFile(program, HexFileKind::Program));
      ASSERT_TRUE(files.SaveFile(data, HexFileKind::Data));
      shown = bench.View().Checksum().text().toStdString();
      EXPECT_EQ(bench.App().ExitInstance(), 0);  // the chip goes to the state file
    }
    std::string out, err;
    EXPECT_TRUE(RunCliSucceeds({"--sim=" + state, "--device", c.device, "verify", program.toStdString(), "--data",
                                data.toStdString(), "--areas", "program,config,data"},
                               out, err))
        << err;
    EXPECT_EQ(out, shown + "\nコンペア結果：一致\n");
  }
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bench.Started()); }
  CVorelView& View() { return bench.View(); }
  CFileCommands& Files() { return View().Files(); }
  MemoryImage Load(const QString& path) {
    MemoryImage loaded(&View().Device()->Layout());
    RecordingMessageSink quiet;
    CHexImageReader reader(quiet);
    EXPECT_TRUE(reader.Open(path.toStdString()));
    EXPECT_TRUE(reader.ReadIntoImage(loaded, View().Device()->Layout()));
    return loaded;
  }
  QString WriteProgram(const char* name, std::uint32_t word0) {
    MemoryImage image(&View().Device()->Layout());
    image.SetProgramAt(0, word0);
    const QString path = Path(folder, name);
    CHexFileWriter writer;
    EXPECT_TRUE(writer.WriteImage(path.toStdString(), image));
    return path;
  }

  TempFolder folder;
  GuiBench bench;
};

TEST_F(FilesTest, SaveAsAsksAndOverwriteSaveUsesTheLastNames) {
  ScriptedDialogs dialogs(Files());
  const QString program = Path(folder, "p.hex");
  const QString data = Path(folder, "d.hex");
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  dialogs.answers = {program};
  bench.Frame().Command(kCmdSaveProgram)->trigger();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].mode, QFileDialog::AcceptSave);
  EXPECT_EQ(Load(program).ProgramAt(0), 0x0123u);
  EXPECT_EQ(Files().FileName(HexFileKind::Program), program);

  // 上書き保存: the program file again without asking; the data file has no name yet.
  Edit(View(), MemoryArea::Program, 0, 2, "0456");
  Files().SaveAction()->trigger();
  EXPECT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(Load(program).ProgramAt(1), 0x0456u);
  EXPECT_FALSE(QFileInfo::exists(data));

  dialogs.answers = {data};
  Edit(View(), MemoryArea::Data, 0, 1, "5A");
  bench.Frame().Command(kCmdSaveData)->trigger();
  EXPECT_EQ(dialogs.asked.back().kind, HexFileKind::Data);
  Edit(View(), MemoryArea::Data, 0, 2, "A5");
  Files().SaveAction()->trigger();
  EXPECT_EQ(dialogs.asked.size(), 2u);
  MemoryImage back(&View().Device()->Layout());
  RecordingMessageSink quiet;
  CHexFileReader reader(quiet);
  ASSERT_TRUE(reader.Open(data.toStdString()));
  ASSERT_TRUE(reader.ReadIntoBuffer(back.Data(), View().Device()->Layout().dataSize));
  EXPECT_EQ(back.DataAt(0), 0x5Au);
  EXPECT_EQ(back.DataAt(1), 0xA5u);

  // Cancel writes nothing; a file that cannot be written says why and keeps the old name.
  dialogs.answers = {QString()};
  bench.Frame().Command(kCmdSaveProgram)->trigger();
  EXPECT_TRUE(bench.messages.shown.empty());
  EXPECT_FALSE(Files().SaveFile(Path(folder, "missing/x.hex"), HexFileKind::Program));
  EXPECT_EQ(bench.LastText().rfind("ファイルを保存できませんでした。\n", 0), 0u) << bench.LastText();
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Error);
  EXPECT_EQ(Files().FileName(HexFileKind::Program), program);
}

TEST_F(FilesTest, TheDataSaveNeedsDataMemory) {
  View().SelectDevice(FindDevice("PIC16F73"));
  EXPECT_FALSE(bench.Frame().Command(kCmdSaveData)->isEnabled());
  EXPECT_TRUE(bench.Frame().Command(kCmdSaveProgram)->isEnabled());
  View().SelectDevice(FindDevice("PIC16F84A"));
  EXPECT_TRUE(bench.Frame().Command(kCmdSaveData)->isEnabled());
}

TEST_F(FilesTest, RecentFilesAreTheFourLastNewestFirst) {
  const QString files[5] = {WriteProgram("a.hex", 1), WriteProgram("b.hex", 2), WriteProgram("c.hex", 3),
                            WriteProgram("d.hex", 4), WriteProgram("e.hex", 5)};
  for (const QString& file : files) ASSERT_TRUE(Files().Open(file, HexFileKind::Program));
  ASSERT_TRUE(Files().Open(files[1], HexFileKind::Data));
  const QStringList expected = {QStringLiteral("&1 ") + files[1] + QString::fromUtf8(" (データ)"),
                                QStringLiteral("&2 ") + files[4], QStringLiteral("&3 ") + files[3],
                                QStringLiteral("&4 ") + files[2]};
  EXPECT_EQ(MenuTexts(Files()), expected);
  // In the file menu, between the reload item and "終了(&X)".
  const QList<QAction*> menu = bench.Frame().menuBar()->actions().front()->menu()->actions();
  const qsizetype exit = menu.indexOf(bench.Frame().Command(kCmdExit));
  EXPECT_EQ(menu[exit - 2], Files().RecentActions().back());
  EXPECT_EQ(menu.indexOf(Files().ReloadAction()) + 2, menu.indexOf(Files().RecentActions().front()));

  // An entry opens its file as what it was; one that is gone says so and leaves the list.
  Files().RecentActions()[1]->trigger();
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("0005"));
  ASSERT_TRUE(QFile::remove(files[3]));
  Files().RecentActions()[2]->trigger();
  EXPECT_EQ(bench.LastText(), "ファイルを開けませんでした。\n" + files[3].toStdString() + "\n" +
                                  std::system_category().message(ENOENT));
  EXPECT_EQ(MenuTexts(Files()).size(), 3);
  EXPECT_FALSE(MenuTexts(Files()).join(QLatin1Char('\n')).contains(files[3]));
}

TEST_F(FilesTest, ReloadOpensTheLastProgramAndDataFilesAgain) {
  EXPECT_FALSE(Files().ReloadAction()->isEnabled());
  const QString program = WriteProgram("p.hex", 0x0111);
  const std::uint8_t bytes[] = {0x11};
  const QString data = Path(folder, "d.hex");
  ASSERT_TRUE(CHexFileWriter().WriteBuffer(data.toStdString(), bytes, 1));
  ASSERT_TRUE(Files().Open(program, HexFileKind::Program));
  ASSERT_TRUE(Files().Open(data, HexFileKind::Data));
  EXPECT_TRUE(Files().ReloadAction()->isEnabled());
  EXPECT_EQ(Files().ReloadAction()->shortcut(), QKeySequence(Qt::Key_F5));

  // The assembler writes the files again; F5 brings them into the lists, edits are replaced.
  WriteProgram("p.hex", 0x0222);
  const std::uint8_t newer[] = {0x22};
  ASSERT_TRUE(CHexFileWriter().WriteBuffer(data.toStdString(), newer, 1));
  Edit(View(), MemoryArea::Program, 0, 2, "0999");
  Files().ReloadAction()->trigger();
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("0222"));
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 2), QStringLiteral("3FFF"));
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("22"));

  // A file deleted meanwhile: the box names it and says why; the other file still opens.
  ASSERT_TRUE(QFile::remove(program));
  Files().ReloadAction()->trigger();
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.LastText(), "ファイルを開けませんでした。\n" + program.toStdString() + "\n" +
                                  std::system_category().message(ENOENT));
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Error);
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("0222"));
}

// Dropping one local file: on the data list it is a data file, anywhere else a program file.
TEST_F(FilesTest, ADroppedFileOpensAsWhatItWasDroppedOn) {
  bench.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.Frame()));
  const QString program = WriteProgram("p.hex", 0x0321);
  const std::uint8_t bytes[] = {0x77};
  const QString data = Path(folder, "d.hex");
  ASSERT_TRUE(CHexFileWriter().WriteBuffer(data.toStdString(), bytes, 1));
  const auto drop = [&](const QList<QUrl>& urls, QWidget& target) {
    QMimeData mime;
    mime.setUrls(urls);
    const QPointF at = QPointF(target.mapTo(&View(), target.rect().center()));
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&View(), &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&View(), &dropped);
    QCoreApplication::processEvents();
    return enter.isAccepted() && dropped.isAccepted();
  };
  EXPECT_TRUE(drop({QUrl::fromLocalFile(program)}, View().List(MemoryArea::Program)));
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("0321"));
  EXPECT_TRUE(drop({QUrl::fromLocalFile(data)}, View().List(MemoryArea::Data)));
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("77"));
  EXPECT_EQ(Files().FileName(HexFileKind::Data), data);

  EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.invalid/p.hex"))}, View().List(MemoryArea::Program)));
  EXPECT_FALSE(drop({QUrl::fromLocalFile(program), QUrl::fromLocalFile(data)}, View().List(MemoryArea::Program)));
  EXPECT_TRUE(bench.messages.shown.empty());
}

// The port, the device, the folder and the recent files outlive the program; the port is in
// StartupTest.
TEST(SettingsTest, TheNextRunStartsWithTheLastDeviceFolderAndRecentFiles) {
  TempFolder settingsFolder;
  TempFolder files;
  const std::string settings = SettingsFileIn(settingsFolder);
  const QString program = Path(files, "p.hex");
  {
    GuiBench bench("PIC16F84A", "", settings);
    ASSERT_TRUE(bench.Started());
    bench.View().OnDeviceCommand(kDeviceMenuBase + FindDevice("PIC16F877A"));
    ASSERT_TRUE(bench.View().Files().SaveFile(program, HexFileKind::Program));
  }
  GuiBench bench("", "", settings);
  ASSERT_TRUE(bench.Started());
  EXPECT_EQ(bench.View().Device()->Layout().name, "PIC16F877A");
  EXPECT_EQ(bench.Frame().DeviceSelector()->currentText(), QStringLiteral("PIC16F877A"));
  EXPECT_EQ(MenuTexts(bench.View().Files()), QStringList{QStringLiteral("&1 ") + program});
  ScriptedDialogs dialogs(bench.View().Files());
  bench.View().OnOpenProgram();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].start, QString::fromStdString(files.Path().string()));
}

TEST_F(FilesTest, TheChecksumFollowsTheProgramAndConfigurationLists) {
  EXPECT_EQ(View().Checksum().text(), QString::fromUtf8("チェックサム : 3BFFH"));
  Edit(View(), MemoryArea::Program, 0, 1, "0000");
  EXPECT_EQ(View().Checksum().text(), QString::fromUtf8("チェックサム : FC00H"));
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  EXPECT_EQ(View().Checksum().text(), QString::fromUtf8("チェックサム : FBF2H"));
  Edit(View(), MemoryArea::Data, 0, 1, "00");  // data is not in it
  EXPECT_EQ(View().Checksum().text(), QString::fromUtf8("チェックサム : FBF2H"));
  bench.messages.answers.push_back(MessageResult::No);
  View().SelectDevice(FindDevice("dsPIC30F4013"));
  MemoryImage blank(&View().Device()->Layout());
  EXPECT_EQ(View().Checksum().Value(), ProgramChecksum(blank));
}

TEST(TranslationTest, QtsOwnDialogsAndButtonsReadJapanese) {
  EnsureQtApplication();
  ASSERT_TRUE(InstallQtTranslations()) << "qt6-translations-l10n (scripts/setup installs it)";
  QMessageBox box(QMessageBox::Question, QStringLiteral("Vorel"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Save);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("はい(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8("いいえ(&N)"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
  EXPECT_EQ(box.button(QMessageBox::Save)->text(), QString::fromUtf8("保存"));

  const auto texts = [](QFileDialog& dialog) {
    QStringList all;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) all << label->text();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) all << button->text();
    return all;
  };
  TempFolder folder;
  const QString start = QString::fromStdString(folder.Path().string());
  const std::unique_ptr<QFileDialog> save =
      CFileCommands::BuildDialog(nullptr, QFileDialog::AcceptSave, HexFileKind::Program, start);
  EXPECT_EQ(save->windowTitle(), QString::fromUtf8("名前を付けて保存"));
  EXPECT_TRUE(texts(*save).contains(QString::fromUtf8("ファイル名(&N):"))) << texts(*save).join(u'|').toStdString();
  EXPECT_TRUE(texts(*save).contains(QString::fromUtf8("保存(&S)")));
  EXPECT_TRUE(texts(*save).contains(QString::fromUtf8("キャンセル")));
  const std::unique_ptr<QFileDialog> open =
      CFileCommands::BuildDialog(nullptr, QFileDialog::AcceptOpen, HexFileKind::Data, start);
  EXPECT_EQ(open->windowTitle(), QString::fromUtf8("データを開く"));
  EXPECT_TRUE(texts(*open).contains(QString::fromUtf8("開く(&O)"))) << texts(*open).join(u'|').toStdString();
  EXPECT_EQ(open->nameFilters(), (QStringList{QString::fromUtf8("HEXファイル (*.hex)"),
                                               QString::fromUtf8("すべてのファイル (*)")}));

  // The detail view shows its size, type and date columns whole; the name takes the rest.
  std::ofstream(folder.Path() / "a-program-with-a-long-name.hex") << ":00000001FF\n";
  open->setViewMode(QFileDialog::Detail);
  open->show();
  auto* details = open->findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(details, nullptr);
  QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 1);
  for (int column = 1; column < details->header()->count(); ++column) {
    SCOPED_TRACE(column);
    const QAbstractItemView* cells = details;
    EXPECT_GE(details->header()->sectionSize(column), cells->sizeHintForColumn(column));
    EXPECT_GE(details->header()->sectionSize(column), details->header()->sectionSizeHint(column));
  }
  EXPECT_LE(details->header()->length(), details->viewport()->width());
}

}  // namespace
}  // namespace vorel::test
