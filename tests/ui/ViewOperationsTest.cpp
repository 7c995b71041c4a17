// The main form against the simulated programmer: device selection, the placement prompt, and
// what read, erase, write and compare do to the chip, the image and the lists, with every result
// box they show.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <fstream>

#include "devel/DevelDlg.h"
#include "device/DeviceCatalogue.h"
#include "hexfile/HexFileWriter.h"
#include "support/TempFolder.h"
#include "ui/GuiTestSupport.h"
#include "ui/ProgOptionDlg.h"
#include "ui/ProgressDlg.h"

namespace vorel::test {
namespace {

using zentrix::Area;

void CheckOnly(CVorelView& view, AreaAction action, std::initializer_list<MemoryArea> areas) {
  for (MemoryArea area : {MemoryArea::Program, MemoryArea::Config, MemoryArea::Data})
    view.AreaBox(area, action).setChecked(std::find(areas.begin(), areas.end(), area) != areas.end());
}

QStringList CheckedDevices(CVorelView& view) {
  QStringList names;
  for (QAction* action : view.SelectMenu()->actions())
    if (action->isChecked()) names << action->text();
  return names;
}

class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(bench.Started()); }
  CVorelView& View() { return bench.View(); }

  GuiBench bench;
};

TEST_F(ViewTest, StartsWithABlankPic16F84A) {
  EXPECT_EQ(View().SelectMenu()->actions().size(), kDeviceCount);
  EXPECT_EQ(View().SelectMenu()->title(), QString::fromUtf8("選択(&S)"));
  // The device list takes the place of "選択(&S)" at the top of "デバイス(&D)".
  const QList<QAction*> deviceItems = bench.Frame().DeviceMenu()->actions();
  // "デバイス自動認識" follows it.
  ASSERT_EQ(deviceItems.size(), 11);
  EXPECT_EQ(deviceItems[0], View().SelectMenu()->menuAction());
  EXPECT_EQ(deviceItems[1], bench.Frame().Command(kCmdIdentify));
  EXPECT_TRUE(deviceItems[2]->isSeparator());
  EXPECT_EQ(deviceItems[3], bench.Frame().Command(kCmdRead));
  EXPECT_EQ(deviceItems.back()->text(), QString::fromUtf8("コンフィギュレーション設定(&F)..."));
  // Every item has its mnemonic; Ctrl+O opens a program file.
  for (QAction* item : deviceItems)
    EXPECT_TRUE(item->isSeparator() || item->text().contains(QLatin1Char('&'))) << item->text().toStdString();
  EXPECT_EQ(bench.Frame().Command(kCmdIdentify)->text(), QString::fromUtf8("デバイス自動認識(&I)"));
  EXPECT_EQ(bench.Frame().Command(kCmdOptions)->text(), QString::fromUtf8("プログラマー・オプション(&O)..."));
  EXPECT_EQ(bench.Frame().Command(kCmdOpenProgram)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
  EXPECT_EQ(CheckedDevices(View()), QStringList{QStringLiteral("PIC16F84A")});
  EXPECT_EQ(bench.Frame().DeviceSelector()->currentText(), QStringLiteral("PIC16F84A"));
  EXPECT_EQ(View().List(MemoryArea::Program).Model().ElementCount(), 1024);
  EXPECT_EQ(View().List(MemoryArea::Config).Model().ElementCount(), 8);
  EXPECT_EQ(View().List(MemoryArea::Data).Model().ElementCount(), 64);
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 127, 8), QStringLiteral("3FFF"));
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("FF"));
  EXPECT_TRUE(View().PlacementPending());
  // The two save items save the lists (they had no handler once and were disabled).
  EXPECT_TRUE(bench.Frame().Command(kCmdSaveProgram)->isEnabled());
  EXPECT_TRUE(bench.Frame().Command(kCmdSaveData)->isEnabled());
}

