#pragma once
// What a device operation needs from the front end, as small interfaces: the
// progress view, the main window, the way the calling thread waits for the
// worker, and the worker's host-side pauses. The GUI and the CLI implement them;
// tests use recorders.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace vorel {

// The progress dialog (text and a 0..maximum bar). Called on the worker thread
// between BeginProgress and EndProgress; an implementation whose window lives
// on another thread forwards the calls there.
class IProgressView {
 public:
  virtual ~IProgressView() = default;
  virtual void SetRange(int maximum) = 0;
  // Creates and shows the window with the bar at 0 and an empty text; false if it cannot.
  virtual bool Open() = 0;
  virtual void SetPos(int position) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void Close() = 0;
  // Handles whatever is waiting for the calling thread's window; never blocks.
  virtual void Pump() = 0;
};

// The application's main window, disabled while an operation shows its progress.
class IMainWindow {
 public:
  virtual ~IMainWindow() = default;
  virtual void Enable(bool enabled) = 0;
  virtual void BringToFront() = 0;
};

// How the calling thread waits for an operation's worker. WaitUntil returns once
// isDone() is true; it tests isDone() again after every Wake and must not spin
// (the GUI runs its event loop meanwhile, the CLI blocks on a condition variable).
class IOperationWaiter {
 public:
  virtual ~IOperationWaiter() = default;
  virtual void WaitUntil(const std::function<bool()>& isDone) = 0;
  // Called by the worker after it has made isDone() true; any thread.
  virtual void Wake() = 0;
};

// The worker's host-side pauses, and the clock they are measured on.
class ISleeper {
 public:
  virtual ~ISleeper() = default;
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  virtual std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
};

// Blocks the calling thread on a condition variable until woken.
class CConditionWaiter : public IOperationWaiter {
 public:
  void WaitUntil(const std::function<bool()>& isDone) override;
  void Wake() override;

 private:
  std::mutex mutex;
  std::condition_variable woken;
};

class CThreadSleeper : public ISleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override;
};

}  // namespace vorel
