// The main window as its users drive it: closing it while a command runs, the keyboard after an
// operation.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QWheelEvent>
#include <atomic>
#include <thread>

#include "app/DeviceComboBox.h"
#include "app/PortSelDlg.h"
#include "device/DeviceCatalogue.h"
#include "ui/DialogUnits.h"

#include "link/Startup.h"
#include "ui/GuiTestSupport.h"
#include "ui/ProgressDlg.h"

namespace vorel::test {
namespace {

using zentrix::Area;

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.Started());
    bench.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.Frame()));
  }
  CVorelView& View() { return bench.View(); }

  GuiBench bench;
};

// The close box, Alt+F4 and "終了(&X)" all end in close(): while the write runs the window asks
// whether to stop it. "いいえ" keeps it going: the write finishes on the chip and its result box
// still has its window.
TEST_F(WindowTest, ClosingWhileACommandRunsIsRefusedAndTheCommandFinishes) {
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  Edit(View(), MemoryArea::Data, 0, 1, "5A");
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  bench.messages.answers.push_back(MessageResult::No);
  int attempts = 0;
  bool closed = false;
  QObject::connect(View().ProgressDlg(), &CProgressDlg::positionShown, View().ProgressDlg(), [&](int) {
    if (attempts++ == 0) closed = bench.Frame().close();
  });
  View().OnWrite();
  ASSERT_GT(attempts, 0);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(bench.Frame().isVisible());
  ASSERT_EQ(bench.messages.shown.size(), 2u);
  EXPECT_EQ(bench.messages.shown[0].buttons, MessageButtons::YesNo);
  EXPECT_TRUE(bench.messages.shown[0].text.starts_with("処理を実行中です。")) << bench.messages.shown[0].text;
  EXPECT_EQ(bench.LastText(),
            "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x0123u);
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 0), 0x5Au);
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FF1u);

  EXPECT_FALSE(View().OperationRunning());
  bench.messages.answers.push_back(MessageResult::No);  // the edits are in no file
  EXPECT_TRUE(bench.Frame().close());
}

// "はい": the write stops after the command in flight, the target is switched off, no result box
// appears, and the window closes once the command has ended.
TEST_F(WindowTest, ClosingAndStoppingEndsTheCommandCleanlyThenCloses) {
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  bench.messages.answers = {MessageResult::Yes, MessageResult::No};  // stop, then drop the edits
  bool asked = false;
  QObject::connect(View().ProgressDlg(), &CProgressDlg::positionShown, View().ProgressDlg(), [&](int) {
    if (!asked) {
      asked = true;
      EXPECT_FALSE(bench.Frame().close());
    }
  });
  View().OnWrite();
  ASSERT_TRUE(asked);
  ASSERT_EQ(bench.messages.shown.size(), 1u) << bench.LastText();  // the question alone
  EXPECT_FALSE(bench.App().Demo()->Seated()->InProgramMode());
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FFFu) << "the configuration is not written after the stop";
  EXPECT_TRUE(bench.Frame().isVisible());
  QCoreApplication::processEvents();
  EXPECT_FALSE(bench.Frame().isVisible());
  EXPECT_EQ(bench.LastText(), "変更を保存しますか？");
}

// "中止" in the progress box: the same safe point as the close question (the command in flight
// finished, the target switched off, the rest left out); the report says so, the window stays,
// and the next command runs as usual.
TEST_F(WindowTest, TheProgressBoxsStopButtonEndsTheCommandCleanly) {
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  CProgressDlg& progress = *View().ProgressDlg();
  EXPECT_EQ(progress.StopButton()->text(), QString::fromUtf8("中止"));
  bool clicked = false;
  QObject::connect(&progress, &CProgressDlg::positionShown, &progress, [&](int) {
    if (clicked) return;
    clicked = true;
    EXPECT_TRUE(progress.StopButton()->isVisible());
    QTest::mouseClick(progress.StopButton(), Qt::LeftButton);
    EXPECT_FALSE(progress.StopButton()->isEnabled());
  });
  View().OnWrite();
  ASSERT_TRUE(clicked);
  ASSERT_EQ(bench.messages.shown.size(), 1u);
  EXPECT_EQ(bench.LastText(), "書き込み結果\nプログラムメモリー : 失敗\n\n処理を中止しました。");
  EXPECT_FALSE(View().ProgrammerLost());
  EXPECT_FALSE(bench.App().Demo()->Seated()->InProgramMode());
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FFFu) << "the configuration is not written after the stop";
  EXPECT_TRUE(bench.Frame().isVisible());

  View().OnWrite();
  EXPECT_EQ(bench.LastText(),
            "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FF1u);
}