TEST_F(ViewTest, ComboSelectionChecksThatItemAndResetsTheImageAndKeepCalibration) {
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  View().Options().keepCalibration = 0;
  QComboBox* combo = bench.Frame().DeviceSelector();
  const int item = combo->findText(QStringLiteral("PIC16F716"));
  combo->setCurrentIndex(item);
  bench.messages.answers.push_back(MessageResult::No);  // 破棄
  emit combo->activated(item);

  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.LastText(), "変更を保存しますか？");
  EXPECT_EQ(bench.messages.shown[0].buttons, MessageButtons::SaveDiscardCancel);
  EXPECT_EQ(CheckedDevices(View()), QStringList{QStringLiteral("PIC16F716")});
  EXPECT_EQ(View().Options().keepCalibration, 1);
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F716");
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("3FFF"));
  // No data memory: its boxes and its list are off.
  for (AreaAction action : {AreaAction::Write, AreaAction::Read, AreaAction::Compare}) {
    EXPECT_FALSE(View().AreaBox(MemoryArea::Data, action).isEnabled());
    EXPECT_FALSE(View().AreaBox(MemoryArea::Data, action).isChecked());
    EXPECT_TRUE(View().AreaBox(MemoryArea::Program, action).isChecked());
  }
  EXPECT_FALSE(View().List(MemoryArea::Data).isEnabled());
  EXPECT_EQ(View().List(MemoryArea::Data).Model().rowCount(), 0);

  // The menu route moves the combo box along.
  View().OnDeviceCommand(kDeviceMenuBase + FindDevice("PIC16F877A"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("PIC16F877A"));
  EXPECT_EQ(CheckedDevices(View()), QStringList{QStringLiteral("PIC16F877A")});
  EXPECT_EQ(bench.App().Demo()->SeatedName(), "PIC16F877A");
}

TEST(PlacementTest, PictureAndInstructionFollowPinsAndName) {
  const QString left = QString::fromUtf8("左側の24pin ZIFソケットに1番ピンを合わせて\nターゲットデバイスをセットしてください。");
  const QString right28 = QString::fromUtf8("右側の40pin ZIFソケットに1番ピンを合わせて\nターゲットデバイスをセットしてください。");
  const QString right40 = QString::fromUtf8("右側の40pin ZIFソケットにターゲットデバイスを\nセットしてください。");
  const struct {
    const char* device;
    std::uint16_t picture;
    const QString& instruction;
  } cases[] = {
      {"PIC16F84A", kPicture18PinLeft, left},     {"PIC12F675", kPicture18PinLeft, left},
      {"PIC16F630", kPicture18PinLeft, left},     {"PIC16F690", kPicture18PinLeft, left},
      {"PIC16F876A", kPicture28PinRight, right28}, {"PIC16F877A", kPicture40Pin, right40},
      {"dsPIC30F3012", kPicture28PinRight, right28}, {"dsPIC30F4013", kPicture40Pin, right40},
  };
  for (const auto& c : cases) {
    const PlacementContent content = PlacementFor(CatalogueLayout(*FindDeviceEntry(FindDevice(c.device))));
    EXPECT_EQ(content.pictureId, c.picture) << c.device;
    EXPECT_EQ(content.instruction, c.instruction) << c.device;
    EXPECT_EQ(content.deviceName, QString::fromUtf8(c.device));
  }
}

TEST_F(ViewTest, PlacementPromptIsAskedOnceAfterEachSelection) {
  bench.Chip().Poke(Area::Program, 0, 0x0123);
  bench.placementAnswer = false;
  View().OnErase();
  EXPECT_EQ(bench.placementPrompts, 1);
  EXPECT_TRUE(bench.messages.shown.empty());
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x0123u);
  EXPECT_TRUE(View().PlacementPending());

  bench.placementAnswer = true;
  View().OnErase();
  EXPECT_EQ(bench.placementPrompts, 2);
  EXPECT_EQ(bench.LastText(), "イレース完了");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x3FFFu);
  View().OnRead();
  EXPECT_EQ(bench.placementPrompts, 2);

  View().SelectDevice(FindDevice("PIC16F877A"));
  View().OnRead();
  EXPECT_EQ(bench.placementPrompts, 3);
  EXPECT_EQ(bench.lastPlacement.deviceName, QStringLiteral("PIC16F877A"));
  EXPECT_EQ(bench.lastPlacement.pictureId, kPicture40Pin);
}

