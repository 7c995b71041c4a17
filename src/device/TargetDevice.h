#pragma once
// CTargetDevice: the abstract base of every device class. It owns the device's
// MemoryLayout, holds the programmer link, and runs every long operation on a
// worker thread while the calling thread waits through the operation waiter.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "device/MemoryImage.h"
#include "device/OperationSeams.h"
#include "link/MessageSink.h"
#include "messages/Messages.h"

namespace vorel {

class CProgrammerPort;

// Owned by the view, handed to every device by pointer.
struct ProgrammerOptions {
  std::uint8_t keepCalibration = 1;         // erase and program write keep the calibration values
  std::uint8_t skipCalibrationCompare = 0;  // program compare skips the OSCCAL word
  // Writes pass over blank words, rows and blocks where sending them would leave the chip as it
  // is; 0 sends every one of them, as the algorithms have always done.
  std::uint8_t skipBlank = 1;
};

// Filled by the compare operations; address, expected and actual count only when done && !match.
struct CompareResult {
  std::uint8_t done = 0;
  std::uint8_t match = 0;
  std::uint32_t address = 0;   // as the lists show it
  std::uint32_t expected = 0;  // the host buffer's value
  std::uint32_t actual = 0;    // the value read from the device
};

inline constexpr std::chrono::milliseconds kWorkerStopTimeout{2000};
inline constexpr const char* kWorkerStuckMessage = TrNoop("Thread強制停止");

class CTargetDevice {
 public:
  using Body = void (CTargetDevice::*)();

  CTargetDevice(CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress,
                IMainWindow* mainWindow = nullptr);
  // Joins a worker that is still running. A class whose bodies are still running
  // would already be half destroyed here: create devices through FinalDevice.
  virtual ~CTargetDevice();
  CTargetDevice(const CTargetDevice&) = delete;
  CTargetDevice& operator=(const CTargetDevice&) = delete;

  // Virtual operations in slot order. The bodies (Do...) run on the worker and
  // end through EndOperation on every path.
  virtual bool Prepare() = 0;                                  // 0: calling thread, once after construction
  virtual void GetLayout(MemoryLayout& destination) const = 0; // 1
  virtual void DoReadProgram() = 0;                            // 2
  virtual void DoWriteProgram() = 0;                           // 3
  virtual void DoCompareProgram() = 0;                         // 4
  virtual void DoWriteConfig() = 0;                            // 5
  virtual void DoReadConfig() = 0;                             // 6
  virtual void DoCompareConfig() = 0;                          // 7
  virtual void DoWriteData() = 0;                              // 8
  virtual void DoReadData() = 0;                               // 9
  virtual void DoCompareData() = 0;                            // 10
  virtual void DoCheckDeviceId() = 0;                          // 11: calling thread; runs ReadConfig itself
  virtual void DoErase() = 0;                                  // 12
  virtual void DoEraseProgram() = 0;                           // 13
  virtual void DoEraseData() = 0;                              // 14
  // 15: the chip's device-ID word as read (revision bits included) into readDeviceId;
  // only for devices whose layout has a deviceId.
  virtual void DoReadDeviceId() = 0;

  // Blocking entry points for the calling (UI) thread; true = success. The
  // buffers are MemoryImage areas of this device's layout.
  bool ReadProgram(std::uint8_t* buffer);
  bool WriteProgram(const std::uint8_t* buffer);
  bool CompareProgram(const std::uint8_t* buffer, CompareResult* compare);
  bool WriteConfig(const std::uint8_t* buffer);
  bool ReadConfig(std::uint8_t* buffer);
  bool CompareConfig(const std::uint8_t* buffer, CompareResult* compare);
  bool WriteData(const std::uint8_t* buffer);
  bool ReadData(std::uint8_t* buffer);
  bool CompareData(const std::uint8_t* buffer, CompareResult* compare);
  bool Erase();
  // The device-ID word of the chip in the socket, before a write checks it.
  bool ReadDeviceId(std::uint16_t& word);

  // Runs one body on a new worker thread and waits for it; returns its result.
  // False without running anything while an earlier worker has not ended, or once a stop
  // has been requested.
  bool RunOnWorker(Body body);

  // Asks the running operation, and every later one of this device object, to stop: the
  // command in flight is finished, no further command but the power-down is sent, the target
  // is switched off and the operation ends false. Any thread; lock-free, so a signal handler
  // may call it too.
  void RequestStop() { stopRequested = true; }
  // A stopped command has ended and the front end goes on with this device: operations run again.
  void ClearStopRequest() { stopRequested = false; }
  bool StopRequested() const { return stopRequested.load(); }

  const MemoryLayout& Layout() const { return layout; }
  bool Result() const { return result.load() != 0; }
  // True while a worker that overran the stop time-out is still running.
  bool WorkerStillRunning();

  // Seams; the view sets the main window right after construction.
  void SetMainWindow(IMainWindow* window) { mainWindow = window; }
  void SetWaiter(IOperationWaiter* operationWaiter);
  void SetSleeper(ISleeper* hostSleeper);
  void SetMessageSink(IMessageSink* sink) { messages = sink; }
  void SetStopTimeout(std::chrono::milliseconds timeout) { stopTimeout = timeout; }
  // The front end erased the chip earlier in the same command as the writes that follow
  // (vorel-cli write --erase); it clears this again before anything else can reach the chip.
  void SetErasedFirst(bool erased) { erasedFirst = erased; }