// "デバイス自動認識" is asked to stop like any operation: the close box comes in the pause
// between two families' reads (on the worker), "はい" ends it at its next command, target
// off, no box, and the window closes. It used to read every family to the end first.
TEST_F(WindowTest, ClosingAndStoppingEndsAnIdentifyAtItsNextCommand) {
  class ClosingPause : public ISleeper {
   public:
    explicit ClosingPause(CMainFrame& frame) : frame(frame) {}
    void Sleep(std::chrono::milliseconds) override {
      ++pauses;
      if (pauses > 1) return;
      std::atomic<bool> handled{false};
      QMetaObject::invokeMethod(&frame, [&] {
        closed = frame.close();
        handled = true;
      }, Qt::QueuedConnection);
      while (!handled) std::this_thread::yield();  // the window's thread answers at once
    }
    CMainFrame& frame;
    std::atomic<int> pauses{0};
    bool closed = true;
  } pause(bench.Frame());
  View().SetSleeper(&pause);
  bench.App().Demo()->Seat("dsPIC30F4013");  // the family read last
  bench.messages.answers.push_back(MessageResult::Yes);
  View().OnIdentify();
  EXPECT_EQ(pause.pauses, 1) << "no family read after the stop";
  EXPECT_FALSE(pause.closed);
  ASSERT_EQ(bench.messages.shown.size(), 1u) << bench.LastText();  // the question alone
  EXPECT_FALSE(bench.App().Demo()->Seated()->InProgramMode());
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F84A") << "nothing identified, nothing selected";
  QCoreApplication::processEvents();
  EXPECT_FALSE(bench.Frame().isVisible());
}

// A read shows no box afterwards: the keys must reach the window and the widget they had.
TEST_F(WindowTest, TheKeyboardIsBackWithTheWindowAfterAnOperation) {
  bench.Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.Frame()));
  CHexListCtrl& list = View().List(MemoryArea::Data);
  list.setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &list);
  View().OnRead();
  EXPECT_EQ(QApplication::activeWindow(), &bench.Frame());
  EXPECT_EQ(QApplication::focusWidget(), &list);
}

// A text is shown whole (not elided) when the column is as wide as the cell's delegate asks.
bool Fits(const CHexListCtrl& list, int row, int column) {
  QStyleOptionViewItem option;
  option.initFrom(&list);
  option.font = list.font();
  option.fontMetrics = QFontMetrics(list.font());
  const QModelIndex index = list.Model().index(row, column);
  return list.itemDelegate()->sizeHint(option, index).width() <= list.columnWidth(column);
}