TEST_F(ViewTest, WriteThenCompareThenReadBack) {
  Edit(View(), MemoryArea::Program, 0, 2, "2805");
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  Edit(View(), MemoryArea::Data, 1, 1, "5A");
  View().OnWrite();
  EXPECT_EQ(bench.LastText(),
            "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 1), 0x2805u);
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FF1u);
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 8), 0x5Au);

  View().OnCompare();
  EXPECT_EQ(bench.LastText(), "コンペア結果：一致");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);

  // A selection discards the image; a read brings the chip's contents back into the lists.
  bench.messages.answers.push_back(MessageResult::No);
  View().SelectDevice(FindDevice("PIC16F84A"));
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 2), QStringLiteral("3FFF"));
  View().OnRead();
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 2), QStringLiteral("2805"));
  EXPECT_EQ(Cell(View(), MemoryArea::Config, 0, 8), QStringLiteral("3FF1"));
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 1, 1), QStringLiteral("5A"));
  EXPECT_EQ(View().Image()->ProgramAt(1), 0x2805u);
}

TEST(EveryFamilyTest, WriteAndCompareThroughTheForm) {
  for (const char* device : {"PIC12F508", "PIC12F675", "PIC16F877A", "PIC16F690", "PIC18F452", "dsPIC30F4013"}) {
    SCOPED_TRACE(device);
    GuiBench bench(device);
    ASSERT_TRUE(bench.Started());
    CVorelView& view = bench.View();
    ASSERT_EQ(view.Device()->Layout().name, device);
    Edit(view, MemoryArea::Program, 0, 1, "0012");
    view.Options().skipCalibrationCompare = 1;  // the chip's own OSCCAL stays where the image is blank
    view.OnWrite();
    EXPECT_EQ(bench.LastIcon(), MessageIcon::Information) << bench.LastText();
    view.OnCompare();
    EXPECT_EQ(bench.LastText(), "コンペア結果：一致");
    bench.messages.answers.push_back(MessageResult::No);
    view.SelectDevice(view.SelectedIndex());
    CheckOnly(view, AreaAction::Read, {MemoryArea::Program});
    view.OnRead();
    EXPECT_EQ(Cell(view, MemoryArea::Program, 0, 1).toUInt(nullptr, 16), 0x12u);
  }
}

// A toolbar button takes no focus, so a cell editor can still be open when Write or Compare runs.
TEST_F(ViewTest, ACellStillBeingEditedIsWrittenAndComparedAsShown) {
  bench.Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.Frame()));
  CHexListCtrl& list = View().List(MemoryArea::Program);
  const auto typeIntoCell = [&list](int column, const char* text) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().index(0, column)).center());
    auto* editor = qobject_cast<QLineEdit*>(list.viewport()->focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, QString::fromUtf8(text));
  };
  CheckOnly(View(), AreaAction::Write, {MemoryArea::Program});
  typeIntoCell(1, "12");
  View().OnWrite();
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x0012u);

  CheckOnly(View(), AreaAction::Compare, {MemoryArea::Program});
  typeIntoCell(2, "34");
  View().OnCompare();
  EXPECT_EQ(bench.LastText(),
            "コンペア結果：不一致\nプログラムメモリー\nアドレス　　　\t0001H\n読み出しデータ\t3FFFH\nコンペアデータ\t0034H\n");
}

// What the operations say beside their report is a line of the result box.
TEST(ViewNotesTest, ProtectionAndTheKeptCalibrationWordAreLinesOfTheResultBox) {
  {
    GuiBench bench("PIC16F84A");
    ASSERT_TRUE(bench.Started());
    Edit(bench.View(), MemoryArea::Config, 0, 8, "000F");  // every code-protect bit on
    bench.View().OnWrite();
    EXPECT_EQ(bench.LastText(),
              "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了\n"
              "書き込むコンフィグレーションで CP (コードプロテクト) がオンになります: プログラムメモリーは 0 として"
              "読み出され、元に戻せるのはイレースだけです");
    EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
    // A read shows no box of its own; the warning has one.
    bench.View().OnRead();
    EXPECT_EQ(bench.LastText(), "チップのコンフィグレーションで CP (コードプロテクト) がオンです: プログラムメモリーは "
                                "0 として読み出され、元に戻せるのはイレースだけです");
    EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
  }
  GuiBench bench("PIC12F629");
  ASSERT_TRUE(bench.Started());
  bench.View().OnWrite();
  bench.View().OnCompare();
  EXPECT_EQ(bench.LastText(), "コンペア結果：一致\nOSCCAL 03FFH: 保持しているので、コンペアしません");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
}

