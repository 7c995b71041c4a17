#include "ui/ProgressDlg.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QWindow>

#include "link/Startup.h"
#include "ui/DialogUnits.h"

namespace vorel {

CProgressDlg::CProgressDlg(QWidget* anchor)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      anchor(anchor),
      label(new QLabel(this)),
      bar(new QProgressBar(this)),
      stopButton(new QPushButton(QString::fromUtf8("中止"), this)) {
  setWindowTitle(QString::fromUtf8(kApplicationTitle));
  setFont(FormFont());
  const DialogUnits units(font());
  setFixedSize(units.X(187), units.Y(66));
  // The keyboard stays with the (disabled) main window: a dialog that took the focus for a
  // few milliseconds left the window manager handing it back to no window at all.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  units.Place(label, 7, 7, 173, 8);
  label->setFixedHeight(std::max(label->height(), fontMetrics().height()));
  units.Place(bar, 7, 30, 174, 6);
  bar->setTextVisible(false);
  bar->setRange(0, 0);
  units.Place(stopButton, 68, 45, 50, 14);
  stopButton->setFocusPolicy(Qt::NoFocus);  // the dialog takes no focus; a click is enough
  connect(stopButton, &QPushButton::clicked, this, [this] {
    stopButton->setEnabled(false);  // the command in flight is finished first
    emit stopRequested();
  });
}

void CProgressDlg::SetRange(int maximum) { rangeMaximum = maximum; }

bool CProgressDlg::Open() {
  QMetaObject::invokeMethod(this, &CProgressDlg::ShowWindow, Qt::QueuedConnection);
  return true;
}

void CProgressDlg::ShowWindow() {
  bar->setRange(0, rangeMaximum);
  bar->setValue(0);
  label->clear();
  stopButton->setEnabled(true);
  if (anchor) {
    const QRect frame = anchor->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
    // Without a parent widget, but the window manager learns whose dialog it is: when it
    // closes, the focus goes back to that window and not to nowhere.
    winId();
    if (QWindow* own = windowHandle(); own && anchor->window()->windowHandle())
      own->setTransientParent(anchor->window()->windowHandle());
  }
  show();
  raise();
}

void CProgressDlg::SetPos(int position) {
  QMetaObject::invokeMethod(
      this,
      [this, position] {
        bar->setValue(position);
        emit positionShown(position);
      },
      Qt::QueuedConnection);
}

void CProgressDlg::SetText(const std::string& text) {
  const QString shown = QString::fromStdString(text);
  QMetaObject::invokeMethod(this, [this, shown] { label->setText(shown); }, Qt::QueuedConnection);
}

void CProgressDlg::Close() { QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection); }

// The operation decides when the dialog goes: the close box and Esc do nothing.
void CProgressDlg::closeEvent(QCloseEvent* event) { event->ignore(); }

void CProgressDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

}  // namespace vorel
