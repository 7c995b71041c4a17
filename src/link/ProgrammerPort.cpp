// The serial link half of CProgrammerPort: definition string, open, byte
// transfers with the traffic echo, draining, closing and the error boxes.

#include "link/ProgrammerPort.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "link/PortNames.h"
#include "link/TextFormat.h"
#include "link/PosixSerialDevice.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr std::size_t kScanLimit = 20;      // the colon must be among the first 20 characters
constexpr std::size_t kMaxNameLength = 15;  // what the device path of the definition string holds
constexpr std::size_t kMessageLimit = 255;
constexpr std::size_t kFlushChunk = 100;
// A peer that never stops sending must not hold FlushInput forever.
constexpr std::size_t kFlushLimit = 16 * 4096;
// About a second of input at 38400 baud: enough for any reply, short enough for a flooding line.
constexpr std::size_t kQuietLimit = 4096;

bool StartsWithCom(const std::string& text) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  return text.size() >= 3 && lower(text[0]) == 'c' && lower(text[1]) == 'o' && lower(text[2]) == 'm';
}

// Cuts at `limit` bytes without splitting a UTF-8 sequence (a path or a definition string may hold any).
void TruncateUtf8(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t cut = limit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
}

}  // namespace

CProgrammerPort::CProgrammerPort(IMessageSink* ownerWindow, std::unique_ptr<ISerialDevice> device)
    : device(device ? std::move(device) : std::make_unique<PosixSerialDevice>()),
      ownerWindow(ownerWindow),
      resolvePath([this](std::string_view name) {
        const std::string folder = PortsFolder();
        refusedPort = StaleSimulatorLink(PortLinkPath(name, folder));
        return ResolvePortName(name, folder);
      }) {}

CProgrammerPort::~CProgrammerPort() {
  if (device->IsOpen()) device->Close();
}

void CProgrammerPort::SetPathResolver(std::function<std::string(std::string_view)> resolver) {
  resolvePath = std::move(resolver);
}

void CProgrammerPort::Open(const std::string& definition) {
  connected = 0;
  openProblem = {};
  if (!Configure(definition)) return;
  FlushInput();
  // The 1000 ms read and write time-outs belong to the serial device.
  connected = 1;
}

void CProgrammerPort::OpenPath(const std::string& path, const std::string& modeText) {
  connected = 0;
  openProblem = {};
  if (const std::string stale = StaleSimulatorLink(path); !stale.empty()) {
    if (device->IsOpen()) device->Close();
    ShowOpenError(path, stale, {.problem = PortProblem::StaleLink});
    return;
  }
  if (!ConfigurePath(path, modeText)) return;
  FlushInput();
  connected = 1;
}

bool CProgrammerPort::Configure(const std::string& definition) {
  const std::size_t colon = definition.substr(0, kScanLimit).find(':');
  // A name of 16 to 19 characters does not fit the device path; it is refused like a missing colon.
  if (!StartsWithCom(definition) || colon == std::string::npos || colon > kMaxNameLength) {
    ShowError(0, Tr("Device definition string must start with \"COMn:\".\n%s"), definition.c_str());
    return false;
  }
  // The mode text starts two characters after the colon: the colon and its blank are skipped.
  const std::string mode = colon + 2 <= definition.size() ? definition.substr(colon + 2) : std::string();
  refusedPort.clear();
  const std::string path = resolvePath(definition.substr(0, colon));
  if (!refusedPort.empty()) {
    if (device->IsOpen()) device->Close();
    ShowOpenError(path, refusedPort, {.problem = PortProblem::StaleLink});
    return false;
  }
  return ConfigurePath(path, mode);
}

bool CProgrammerPort::ConfigurePath(const std::string& path, const std::string& modeText) {
  if (device->IsOpen()) device->Close();
  lastPowerDown.reset();  // another port's target: what its serial device keeps counts
  if (!device->Open(path)) {
    ShowOpenError(path, device->OpenFailure(), device->OpenProblem());
    return false;
  }
  SerialMode settings;
  if (!ParseSerialMode(modeText, settings)) {
    device->Close();
    ShowError(0, Tr("Cannot analyze device definition string.\n%s"), modeText.c_str());
    return false;
  }
  device->Configure(settings);  // the write-back is not checked: the parser already vetted every value
  device->Purge();
  return true;
}

void CProgrammerPort::ShowOpenError(const std::string& path, const std::string& reason,
                                    const PortOpenProblem& problem) {
  openProblem = problem;
  openProblem.path = path;
  // The described first line stays as it is; the reason follows it.
  if (reason.empty()) ShowError(0, Tr("Cannot open %s."), path.c_str());
  else ShowError(0, Tr("Cannot open %s.\n%s"), path.c_str(), reason.c_str());
}

bool CProgrammerPort::IsConnected() const { return connected != 0; }

bool CProgrammerPort::KeepPowerDown(std::chrono::steady_clock::time_point when) {
  if (!device->KeepPowerDownStamp(std::chrono::nanoseconds(when.time_since_epoch()).count())) {
    lastPowerDown.reset();
    return false;
  }
  lastPowerDown = when;
  return true;
}

std::optional<std::chrono::steady_clock::time_point> CProgrammerPort::LastPowerDown() const {
  if (lastPowerDown) return lastPowerDown;
  const std::optional<std::int64_t> stamp = device->PowerDownStamp();
  if (!stamp) return std::nullopt;
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(*stamp)));
}

