#pragma once
// The GUI's side of the operation seams. Device operations call them on their worker thread;
// everything that touches a widget is queued to the GUI thread.

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "device/OperationSeams.h"

namespace vorel {

// The calling (GUI) thread runs a nested event loop until the worker wakes it; no polling.
// The guarded windows are disabled for the whole wait, so no input starts a second command
// in the moments before the progress dialog opens or between two operations' dialogs.
// The first guarded window is the main window: it has the keyboard focus again afterwards.
class CEventLoopWaiter : public QObject, public IOperationWaiter {
  Q_OBJECT

 public:
  explicit CEventLoopWaiter(QObject* parent = nullptr);
  void Guard(QWidget* window) { guarded.push_back(window); }

  void WaitUntil(const std::function<bool()>& isDone) override;
  void Wake() override;

 private:
  void QuitLoop();
  void ReturnFocus(const QPointer<QWidget>& focus);

  QEventLoop* loop = nullptr;
  std::vector<QPointer<QWidget>> guarded;
};

// The main window (and the developer console with it), switched from the worker.
class CMainWindowSwitch : public QObject, public IMainWindow {
  Q_OBJECT

 public:
  explicit CMainWindowSwitch(QObject* parent = nullptr);
  void Add(QWidget* window) { windows.push_back(window); }

  void Enable(bool enabled) override;
  void BringToFront() override;

 private:
  std::vector<QPointer<QWidget>> windows;
};

}  // namespace vorel
