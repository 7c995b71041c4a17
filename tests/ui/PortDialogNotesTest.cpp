// The port dialog notes beside each COMn that resolves where it leads; the entries stay COMn.

#include <gtest/gtest.h>

#include <QAbstractItemView>

#include "app/PortSelDlg.h"
#include "support/TempFolder.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

TEST(PortDialogNotesTest, EachComPortThatResolvesShowsItsDevice) {
  EnsureQtApplication();
  TempFolder ports;
  fs::create_symlink("/dev/null", ports.Path() / "COM3");              // live
  fs::create_symlink("/dev/vorel-test-gone", ports.Path() / "COM4");   // dangling
  ScopedEnv folder("VOREL_PORTS_DIR", ports.Path().string());

  CPortSelDlg dialog;
  QComboBox* list = dialog.PortList();
  ASSERT_EQ(list->count(), 99);
  EXPECT_EQ(list->itemData(2, CPortSelDlg::kResolvesToRole).toString(), QStringLiteral("/dev/null"));
  EXPECT_EQ(list->itemData(3, CPortSelDlg::kResolvesToRole).toString(), QString());
  EXPECT_EQ(list->itemData(97, CPortSelDlg::kResolvesToRole).toString(), QString());  // /dev/ttyS97: none here

  // The note is drawn beside the entry, not part of it: typed names and the choice stay COMn.
  EXPECT_EQ(list->itemText(2), QStringLiteral("COM3"));
  const QStyleOptionViewItem option;
  QAbstractItemDelegate* delegate = list->view()->itemDelegate();
  EXPECT_GT(delegate->sizeHint(option, list->model()->index(2, 0)).width(),
            delegate->sizeHint(option, list->model()->index(3, 0)).width() + 20);
  list->setCurrentIndex(2);
  dialog.accept();
  EXPECT_EQ(dialog.GetPortNumber(), 3);
}

}  // namespace
}  // namespace vorel::test