bool CProgrammerPort::Disconnect() {
  if (!connected) {
    ShowError(0, "%s", Tr("COM port has already been disconnected."));
    return false;
  }
  if (!device->IsOpen()) {
    ShowError(0, "%s", Tr("COM port has already been closed."));
    ShowError(0, "%s", Tr("Can not close COM port."));
    return false;
  }
  device->Close();
  connected = 0;
  return true;
}

void CProgrammerPort::Close() {
  showErrors = 0;
  if (device->IsOpen()) device->Close();
}

bool CProgrammerPort::WriteByte(std::uint8_t byte) {
  if (!device->IsOpen() || !device->WriteByte(byte)) return Fail(LinkFailure::LineFailed);
  if (logWindow) {
    if (!echoDirection) {
      PostLogText("\nTx: ");
      echoDirection = 1;
    }
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", byte);
    PostLogText(hex);
  }
  return true;
}

bool CProgrammerPort::ReadByte(std::uint8_t& byte) {
  std::uint8_t buffer[1];
  std::uint32_t count = 0;
  if (!ReadBytes(buffer, 1, count)) return Fail(lastRead < 0 ? LinkFailure::LineFailed : LinkFailure::NoAnswer);
  byte = buffer[0];
  return true;
}

bool CProgrammerPort::ReadBytes(std::uint8_t* buffer, std::uint32_t n, std::uint32_t& count) {
  if (!device->IsOpen() || n == 0) return false;
  const int got = lastRead = device->Read(buffer, n);
  if (got <= 0) return false;
  count = static_cast<std::uint32_t>(got);
  if (logWindow) {
    if (echoDirection) {
      PostLogText("\nRx: ");
      echoDirection = 0;
    }
    std::string text;
    char hex[4];
    for (std::uint32_t i = 0; i < count; ++i) {
      std::snprintf(hex, sizeof hex, "%02X ", buffer[i]);
      text += hex;
    }
    PostLogText(text);
  }
  // The zero after the bytes only where the caller's n leaves room for it.
  if (count < n) buffer[count] = 0;
  return true;
}

void CProgrammerPort::FlushInput() {
  std::uint8_t buffer[kFlushChunk + 1];
  std::size_t waiting = 0;
  std::size_t drained = 0;
  while (drained < kFlushLimit && device->IsOpen() && device->BytesWaiting(waiting) && waiting > 0) {
    std::uint32_t count = 0;
    // A queue that reports bytes but yields none would otherwise spin here forever.
    if (!ReadBytes(buffer, static_cast<std::uint32_t>(std::min(waiting, kFlushChunk)), count)) return;
    drained += count;
  }
}

void CProgrammerPort::SetOperationGuard(const std::atomic<bool>* flag) {
  guarded = flag != nullptr;
  stopFlag = flag;
  // The failure of an operation stays readable after it, until the next one begins.
  if (guarded) failure = LinkFailure::None;
}

bool CProgrammerPort::Fail(LinkFailure why) {
  if (failure == LinkFailure::None) failure = why;
  return false;
}

std::size_t CProgrammerPort::Discard(std::string_view label, std::size_t limit) {
  std::uint8_t buffer[kFlushChunk];
  std::size_t discarded = 0;
  std::size_t waiting = 0;
  while (discarded < limit && device->IsOpen() && device->BytesWaiting(waiting) && waiting > 0) {
    const int got = device->Read(buffer, std::min({waiting, kFlushChunk, limit - discarded}));
    if (got <= 0) break;
    EchoReceived(discarded == 0 ? label : std::string_view(), buffer, static_cast<std::size_t>(got));
    discarded += static_cast<std::size_t>(got);
  }
  return discarded;
}

std::size_t CProgrammerPort::DrainStaleInput() { return Discard("\nDrained: ", kFlushLimit); }

void CProgrammerPort::WaitUntilQuiet() {
  std::size_t discarded = Discard("\nDrained: ", kQuietLimit);
  std::uint8_t buffer[kFlushChunk];
  while (discarded < kQuietLimit && device->IsOpen()) {
    // One read with the full time-out: nothing within it means the line is quiet.
    const int got = device->Read(buffer, std::min(kFlushChunk, kQuietLimit - discarded));
    if (got <= 0) return;
    EchoReceived(discarded == 0 ? "\nDrained: " : "", buffer, static_cast<std::size_t>(got));
    discarded += static_cast<std::size_t>(got);
  }
}

void CProgrammerPort::EchoReceived(std::string_view label, const std::uint8_t* bytes, std::size_t n) {
  if (!logWindow) return;
  std::string text;
  if (!label.empty()) {
    text = label;
    echoDirection = 0;  // the bytes follow the label; the next write starts a "Tx:" line
  } else if (echoDirection) {
    text = "\nRx: ";
    echoDirection = 0;
  }
  char hex[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
    text += hex;
  }
  PostLogText(text);
}

void CProgrammerPort::SetLogWindow(ITrafficLog* window) { logWindow = window; }

void CProgrammerPort::SetOwnerWindow(IMessageSink* window) { ownerWindow = window; }

int CProgrammerPort::ShowError(unsigned style, const char* format, ...) {
  (void)style;  // every caller passes none; the sink always shows the error icon and OK
  if (!showErrors || !ownerWindow) return 0;
  va_list args;
  va_start(args, format);
  va_list sizing;
  va_copy(sizing, args);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  TruncateUtf8(text, kMessageLimit);
  return static_cast<int>(ownerWindow->ShowMessage(text, Tr("Error"), MessageIcon::Error, MessageButtons::Ok));
}

void CProgrammerPort::PostLogText(std::string_view text) {
  if (logWindow) logWindow->Post(text);
}

}  // namespace vorel