TEST_F(ViewTest, MismatchReportsAddressReadAndCompareValues) {
  View().OnWrite();
  bench.Chip().Poke(Area::Program, 0x12, 0x0345);
  View().OnCompare();
  EXPECT_EQ(bench.LastText(),
            "コンペア結果：不一致\nプログラムメモリー\nアドレス　　　\t0012H\n読み出しデータ\t0345H\nコンペアデータ\t3FFFH\n");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);

  bench.Chip().Poke(Area::Config, 1, 0x0002);
  CheckOnly(View(), AreaAction::Compare, {MemoryArea::Config, MemoryArea::Data});
  View().OnCompare();
  EXPECT_EQ(bench.LastText(), "コンペア結果：不一致\nコンフィグレーションメモリー\nアドレス　　　\t2001H\n読み出しデータ\t0002H\n"
                              "コンペアデータ\t3FFFH\n");

  bench.Chip().Poke(Area::Data, 0x21, 0x07);
  CheckOnly(View(), AreaAction::Compare, {MemoryArea::Data});
  View().OnCompare();
  EXPECT_EQ(bench.LastText(),
            "コンペア結果：不一致\nデータメモリー\nアドレス　　　\t0021H\n読み出しデータ\t07H\nコンペアデータ\tFFH\n");
}

TEST_F(ViewTest, NothingSelectedAsksForAnArea) {
  CheckOnly(View(), AreaAction::Write, {});
  View().OnWrite();
  EXPECT_EQ(bench.LastText(), "書き込み対象のメモリーを選択してください。");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
  CheckOnly(View(), AreaAction::Compare, {});
  View().OnCompare();
  EXPECT_EQ(bench.LastText(), "コンペア対象のメモリーを選択してください。");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);

  CheckOnly(View(), AreaAction::Write, {MemoryArea::Config});
  View().OnWrite();
  EXPECT_EQ(bench.LastText(), "書き込み結果\n\nコンフィグレーションメモリー : 完了");
}

TEST_F(ViewTest, AChipOfAnotherDeviceIdIsWrittenOnlyAfterTheUserSaysYes) {
  View().OnDeviceCommand(kDeviceMenuBase + FindDevice("PIC16F627A"));
  bench.App().Demo()->Seat("PIC16F628A");  // the wrong chip in the socket
  Edit(View(), MemoryArea::Program, 0, 1, "2805");
  const std::string question =
      "ソケットのデバイスのIDは 1060H (PIC16F628A) です。\nPIC16F627AのデバイスIDは 1040H です。\n書き込みますか？";

  bench.messages.answers = {MessageResult::No};
  View().OnWrite();
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.LastText(), question);
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Question);
  EXPECT_EQ(bench.messages.shown.back().buttons, MessageButtons::YesNo);
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x3FFFu);

  bench.messages.answers = {MessageResult::Yes};
  View().OnWrite();
  ASSERT_EQ(bench.messages.shown.size(), 3u);
  EXPECT_EQ(bench.messages.shown[1].text, question);
  EXPECT_EQ(bench.LastText().rfind("書き込み結果\n", 0), 0u);
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x2805u);

  // The chip of the selected device is written without a question.
  bench.App().Demo()->Seat("PIC16F627A");
  View().OnWrite();
  ASSERT_EQ(bench.messages.shown.size(), 4u);
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
}

// A programmer that stops answering: each command says so and names the port, the lists stay
// as they were, and the next command looks for the programmer on the port again first.
TEST_F(ViewTest, FailuresLeaveTheImageAndStopTheSequence) {
  Edit(View(), MemoryArea::Data, 0, 1, "42");
  bench.Chip().Poke(Area::Data, 0, 0x11);
  const std::string lost = "\n\n" + LostProgrammerText(5);
  EXPECT_EQ(LostProgrammerText(5).rfind("COM5のZentrixが応答しません。\n", 0), 0u);
  bench.SilenceProgrammer();

  View().OnRead();
  EXPECT_EQ(bench.LastText(), "読み出し失敗" + lost);
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("42"));
  EXPECT_TRUE(View().ProgrammerLost());

  // Still silent: the port is tried again, and nothing runs.
  bench.messages.shown.clear();
  View().OnWrite();
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.LastText(), LostProgrammerText(5));
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 0), 0x11u);

  // The programmer answers the retry's presence check and goes silent again in the command.
  bench.SilenceProgrammer(1);
  View().OnWrite();
  EXPECT_EQ(bench.LastText(), "書き込み結果\nプログラムメモリー : 失敗" + lost);
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 0), 0x11u);

  bench.SilenceProgrammer(1);
  View().OnCompare();
  EXPECT_EQ(bench.LastText(), "プログラムメモリーをコンペアできませんでした。" + lost);
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Error);

  bench.SilenceProgrammer(1);
  View().OnErase();
  EXPECT_EQ(bench.LastText(), "イレース失敗" + lost);
  // No operation leaves its dialog open or the window disabled.
  EXPECT_FALSE(View().ProgressDlg()->isVisible());
  EXPECT_TRUE(bench.Frame().isEnabled());

  // Back: the next command runs without a restart, with the lists as they were.
  bench.WakeProgrammer();
  View().OnWrite();
  EXPECT_EQ(bench.LastText(),
            "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 0), 0x42u);
  EXPECT_FALSE(View().ProgrammerLost());
}

