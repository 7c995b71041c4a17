// What the window's document is: the title names the files the lists show and marks unsaved
// edits; a device change or the end of the program asks before it drops them.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include "device/DeviceCatalogue.h"
#include "hexfile/HexFileWriter.h"
#include "hexfile/HexImageReader.h"
#include "ui/FileCommands.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

constexpr const char* kSaveQuestion = "変更を保存しますか？";

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.Started());
    bench.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.Frame()));
    View().Files().SetFileDialog([this](QFileDialog::AcceptMode, HexFileKind, const QString&) {
      ++dialogs;
      return dialogAnswer;
    });
  }
  CVorelView& View() { return bench.View(); }
  CFileCommands& Files() { return View().Files(); }
  // The title as the window system shows it, with the mark in place of "[*]".
  QString Title() { return bench.Frame().windowHandle()->title(); }
  QString Path(const char* name) { return QString::fromStdString((folder.Path() / name).string()); }
  QString WriteProgram(const char* name, std::uint16_t firstWord) {
    MemoryImage image(&View().Device()->Layout());
    image.SetProgramAt(0, firstWord);
    EXPECT_TRUE(CHexFileWriter().WriteImage(Path(name).toStdString(), image));
    return Path(name);
  }
  std::uint32_t FirstWordIn(const QString& path) {
    RecordingMessageSink quiet;
    CHexImageReader reader(quiet);
    MemoryImage image(&View().Device()->Layout());
    EXPECT_TRUE(reader.Open(path.toStdString()));
    EXPECT_TRUE(reader.ReadIntoImage(image, View().Device()->Layout()));
    return image.ProgramAt(0);
  }

  TempFolder folder;
  GuiBench bench;
  QString dialogAnswer;
  int dialogs = 0;
};

TEST_F(DocumentTest, TheTitleNamesTheFilesAndMarksUnsavedEdits) {
  EXPECT_EQ(Title(), QString::fromUtf8("無題 - Vorel"));
  const QString program = WriteProgram("blink.hex", 0x0001);
  ASSERT_TRUE(Files().Open(program, HexFileKind::Program));
  EXPECT_EQ(Title(), QStringLiteral("blink.hex - Vorel"));

  const std::uint8_t bytes[] = {0x11};
  ASSERT_TRUE(CHexFileWriter().WriteBuffer(Path("table.hex").toStdString(), bytes, 1));
  ASSERT_TRUE(Files().Open(Path("table.hex"), HexFileKind::Data));
  EXPECT_EQ(Title(), QStringLiteral("blink.hex, table.hex - Vorel"));

  // An edit marks the title; the same text typed again is no edit. Saving the file that holds
  // the edited list clears the mark.
  const QByteArray same = Cell(View(), MemoryArea::Config, 0, 1).toUtf8();
  Edit(View(), MemoryArea::Config, 0, 1, same.constData());
  EXPECT_FALSE(View().HasUnsavedEdits());
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  EXPECT_EQ(Title(), QStringLiteral("*blink.hex, table.hex - Vorel"));
  EXPECT_TRUE(View().HasUnsavedEdits(HexFileKind::Program));
  EXPECT_FALSE(View().HasUnsavedEdits(HexFileKind::Data));
  Edit(View(), MemoryArea::Data, 0, 1, "22");
  ASSERT_TRUE(Files().SaveFile(program, HexFileKind::Program));
  EXPECT_EQ(Title(), QStringLiteral("*blink.hex, table.hex - Vorel")) << "the data edit is in no file yet";
  Files().SaveAction()->trigger();
  EXPECT_EQ(Title(), QStringLiteral("blink.hex, table.hex - Vorel"));

  // Opening or reading again replaces the edit: nothing is left to save.
  Edit(View(), MemoryArea::Program, 0, 2, "0123");
  EXPECT_TRUE(bench.Frame().isWindowModified());
  ASSERT_TRUE(Files().Open(program, HexFileKind::Program));
  EXPECT_FALSE(bench.Frame().isWindowModified());

  // Another device starts blank: no file holds its lists, and 上書き保存 asks for a name
  // instead of writing the blank image over blink.hex.
  View().OnDeviceCommand(kDeviceMenuBase + FindDevice("PIC16F877A"));
  EXPECT_EQ(Title(), QString::fromUtf8("無題 - Vorel"));
  Files().SaveAction()->trigger();
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(FirstWordIn(program), 0x0001u);
  EXPECT_TRUE(Files().ReloadAction()->isEnabled()) << "F5 still knows the files used last";
}

