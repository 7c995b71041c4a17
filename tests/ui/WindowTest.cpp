// The main window as its users drive it: closing it while a command runs, the keyboard after an
// operation.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/GuiTestSupport.h"
#include "ui/ProgressDlg.h"

namespace vorel::test {
namespace {

using zentrix::Area;

void Edit(CVorelView& view, MemoryArea area, int row, int column, const char* text) {
  CHexListModel& model = view.List(area).Model();
  model.setData(model.index(row, column), QString::fromUtf8(text), Qt::EditRole);
}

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

// The close box, Alt+F4 and "終了(&X)" all end in close(): refused while the write runs, so the
// write finishes on the chip and its result box still has its window.
TEST_F(WindowTest, ClosingWhileACommandRunsIsRefusedAndTheCommandFinishes) {
  Edit(View(), MemoryArea::Program, 0, 1, "0123");
  Edit(View(), MemoryArea::Data, 0, 1, "5A");
  Edit(View(), MemoryArea::Config, 0, 8, "3FF1");
  int attempts = 0;
  bool closed = false;
  QObject::connect(View().ProgressDlg(), &CProgressDlg::positionShown, View().ProgressDlg(), [&](int) {
    if (attempts++ == 0) closed = bench.Frame().close();
  });
  View().OnWrite();
  ASSERT_GT(attempts, 0);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(bench.Frame().isVisible());
  EXPECT_EQ(bench.LastText(),
            "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x0123u);
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 0), 0x5Au);
  EXPECT_EQ(bench.Chip().Peek(Area::Config, 7), 0x3FF1u);

  EXPECT_FALSE(View().OperationRunning());
  EXPECT_TRUE(bench.Frame().close());
}

// A read shows no box afterwards: the keys must reach the window and the widget they had.
TEST_F(WindowTest, TheKeyboardIsBackWithTheWindowAfterAnOperation) {
  bench.Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bench.Frame()));
  CHexListCtrl& list = View().List(MemoryArea::Data);
  list.setFocus();
  ASSERT_EQ(QApplication::focusWidget(), &list);
  bool progressActive = false;
  QObject::connect(View().ProgressDlg(), &CProgressDlg::positionShown, View().ProgressDlg(),
                   [&](int) { progressActive = progressActive || QApplication::activeWindow() == View().ProgressDlg(); });
  View().OnRead();
  EXPECT_FALSE(progressActive);
  EXPECT_EQ(QApplication::activeWindow(), &bench.Frame());
  EXPECT_EQ(QApplication::focusWidget(), &list);
}

}  // namespace
}  // namespace vorel::test