TEST_F(ViewTest, AFailedDataWriteStillWritesTheConfiguration) {
  zentrix::Programmer& programmer = *bench.App().Demo()->Seated();
  ASSERT_EQ(programmer.Stats().hostBytes, 1u);  // only the presence check, with its one acknowledge
  // The write's device-ID check comes first: as many acknowledges again as this read of it.
  std::uint16_t id = 0;
  ASSERT_TRUE(View().Device()->ReadDeviceId(id));
  const std::uint64_t idCheck = programmer.Stats().acknowledges - 1;
  zentrix::Faults faults;
  faults.nakAcknowledge = programmer.Stats().acknowledges + idCheck + 1;  // the data write's first command
  programmer.SetFaults(faults);
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  CheckOnly(View(), AreaAction::Write, {MemoryArea::Data, MemoryArea::Config});
  View().OnWrite();
  EXPECT_EQ(bench.LastText(), "書き込み結果\n\nデータメモリー : 失敗\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FF1u);

  CheckOnly(View(), AreaAction::Write, {MemoryArea::Config});
  bench.SilenceProgrammer();
  View().OnWrite();
  EXPECT_EQ(bench.LastText(), "書き込み結果\n\nコンフィグレーションメモリー : 失敗\n\n" + LostProgrammerText(5));
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);

  CheckOnly(View(), AreaAction::Compare, {MemoryArea::Config});
  bench.SilenceProgrammer(1);  // after the retry's presence check
  View().OnCompare();
  EXPECT_EQ(bench.LastText(), "コンフィグメモリーをコンペアできませんでした。\n\n" + LostProgrammerText(5));
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Error);
}

TEST_F(ViewTest, AReadOfOneAreaKeepsEditsInTheOthers) {
  Edit(View(), MemoryArea::Data, 0, 1, "42");
  CheckOnly(View(), AreaAction::Read, {MemoryArea::Program});
  View().OnRead();
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("42"));
  CheckOnly(View(), AreaAction::Read, {MemoryArea::Data});
  View().OnRead();
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("FF"));
}

TEST_F(ViewTest, ProgressShowsWhileTheWindowIsDisabled) {
  View().OnDevelDlg();
  CProgressDlg* progress = View().ProgressDlg();
  int steps = 0;
  bool windowEnabled = true, consoleEnabled = true, dialogVisible = false;
  QObject::connect(progress, &CProgressDlg::positionShown, progress, [&](int) {
    ++steps;
    windowEnabled = windowEnabled && bench.Frame().isEnabled();
    consoleEnabled = consoleEnabled && View().DevelDlg()->isEnabled();
    dialogVisible = progress->isVisible();
  });
  CheckOnly(View(), AreaAction::Write, {MemoryArea::Program});
  View().OnWrite();
  EXPECT_GT(steps, 10);
  EXPECT_FALSE(windowEnabled);
  EXPECT_FALSE(consoleEnabled);
  EXPECT_TRUE(dialogVisible);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(bench.Frame().isEnabled());
  EXPECT_TRUE(View().DevelDlg()->isEnabled());
}

class HexOpenTest : public ViewTest {
 protected:
  std::string WriteFile(const char* name, const std::string& text) {
    const std::string path = (folder.Path() / name).string();
    std::ofstream(path) << text;
    return path;
  }
  TempFolder folder;
};