// Every address and value, and every ASCII text (here the widest characters a 14-bit word can
// give), in the form's own font; no column is narrower than its format says, and a blank
// list needs no horizontal scrolling.
TEST(ColumnWidthTest, EveryTextOfEveryListIsShownWhole) {
  for (const char* device : {"PIC16F84A", "PIC12F508", "PIC18F452", "dsPIC30F4013"}) {
    SCOPED_TRACE(device);
    GuiBench bench(device);
    ASSERT_TRUE(bench.Started());
    bench.Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.Frame()));
    CVorelView& view = bench.View();
    const MemoryLayout& layout = view.Device()->Layout();
    const HexListFormat formats[3] = {layout.programList, layout.configList, layout.dataList};
    for (MemoryArea area : {MemoryArea::Program, MemoryArea::Config, MemoryArea::Data}) {
      const CHexListCtrl& list = view.List(area);
      const HexListFormat& format = formats[static_cast<int>(area)];
      int total = 0;
      for (int column = 0; column < list.Model().columnCount(); ++column) total += list.columnWidth(column);
      EXPECT_LE(total, list.width() - 2 * list.frameWidth() - list.verticalScrollBar()->sizeHint().width());
      EXPECT_GE(list.columnWidth(0), format.addressColumnWidth);
      EXPECT_GE(list.columnWidth(1), format.valueColumnWidth);
    }
    if (layout.programList.showAscii) {
      // "%" and "@" are the widest characters of the high and the low byte of a 14-bit word.
      for (int row = 0; row < 4; ++row)
        for (int column = 1; column <= 8; ++column) Edit(view, MemoryArea::Program, row, column, "2540");
    }
    for (MemoryArea area : {MemoryArea::Program, MemoryArea::Config, MemoryArea::Data}) {
      const CHexListCtrl& list = view.List(area);
      for (int row = 0; row < list.Model().rowCount(); ++row)
        for (int column = 0; column < list.Model().columnCount(); ++column)
          ASSERT_TRUE(Fits(list, row, column)) << static_cast<int>(area) << " row " << row << " column " << column << " "
                                               << list.Model().index(row, column).data().toString().toStdString();
    }
  }
}

// The box and its opened list span at most 450 pixels; the list scrolls through every device.
TEST_F(WindowTest, TheDeviceListOpensAsHighAsTheFrameGivesIt) {
  QComboBox* selector = bench.Frame().DeviceSelector();
  selector->showPopup();
  QWidget* popup = selector->view()->window();
  ASSERT_TRUE(popup->isVisible());
  EXPECT_LE(popup->height() + selector->height(), kDeviceListSpan);
  EXPECT_GE(popup->height() + selector->height(), kDeviceListSpan - 2 * selector->view()->sizeHintForRow(0));
  EXPECT_GE(popup->geometry().top(), selector->mapToGlobal(QPoint(0, 0)).y());
  EXPECT_TRUE(selector->view()->verticalScrollBar()->isVisible());
  selector->hidePopup();
}

bool FullyShown(const CHexListCtrl& list, int row) {
  const QRect cell = list.visualRect(list.Model().index(row, 0));
  return cell.top() >= 0 && cell.bottom() < list.viewport()->height();
}

// Every list of every catalogue device shows all its rows: the configuration list without
// scrolling, the program and data lists down to their last row.
TEST_F(WindowTest, EveryListOfEveryDeviceShowsAllItsRows) {
  for (int index = 0; index < kDeviceCount; ++index) {
    ASSERT_TRUE(View().SelectDevice(index));
    SCOPED_TRACE(View().Device()->Layout().name);
    const CHexListCtrl& config = View().List(MemoryArea::Config);
    for (int row = 0; row < config.Model().rowCount(); ++row) EXPECT_TRUE(FullyShown(config, row)) << row;
    EXPECT_EQ(config.verticalScrollBar()->maximum(), 0);
    for (MemoryArea area : {MemoryArea::Program, MemoryArea::Data}) {
      CHexListCtrl& list = View().List(area);
      if (list.Model().rowCount() == 0) continue;
      list.scrollToBottom();
      EXPECT_TRUE(FullyShown(list, list.Model().rowCount() - 1)) << static_cast<int>(area);
      list.scrollToTop();
    }
  }
}

