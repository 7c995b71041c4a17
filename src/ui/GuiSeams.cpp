#include "ui/GuiSeams.h"

#include <QApplication>
#include <QMetaObject>

namespace vorel {

CEventLoopWaiter::CEventLoopWaiter(QObject* parent) : QObject(parent) {}

void CEventLoopWaiter::WaitUntil(const std::function<bool()>& isDone) {
  // Disabling a window takes the keyboard focus from its widgets; it is handed back below.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  std::vector<QPointer<QWidget>> disabled;
  for (const QPointer<QWidget>& window : guarded)
    if (window && window->isEnabled()) {
      window->setEnabled(false);
      disabled.push_back(window);
    }
  QEventLoop nested;
  QEventLoop* outer = loop;
  loop = &nested;
  // isDone consumes the worker's signal: it is asked once per wake.
  while (!isDone()) nested.exec();
  loop = outer;
  // What the worker queued before it signalled (the dialog closing, the window enabled) is
  // carried out before the caller goes on, even when the operation ended before the loop ran.
  QCoreApplication::sendPostedEvents();
  for (const QPointer<QWidget>& window : disabled)
    if (window) window->setEnabled(true);
  ReturnFocus(focus);
}

// The progress dialog had the focus; when it is gone, the keys go to the main window again
// (and to the widget that had them), as after a click into it.
void CEventLoopWaiter::ReturnFocus(const QPointer<QWidget>& focus) {
  QWidget* main = guarded.empty() ? nullptr : guarded.front().data();
  if (!main || !main->isVisible() || !main->isEnabled()) return;
  const QWidget* active = QApplication::activeWindow();
  if (active && active != main && active->isVisible()) return;  // a window the user opened meanwhile
  main->activateWindow();
  if (focus && focus->window() == main && focus->isVisible() && focus->isEnabled())
    focus->setFocus(Qt::OtherFocusReason);
}

void CEventLoopWaiter::Wake() { QMetaObject::invokeMethod(this, &CEventLoopWaiter::QuitLoop, Qt::QueuedConnection); }

void CEventLoopWaiter::QuitLoop() {
  if (loop) loop->quit();
}

CMainWindowSwitch::CMainWindowSwitch(QObject* parent) : QObject(parent) {}

void CMainWindowSwitch::Enable(bool enabled) {
  QMetaObject::invokeMethod(
      this,
      [this, enabled] {
        for (const QPointer<QWidget>& window : windows)
          if (window) window->setEnabled(enabled);
      },
      Qt::QueuedConnection);
}

void CMainWindowSwitch::BringToFront() {
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (!windows.empty() && windows.front()) {
          windows.front()->raise();
          windows.front()->activateWindow();
        }
      },
      Qt::QueuedConnection);
}

}  // namespace vorel
