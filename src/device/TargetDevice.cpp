#include "device/TargetDevice.h"

#include <system_error>

#include "link/ProgrammerPort.h"

namespace vorel {

CTargetDevice::CTargetDevice(CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress,
                             IMainWindow* mainWindow)
    : port(port), options(options), progress(progress), mainWindow(mainWindow) {
  if (progress) progress->SetRange(100);
}

CTargetDevice::~CTargetDevice() { JoinWorker(); }

void CTargetDevice::SetWaiter(IOperationWaiter* operationWaiter) {
  waiter = operationWaiter ? operationWaiter : &ownWaiter;
}

void CTargetDevice::SetSleeper(ISleeper* hostSleeper) { sleeper = hostSleeper ? hostSleeper : &ownSleeper; }

bool CTargetDevice::ReadProgram(std::uint8_t* buffer) {
  readProgram = buffer;
  return RunOnWorker(&CTargetDevice::DoReadProgram);
}

bool CTargetDevice::WriteProgram(const std::uint8_t* buffer) {
  sourceProgram = buffer;
  writeVerdict = {};
  return RunOnWorker(&CTargetDevice::DoWriteProgram);
}

bool CTargetDevice::CompareProgram(const std::uint8_t* buffer, CompareResult* compare) {
  sourceProgram = buffer;
  compareResult = compare ? compare : &scratchCompare;
  return RunOnWorker(&CTargetDevice::DoCompareProgram);
}

bool CTargetDevice::WriteConfig(const std::uint8_t* buffer) {
  sourceConfig = buffer;
  return RunOnWorker(&CTargetDevice::DoWriteConfig);
}

bool CTargetDevice::ReadConfig(std::uint8_t* buffer) {
  readConfig = buffer;
  return RunOnWorker(&CTargetDevice::DoReadConfig);
}

bool CTargetDevice::CompareConfig(const std::uint8_t* buffer, CompareResult* compare) {
  sourceConfig = buffer;
  compareResult = compare ? compare : &scratchCompare;
  return RunOnWorker(&CTargetDevice::DoCompareConfig);
}

bool CTargetDevice::WriteData(const std::uint8_t* buffer) {
  sourceData = buffer;
  return RunOnWorker(&CTargetDevice::DoWriteData);
}

bool CTargetDevice::ReadData(std::uint8_t* buffer) {
  readData = buffer;
  return RunOnWorker(&CTargetDevice::DoReadData);
}

bool CTargetDevice::CompareData(const std::uint8_t* buffer, CompareResult* compare) {
  sourceData = buffer;
  compareResult = compare ? compare : &scratchCompare;
  return RunOnWorker(&CTargetDevice::DoCompareData);
}

bool CTargetDevice::Erase() { return RunOnWorker(&CTargetDevice::DoErase); }

bool CTargetDevice::ReadDeviceId(std::uint16_t& word) {
  readDeviceId = &word;
  const bool ok = RunOnWorker(&CTargetDevice::DoReadDeviceId);
  readDeviceId = &scratchDeviceId;
  return ok;
}

bool CTargetDevice::RunOnWorker(Body body) {
  if (StopRequested() || !ReapEndedWorker()) return false;
  result = 0;
  // A body run outside a worker (DoCheckDeviceId) may have left the event set.
  doneEvent = false;
  operationEnded = false;
  {
    std::lock_guard lock(workerMutex);
    workerEnded = false;
  }
  try {
    worker = std::thread(&CTargetDevice::WorkerMain, this, body);
  } catch (const std::system_error&) {
    std::lock_guard lock(workerMutex);
    workerEnded = true;
    return false;
  }
  waiter->WaitUntil([this] { return doneEvent.exchange(false); });
  StopWorker();
  return result != 0;
}

void CTargetDevice::WorkerMain(Body body) {
  if (port) {
    port->SetOperationGuard(&stopRequested);
    // What a failed earlier command left in the input is not this operation's answer.
    port->DrainStaleInput();
  }
  (this->*body)();
  if (port) port->SetOperationGuard(nullptr);
  // A body that returned without ending its operation must not leave the caller waiting.
  if (!operationEnded) EndOperation(false);
  {
    std::lock_guard lock(workerMutex);
    workerEnded = true;
  }
  workerEndedChanged.notify_all();
}

void CTargetDevice::StopWorker() {
  bool ended;
  {
    std::unique_lock lock(workerMutex);
    ended = workerEndedChanged.wait_for(lock, stopTimeout, [this] { return workerEnded; });
  }
  if (ended) {
    worker.join();
    return;
  }
  // A thread cannot be killed safely: it stays in `worker`, no further operation
  // starts until it has ended, and the destructor joins it.
  if (messages) messages->ShowMessage(Tr(kWorkerStuckMessage), "Vorel", MessageIcon::None, MessageButtons::Ok);
}

bool CTargetDevice::ReapEndedWorker() {
  if (!worker.joinable()) return true;
  {
    std::lock_guard lock(workerMutex);
    if (!workerEnded) return false;
  }
  worker.join();
  return true;
}

bool CTargetDevice::WorkerStillRunning() { return !ReapEndedWorker(); }

void CTargetDevice::EndPowerHold() {
  holdPower = false;
  // A worker that overran its stop time-out still has the port; its own end switches the
  // target off, now that the hold is over.
  if (!WorkerStillRunning()) ReleaseHeldPower();
}

void CTargetDevice::JoinWorker() {
  if (worker.joinable()) worker.join();
}

bool CTargetDevice::WaitUnits(std::uint32_t units) {
  for (; units > 0;) {
    const auto chunk = static_cast<std::uint8_t>(units < 255 ? units : 255);
    if (!port->Wait(chunk)) return false;
    units -= chunk;
  }
  return true;
}

void CTargetDevice::BeginProgress(const std::string& text) {
  if (!progress) return;
  progress->Open();
  progress->SetPos(0);
  progress->SetText(text);
  if (mainWindow) mainWindow->Enable(false);
  progress->Pump();
}

void CTargetDevice::SetProgressText(const std::string& text) {
  if (!progress) return;
  progress->SetText(text);
  progress->Pump();
}

void CTargetDevice::SetProgress(int percent) {
  if (!progress) return;
  progress->SetPos(percent);
  progress->Pump();
}

void CTargetDevice::EndProgress() {
  if (!progress) return;
  progress->Close();
  if (mainWindow) {
    mainWindow->Enable(true);
    mainWindow->BringToFront();
  }
  progress->Pump();
}

void CTargetDevice::EndOperation(bool ok) {
  EndProgress();
  // The result is stored before the event, so a caller woken by it reads the final value.
  // A stopped operation has not done all it was asked to, whatever its last step said.
  result = ok && !StopRequested() ? 1 : 0;
  operationEnded = true;
  doneEvent = true;
  waiter->Wake();
}

}  // namespace vorel