// At its smallest the form is as its dialog units describe it (the configuration list taller
// by what its rows need); a larger window gives the room to the program and data lists; a
// window smaller than the form scrolls it, and the window itself fits a 1280 x 1024 screen at
// scale 2.
TEST_F(WindowTest, TheWindowResizesAndTheListsTakeTheRoom) {
  const DialogUnits units(View().font());
  CHexListCtrl& program = View().List(MemoryArea::Program);
  CHexListCtrl& config = View().List(MemoryArea::Config);
  CHexListCtrl& data = View().List(MemoryArea::Data);
  ASSERT_EQ(View().size(), View().minimumSize());
  EXPECT_EQ(program.geometry(), units.Rect(15, 29, 315, 93));
  EXPECT_EQ(config.geometry().topLeft(), units.Rect(15, 161, 315, 29).topLeft());
  const int growth = config.height() - units.Y(29);
  EXPECT_GE(growth, 0);
  EXPECT_EQ(data.geometry(), units.Rect(15, 220, 315, 67).translated(0, growth));
  EXPECT_EQ(View().AreaBox(MemoryArea::Data, AreaAction::Write).geometry().topLeft(),
            units.Rect(64, 205, 48, 11).translated(0, growth).topLeft());
  EXPECT_EQ(View().minimumSize(), QSize(units.X(344), units.Y(296) + growth));

  const QSize before[3] = {program.size(), config.size(), data.size()};
  bench.Frame().resize(bench.Frame().size() + QSize(200, 300));
  QCoreApplication::processEvents();
  EXPECT_EQ(program.width(), before[0].width() + 200);
  EXPECT_GT(program.height(), before[0].height() + 100);
  EXPECT_GT(data.height(), before[2].height() + 100);
  EXPECT_EQ(program.height() - before[0].height() + data.height() - before[2].height(), 300);
  EXPECT_EQ(config.size(), QSize(before[1].width() + 200, before[1].height()));
  EXPECT_LT(program.geometry().bottom(), config.geometry().top());
  EXPECT_LT(config.geometry().bottom(), data.geometry().top());
  EXPECT_LE(data.geometry().bottom(), View().height());

  const QSize smallest = bench.Frame().minimumSizeHint();
  const int titleBar = bench.Frame().style()->pixelMetric(QStyle::PM_TitleBarHeight);
  EXPECT_LE(smallest.width(), 1280 / 2);
  EXPECT_LE(smallest.height() + titleBar, 1024 / 2);
  bench.Frame().resize(smallest.expandedTo(QSize(320, 240)));
  QCoreApplication::processEvents();
  EXPECT_EQ(View().size(), View().minimumSize());
  auto* scroller = qobject_cast<QScrollArea*>(bench.Frame().centralWidget());
  ASSERT_NE(scroller, nullptr);
  EXPECT_GT(scroller->verticalScrollBar()->maximum(), 0);
  EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
}

// A wheel notch on the way over the toolbar leaves the device alone; once the box has the focus
// (a click, the Tab key), the wheel chooses as the list does.
TEST_F(WindowTest, TheDeviceBoxTakesTheWheelOnlyWithTheFocus) {
  QComboBox* combo = bench.Frame().DeviceSelector();
  bench.Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.Frame()));
  EXPECT_EQ(QApplication::focusWidget(), &View().List(MemoryArea::Program)) << "the keys start in the program list";
  const auto notch = [combo] {
    const QPointF at(10, 10);
    QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(combo, &wheel);
  };
  notch();
  EXPECT_EQ(View().Device()->Layout().name, "PIC16F84A");
  EXPECT_EQ(combo->currentText(), QStringLiteral("PIC16F84A"));
  EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);

  combo->setFocus();
  notch();
  EXPECT_NE(View().Device()->Layout().name, "PIC16F84A");
  EXPECT_EQ(combo->currentText(), QString::fromStdString(View().Device()->Layout().name));
}

// Only COM1 ... COM99 can be chosen; Enter on any other text chooses no entry (port 0, which
// cannot be opened) and adds nothing to the list.
TEST(PortDialogTest, EnterOnATextOutsideTheListChoosesNoEntry) {
  EnsureQtApplication();
  const struct {
    const char* typed;
    int port;
  } cases[] = {{"COM150", 0}, {"COM100", 0}, {"COM0", 0}, {"/dev/ttyUSB0", 0}, {"com7", 7}, {" COM99 ", 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    CPortSelDlg dialog;
    dialog.SetPortNumber(5);
    dialog.show();
    QLineEdit* edit = dialog.PortList()->lineEdit();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPortNumber(), c.port);
    EXPECT_EQ(dialog.PortList()->count(), 99);
  }
}