  // Waits for a still running worker to end; for the most derived destructor.
  void JoinWorker();

  // Power holds, for a flow that runs several operations on one chip in a row: from
  // BeginPowerHold to EndPowerHold, a device whose chips allow it leaves the target in
  // programming mode after each operation that succeeded, and the next one goes on in the same
  // power-up (the PIC18F devices; the others switch the target off after every operation as
  // always). EndPowerHold switches off a target so left on. Calling thread, between operations.
  void BeginPowerHold() { holdPower = true; }
  void EndPowerHold();

  // The verdict of the last program write's own verify pass: a write that reads the whole program
  // memory back once it has written it (the row devices, the PIC16F7x) compares it as a program
  // compare would, so a compare right after it need not read it all again. done is 0 when the
  // write had no such pass or did not complete it.
  const CompareResult& WriteVerdict() const { return writeVerdict; }

 protected:
  // Progress helpers for the bodies; without a progress view they do nothing.
  void BeginProgress(const std::string& text);
  void SetProgressText(const std::string& text);
  void SetProgress(int percent);
  void EndProgress();

  // The common end of every body: close the progress, store the result, signal done.
  void EndOperation(bool ok);
  // The compare verdicts, written through compareResult.
  void ClearVerdict() { *compareResult = {}; }
  void SetMatch() { *compareResult = {1, 1, 0, 0, 0}; }
  void SetMismatch(std::uint32_t address, std::uint32_t expected, std::uint32_t actual) {
    *compareResult = {1, 0, address, expected, actual};
  }
  // Host-side pauses are there for a next step, which a stopped operation does not take.
  void Pause(std::chrono::milliseconds duration) {
    if (!StopRequested()) sleeper->Sleep(duration);
  }
  // The clock the pauses are measured on.
  std::chrono::steady_clock::time_point Now() { return sleeper->Now(); }
  // Whether an operation that succeeded may leave the target in programming mode for the next.
  bool HoldingPower() const { return holdPower && !StopRequested(); }
  // Switches off a target that the last operation left in programming mode; on the calling
  // thread once the worker has ended. Nothing where no operation leaves it on.
  virtual void ReleaseHeldPower() {}
  // Whether a write may leave out a region whose every element is blank. A cycle that can only
  // clear bits changes nothing there; one that erases before programming (data EEPROM bytes)
  // changes nothing only on a chip erased earlier in the same command.
  bool MaySkipBlank(bool cycleErasesFirst) const {
    return options && options->skipBlank && (!cycleErasesFirst || erasedFirst);
  }
  bool ErasedFirst() const { return erasedFirst; }
  // Waits `units` of the programmer's 100 µs after the command just sent: one Wait command holds
  // at most 255 units, a longer time takes several.
  bool WaitUnits(std::uint32_t units);

  CProgrammerPort* port;
  ProgrammerOptions* options;
  MemoryLayout layout;
  std::uint8_t* readProgram = nullptr;
  std::uint8_t* readConfig = nullptr;
  std::uint8_t* readData = nullptr;
  std::uint16_t* readDeviceId = &scratchDeviceId;
  const std::uint8_t* sourceProgram = nullptr;
  const std::uint8_t* sourceConfig = nullptr;
  const std::uint8_t* sourceData = nullptr;
  CompareResult* compareResult = &scratchCompare;  // never null: bodies write through it
  CompareResult writeVerdict;                       // set by a program write's verify pass
  std::atomic<std::uint8_t> result{0};
  IProgressView* progress;
  IMainWindow* mainWindow;

 private:
  void StopWorker();
  // Joins a worker that has ended since it overran; false while it still runs.
  bool ReapEndedWorker();
  void WorkerMain(Body body);

  // Auto-reset done event: signalled by EndOperation, consumed by the waiting thread.
  std::atomic<bool> doneEvent{false};
  std::atomic<bool> operationEnded{false};
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> holdPower{false};  // read by the worker's Finish
  static_assert(std::atomic<bool>::is_always_lock_free);

  std::thread worker;
  std::mutex workerMutex;
  std::condition_variable workerEndedChanged;
  bool workerEnded = true;

  CConditionWaiter ownWaiter;
  CThreadSleeper ownSleeper;
  IOperationWaiter* waiter = &ownWaiter;
  ISleeper* sleeper = &ownSleeper;
  IMessageSink* messages = nullptr;
  std::chrono::milliseconds stopTimeout = kWorkerStopTimeout;
  CompareResult scratchCompare;
  std::uint16_t scratchDeviceId = 0;
  bool erasedFirst = false;
};

// The most derived class of every device object: joins a worker that overran
// its stop time-out before any part of the device is destroyed.
template <typename Device>
class FinalDevice final : public Device {
 public:
  using Device::Device;
  ~FinalDevice() override { this->JoinWorker(); }
};

}  // namespace vorel