// 保存 / 破棄 / キャンセル before a device change.
TEST_F(DocumentTest, ADeviceChangeAsksBeforeItDropsEdits) {
  const QString program = WriteProgram("p.hex", 0x0001);
  ASSERT_TRUE(Files().Open(program, HexFileKind::Program));
  QComboBox& combo = *bench.Frame().DeviceSelector();
  const auto choose = [&](const char* device) {
    const int item = combo.findText(QString::fromUtf8(device));
    combo.setCurrentIndex(item);
    emit combo.activated(item);
  };

  // Nothing edited: no question.
  choose("PIC16F628A");
  EXPECT_TRUE(bench.messages.shown.empty());
  ASSERT_TRUE(Files().Open(program, HexFileKind::Program));

  // キャンセル: the device, the combo box, the menu and the edit stay.
  Edit(View(), MemoryArea::Program, 0, 2, "0456");
  bench.messages.answers = {MessageResult::Cancel};
  choose("PIC16F877A");
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.LastText(), kSaveQuestion);
  EXPECT_EQ(bench.messages.shown[0].buttons, MessageButtons::SaveDiscardCancel);
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F628A");
  EXPECT_EQ(combo.currentText(), QStringLiteral("PIC16F628A"));
  QStringList checked;
  for (QAction* action : View().SelectMenu()->actions())
    if (action->isChecked()) checked << action->text();
  EXPECT_EQ(checked, QStringList{QStringLiteral("PIC16F628A")});
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 2), QStringLiteral("0456"));

  // 保存: the edit goes into p.hex without a dialog (the document has the name), then the
  // device changes.
  bench.messages.answers = {MessageResult::Yes};
  choose("PIC16F877A");
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F877A");
  RecordingMessageSink quiet;
  CHexImageReader reader(quiet);
  MemoryImage saved(&View().Device()->Layout());
  ASSERT_TRUE(reader.Open(program.toStdString()));
  ASSERT_TRUE(reader.ReadIntoImage(saved, View().Device()->Layout()));
  EXPECT_EQ(saved.ProgramAt(1), 0x0456u);

  // An edit without a file: 保存 asks for the name; Cancel there keeps the device.
  Edit(View(), MemoryArea::Data, 0, 1, "5A");
  bench.messages.answers = {MessageResult::Yes};
  choose("PIC16F84A");
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F877A");
  // 破棄.
  bench.messages.answers = {MessageResult::No};
  choose("PIC16F84A");
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F84A");
  EXPECT_FALSE(View().HasUnsavedEdits());
}

// The close box and 終了 ask the same; a cell still open in its editor counts as an edit.
TEST_F(DocumentTest, TheEndAsksBeforeItDropsEdits) {
  CHexListCtrl& list = View().List(MemoryArea::Program);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(0, 1)).center());
  auto* editor = qobject_cast<QLineEdit*>(list.viewport()->focusWidget());
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClicks(editor, QStringLiteral("12"));

  bench.messages.answers = {MessageResult::Cancel};
  EXPECT_FALSE(bench.Frame().close());
  EXPECT_EQ(bench.LastText(), kSaveQuestion);
  EXPECT_TRUE(bench.Frame().isVisible());

  // 保存 names the file in the dialog; the window closes once it is written.
  dialogAnswer = Path("kept.hex");
  bench.messages.answers = {MessageResult::Yes};
  bench.Frame().Command(kCmdExit)->trigger();
  EXPECT_FALSE(bench.Frame().isVisible());
  EXPECT_EQ(FirstWordIn(dialogAnswer), 0x0012u);
}

}  // namespace
}  // namespace vorel::test
