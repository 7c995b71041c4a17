#pragma once
// Ending a vorel-cli run early. The first SIGINT, SIGTERM or SIGHUP asks the run to stop at
// a safe point: the device operation finishes the command in flight, switches the target off
// and ends false; the run then closes the port, flushes the log and exits 130, saying what
// was interrupted. A second signal ends the program at once. No signal handler runs: the
// signals are blocked and taken from a signalfd by a thread of their own.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "device/OperationSeams.h"

namespace vorel {

class CTargetDevice;

// A port's progress view that also keeps the text of the running operation, for the report
// of an interrupt; it passes everything on to the view that draws (if any).
class COperationTracker : public IProgressView {
 public:
  explicit COperationTracker(IProgressView* shown) : shown(shown) {}
  // The text of the operation running now, empty between operations. Any thread.
  std::string Current() const;

  void SetRange(int maximum) override;
  bool Open() override;
  void SetPos(int position) override;
  void SetText(const std::string& text) override;
  void Close() override;
  void Pump() override;

 private:
  IProgressView* shown;
  bool open = false;
  mutable std::mutex mutex;
  std::string current;
};

// What the run and the signal thread share.
class CRunInterrupt {
 public:
  // The first signal: stops the attached device and notes what was running. Any thread.
  void Raise(int signalNumber);
  // The signal that interrupted the run, 0 while none has.
  int Signal() const { return signal.load(); }
  // Set with the first signal: the stop flag of work that is not a device operation (identify).
  const std::atomic<bool>& StopFlag() const { return stopped; }
  bool Raised() const { return Signal() != 0; }
  // "SIGINT"; a closed output (EPIPE) is raised as SIGPIPE.
  std::string SignalName() const;
  // 130, or 141 for a closed output.
  int ExitCode() const;
  // The operation text shown when the signal came; empty between operations.
  std::string InterruptedOperation() const;

  // A device of the run and its progress (several at once on a gang). A device attached
  // after the signal is stopped at once; a device is detached before it is destroyed.
  void Attach(CTargetDevice* device, const COperationTracker* progress);
  void Detach(CTargetDevice* device);

 private:
  struct Attached {
    CTargetDevice* device;
    const COperationTracker* progress;
  };

  std::atomic<int> signal{0};
  std::atomic<bool> stopped{false};
  mutable std::mutex mutex;
  std::vector<Attached> attached;
  std::string operation;
};

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread, and so in every thread it starts
// later: create it first in main. Its thread raises the interrupt at the first signal and
// ends the program with 130 at the second.
class CSignalWatcher {
 public:
  explicit CSignalWatcher(CRunInterrupt& interrupt);
  ~CSignalWatcher();
  CSignalWatcher(const CSignalWatcher&) = delete;
  CSignalWatcher& operator=(const CSignalWatcher&) = delete;

 private:
  void Watch();

  CRunInterrupt& interrupt;
  int signals = -1;  // signalfd
  int wake = -1;     // eventfd that ends the thread
  std::thread thread;
};

}  // namespace vorel
