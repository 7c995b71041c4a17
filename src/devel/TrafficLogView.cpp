#include "devel/TrafficLogView.h"

#include <QMetaObject>
#include <QTextCursor>

namespace vorel {

CTrafficLogView::CTrafficLogView(QPlainTextEdit* box, QObject* parent) : QObject(parent), box(box) {
  box->setMaximumBlockCount(kKeptLines);
}

void CTrafficLogView::Post(std::string_view text) {
  bool first;
  {
    std::lock_guard lock(mutex);
    first = pending.empty();
    pending.append(text);
  }
  if (first) QMetaObject::invokeMethod(this, &CTrafficLogView::Drain, Qt::QueuedConnection);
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