// "デバイス自動認識" with other chips in the demo's socket than the one selected.
TEST_F(WindowTest, IdentifySelectsTheSeatedDeviceAndNamesItsRevision) {
  const auto identify = [&](const char* seated) {
    bench.App().Demo()->Seat(seated);
    bench.messages.shown.clear();
    View().OnIdentify();
    EXPECT_FALSE(View().OperationRunning());
    // The question before an edit is dropped is not the report.
    std::erase_if(bench.messages.shown, [](const ShownMessage& box) { return box.text == "変更を保存しますか？"; });
    return bench.messages.shown.size() == 1 ? bench.LastText() : std::string("(no single box)");
  };
  const auto selected = [&] { return View().Device()->Layout().name; };

  EXPECT_EQ(identify("PIC16F877A").rfind("デバイス : PIC16F877A\nリビジョン : ", 0), 0u) << bench.LastText();
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
  EXPECT_EQ(selected(), "PIC16F877A");
  EXPECT_EQ(bench.Frame().DeviceSelector()->currentText(), QStringLiteral("PIC16F877A"));
  EXPECT_TRUE(View().PlacementPending());

  // The device already selected keeps its lists.
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  identify("PIC16F877A");
  EXPECT_EQ(View().List(MemoryArea::Program).Model().index(0, 1).data().toString(), QStringLiteral("0123"));
  bench.messages.answers.push_back(MessageResult::No);  // another device drops the edit

  const std::string dspic = identify("dsPIC30F4013");
  EXPECT_EQ(selected(), "dsPIC30F4013");
  EXPECT_NE(dspic.find("\nリビジョン : "), std::string::npos);
  const char letter = dspic.back() >= '0' && dspic.back() <= '9' ? dspic[dspic.size() - 2] : '?';
  EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << dspic;  // the dsPIC30F revision: a letter and a number

  // Two devices share this ID: the first is selected, unless the selected one is among them.
  const std::string shared = identify("PIC16F639");
  EXPECT_EQ(shared.rfind("デバイス : PIC16F636/PIC16F639\nリビジョン : ", 0), 0u) << shared;
  const std::string chosen = "\nPIC16F636 を選択しました。";
  EXPECT_EQ(shared.substr(shared.size() - std::min(shared.size(), chosen.size())), chosen);
  EXPECT_EQ(selected(), "PIC16F636");
  View().OnDeviceCommand(kDeviceMenuBase + FindDevice("PIC16F639"));
  identify("PIC16F639");
  EXPECT_EQ(selected(), "PIC16F639");

  // Nothing the catalogue knows: the device stays, a warning says why.
  const std::string noId = identify("PIC16F84");
  EXPECT_EQ(noId.rfind("ソケットのデバイスを認識できませんでした。\nデバイスIDを返すデバイスが応答しませんでした。\n", 0), 0u)
      << noId;
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Warning);
  EXPECT_EQ(selected(), "PIC16F639");
  EXPECT_EQ(identify("no chip").rfind("ソケットのデバイスを認識できませんでした。", 0), 0u);
  // A 12-bit chip answers with an ID no device has; the box names the devices without one, as
  // vorel-cli does.
  const std::string baseline = identify("PIC12F508");
  EXPECT_EQ(baseline.rfind("ソケットのデバイスを認識できませんでした。\nデバイスID 0FFFH のデバイスはありません。\n", 0), 0u)
      << baseline;
  EXPECT_NE(baseline.find("PIC12F508, PIC12F509, PIC16F54, PIC16F84 はデバイスIDを持たないため認識できません。"),
            std::string::npos)
      << baseline;
  EXPECT_EQ(selected(), "PIC16F639");

  // The 64-pin PIC16F946 is in the menu and the combo box like every other device.
  identify("PIC16F946");
  EXPECT_EQ(selected(), "PIC16F946");
  EXPECT_EQ(bench.Frame().DeviceSelector()->currentText(), QStringLiteral("PIC16F946"));
  EXPECT_EQ(bench.LastIcon(), MessageIcon::Information);
  View().OnDeviceCommand(kDeviceMenuBase + FindDevice("PIC16F639"));

  bench.App().Demo()->Seat("PIC16F877A");
  bench.SilenceProgrammer();
  EXPECT_EQ(identify("PIC16F877A"), "読み出し失敗\n\n" + LostProgrammerText(5));
  EXPECT_EQ(selected(), "PIC16F639");
}

}  // namespace
}  // namespace vorel::test