TEST_F(HexOpenTest, ProgramFileReplacesProgramAndConfigurationOnly) {
  MemoryImage source(&View().Device()->Layout());
  source.SetProgramAt(3, 0x1234);
  source.SetConfigAt(7, 0x3FF2);
  Edit(View(), MemoryArea::Program, 0, 1, "0001");  // not in the file: blank afterwards
  View().Image()->SetDataAt(0, 0x55);
  ASSERT_TRUE(View().OpenProgramFile(QString::fromStdString(WriteFile("p.hex", CHexFileWriter::ImageText(source)))));
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("3FFF"));
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 4), QStringLiteral("1234"));
  EXPECT_EQ(Cell(View(), MemoryArea::Config, 0, 8), QStringLiteral("3FF2"));
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 1), QStringLiteral("55"));
  EXPECT_FALSE(View().PlacementPending() && bench.placementPrompts > 0);

  const std::uint8_t data[] = {0xAB, 0xCD};
  ASSERT_TRUE(View().OpenDataFile(QString::fromStdString(WriteFile("d.hex", CHexFileWriter::BufferText(data, 2)))));
  EXPECT_EQ(Cell(View(), MemoryArea::Data, 0, 2), QStringLiteral("CD"));
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 4), QStringLiteral("1234"));
}

TEST_F(HexOpenTest, UnreadableAndCancelledFilesChangeNothing) {
  Edit(View(), MemoryArea::Program, 0, 1, "0001");
  EXPECT_FALSE(View().OpenProgramFile(QString::fromStdString((folder.Path() / "missing.hex").string())));
  EXPECT_EQ(bench.LastText().rfind("ファイルを開けませんでした。\n" + (folder.Path() / "missing.hex").string() + "\n", 0), 0u);
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Error);

  // A checksum error, answered with Cancel.
  bench.messages.answers = {MessageResult::Cancel};
  EXPECT_FALSE(View().OpenProgramFile(QString::fromStdString(WriteFile("bad.hex", ":020000001234B9\n:00000001FF\n"))));
  ASSERT_GE(bench.messages.shown.size(), 2u);
  EXPECT_EQ(bench.messages.shown[bench.messages.shown.size() - 2].buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(bench.LastText(), "Hexファイルの読み込みに失敗しました。");
  EXPECT_EQ(Cell(View(), MemoryArea::Program, 0, 1), QStringLiteral("0001"));
}

TEST(OptionsDialogTest, OkStoresEveryBoxAndCancelNothing) {
  EnsureQtApplication();
  ProgrammerOptions options{1, 0};
  EXPECT_EQ(options.skipBlank, 1);  // on until the user turns it off
  {
    CProgOptionDlg dialog(&options);
    EXPECT_TRUE(dialog.KeepCalibrationBox()->isChecked());
    EXPECT_FALSE(dialog.SkipCalibrationCompareBox()->isChecked());
    EXPECT_TRUE(dialog.SkipBlankBox()->isChecked());
    EXPECT_EQ(dialog.SkipBlankBox()->text(), QString::fromUtf8("空白領域をスキップ"));
    dialog.KeepCalibrationBox()->setChecked(false);
    dialog.SkipCalibrationCompareBox()->setChecked(true);
    dialog.SkipBlankBox()->setChecked(false);
    dialog.reject();
  }
  EXPECT_EQ(options.keepCalibration, 1);
  EXPECT_EQ(options.skipCalibrationCompare, 0);
  EXPECT_EQ(options.skipBlank, 1);
  CProgOptionDlg dialog(&options);
  dialog.KeepCalibrationBox()->setChecked(false);
  dialog.SkipCalibrationCompareBox()->setChecked(true);
  dialog.SkipBlankBox()->setChecked(false);
  dialog.accept();
  EXPECT_EQ(options.keepCalibration, 0);
  EXPECT_EQ(options.skipCalibrationCompare, 1);
  EXPECT_EQ(options.skipBlank, 0);
}

TEST_F(ViewTest, WriteFirmErasesBeforeThePlacementPrompt) {
  bench.Chip().Poke(Area::Program, 5, 0x0005);
  bench.placementAnswer = false;
  View().OnWriteFirm();
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 5), 0x3FFFu);
  EXPECT_EQ(bench.placementPrompts, 1);
  EXPECT_TRUE(bench.messages.shown.empty());
}

}  // namespace
}  // namespace vorel::test
