#include "devel/TrafficLogView.h"

#include <QMetaObject>
#include <QTextCursor>

namespace vorel {

CTrafficLogView::CTrafficLogView(QPlainTextEdit* box, QObject* parent) : QObject(parent), box(box) {
  box->setMaximumBlockCount(kKeptLines);
  drainTimer.setSingleShot(true);
  drainTimer.setInterval(kDrainDelay);
  connect(&drainTimer, &QTimer::timeout, this, &CTrafficLogView::Drain);
}

void CTrafficLogView::Post(std::string_view text) {
  bool first;
  {
    std::lock_guard lock(mutex);
    first = pending.empty();
    pending.append(text);
  }
  // Posts come from the worker too: the timer is started on the GUI thread.
  if (first)
    QMetaObject::invokeMethod(
        this, [this] { if (!drainTimer.isActive()) drainTimer.start(); }, Qt::QueuedConnection);
}

void CTrafficLogView::Drain() {
  std::string text;
  {
    std::lock_guard lock(mutex);
    text.swap(pending);
  }
  if (text.empty() || !box) return;
  QTextCursor cursor(box->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QString::fromStdString(text));
  box->moveCursor(QTextCursor::End);
}

}  // namespace vorel
