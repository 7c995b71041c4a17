#include "cli/RunInterrupt.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>

#include "cli/VorelCli.h"
#include "device/TargetDevice.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void Say(const std::string& text) { [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size()); }

}  // namespace

std::string COperationTracker::Current() const {
  std::lock_guard lock(mutex);
  return current;
}

void COperationTracker::SetRange(int maximum) {
  if (shown) shown->SetRange(maximum);
}

bool COperationTracker::Open() {
  {
    std::lock_guard lock(mutex);
    open = true;
  }
  return !shown || shown->Open();
}

void COperationTracker::SetPos(int position) {
  if (shown) shown->SetPos(position);
}

void COperationTracker::SetText(const std::string& text) {
  {
    std::lock_guard lock(mutex);
    if (open) current = text;
  }
  if (shown) shown->SetText(text);
}

void COperationTracker::Close() {
  {
    std::lock_guard lock(mutex);
    open = false;
    current.clear();
  }
  if (shown) shown->Close();
}

void COperationTracker::Pump() {
  if (shown) shown->Pump();
}

void CRunInterrupt::Raise(int signalNumber) {
  std::lock_guard lock(mutex);
  if (signal.load() != 0) return;
  for (const Attached& run : attached) {
    const std::string text = run.progress ? run.progress->Current() : std::string();
    if (text.empty()) continue;
    operation += (operation.empty() ? "" : ", ") + text;
  }
  signal = signalNumber;
  for (const Attached& run : attached) run.device->RequestStop();
}

std::string CRunInterrupt::SignalName() const {
  switch (Signal()) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case 0: return "";
  }
  return TrFormat("シグナル %d", Signal());
}

std::string CRunInterrupt::InterruptedOperation() const {
  std::lock_guard lock(mutex);
  return operation;
}

void CRunInterrupt::Attach(CTargetDevice* device, const COperationTracker* progress) {
  std::lock_guard lock(mutex);
  attached.push_back({device, progress});
  if (signal.load() != 0) device->RequestStop();
}

void CRunInterrupt::Detach(CTargetDevice* device) {
  std::lock_guard lock(mutex);
  std::erase_if(attached, [device](const Attached& run) { return run.device == device; });
}

CSignalWatcher::CSignalWatcher(CRunInterrupt& interrupt) : interrupt(interrupt) {
  const sigset_t set = StopSignals();
  signals = signalfd(-1, &set, SFD_CLOEXEC);
  wake = eventfd(0, EFD_CLOEXEC);
  // Without its descriptors nobody would take the signals: leave them as they are, fatal.
  if (signals < 0 || wake < 0) return;
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread = std::thread(&CSignalWatcher::Watch, this);
}

CSignalWatcher::~CSignalWatcher() {
  if (thread.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    thread.join();
  }
  for (int fd : {signals, wake})
    if (fd >= 0) ::close(fd);
  // The signals stay blocked: the run is over, and one arriving now must not kill the exit.
}

void CSignalWatcher::Watch() {
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    signalfd_siginfo info{};
    if (::read(signals, &info, sizeof info) != sizeof info) continue;
    // A progress bar may be half drawn on a terminal: the notice starts a line of its own.
    const std::string start = ::isatty(STDERR_FILENO) ? "\r\x1b[K" : "";
    if (!interrupt.Raised()) {
      interrupt.Raise(static_cast<int>(info.ssi_signo));
      Say(start + "vorel-cli: " +
          TrFormat("%s: 実行中のコマンドのあとで止めます (2度目のシグナルですぐ終わります)\n",
                   interrupt.SignalName().c_str()));
      continue;
    }
    Say(start + "vorel-cli: " + Tr("再び中断されました: すぐ終わります\n"));
    ::_exit(kExitInterrupted);
  }
}

}  // namespace vorel
