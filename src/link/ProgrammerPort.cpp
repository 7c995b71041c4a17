// The serial link half of CProgrammerPort: definition string, open, byte
// transfers with the traffic echo, draining, closing and the error boxes.

#include "link/ProgrammerPort.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "link/PortNames.h"
#include "link/PosixSerialDevice.h"

namespace vorel {

namespace {

constexpr std::size_t kScanLimit = 20;      // the colon must be among the first 20 characters
constexpr std::size_t kMaxNameLength = 15;  // what the device path buffer holds
constexpr std::size_t kFlushChunk = 100;

bool StartsWithCom(const std::string& text) {
  return text.size() >= 3 && (text[0] | 0x20) == 'c' && (text[1] | 0x20) == 'o' && (text[2] | 0x20) == 'm';
}

}  // namespace

CProgrammerPort::CProgrammerPort(IMessageSink* ownerWindow, std::unique_ptr<ISerialDevice> device)
    : device(device ? std::move(device) : std::make_unique<PosixSerialDevice>()),
      ownerWindow(ownerWindow),
      resolvePath([](std::string_view name) { return ResolvePortName(name, PortsFolder()); }) {}

CProgrammerPort::~CProgrammerPort() {
  if (device->IsOpen()) device->Close();
}

void CProgrammerPort::SetPathResolver(std::function<std::string(std::string_view)> resolver) {
  resolvePath = std::move(resolver);
}

void CProgrammerPort::Open(const std::string& definition) {
  connected = 0;
  if (!Configure(definition)) return;
  FlushInput();
  // The 1000 ms read and write time-outs belong to the serial device.
  connected = 1;
}

bool CProgrammerPort::Configure(const std::string& definition) {
  const std::size_t colon = definition.substr(0, kScanLimit).find(':');
  if (!StartsWithCom(definition) || colon == std::string::npos || colon > kMaxNameLength) {
    ShowError(0, "Device definition string must start with \"COMn:\".\n%s", definition.c_str());
    return false;
  }
  const std::string name = definition.substr(0, colon);
  const std::string mode = colon + 2 <= definition.size() ? definition.substr(colon + 2) : std::string();

  if (device->IsOpen()) device->Close();
  const std::string path = resolvePath(name);
  if (!device->Open(path)) {
    ShowError(0, "Cannot open %s.", path.c_str());
    return false;
  }
  SerialMode settings;
  if (!ParseSerialMode(mode, settings)) {
    device->Close();
    ShowError(0, "Cannot analyze device definition string.\n%s", mode.c_str());
    return false;
  }
  device->Configure(settings);  // as on the original platform, the write-back is not checked
  device->Purge();
  return true;
}

bool CProgrammerPort::IsConnected() const { return connected != 0; }

bool CProgrammerPort::Disconnect() {
  if (!connected) {
    ShowError(0, "COM port has already been disconnected.");
    return false;
  }
  if (!device->IsOpen()) {
    ShowError(0, "COM port has already been closed.");
    ShowError(0, "Can not close COM port.");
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
  if (!device->IsOpen() || !device->WriteByte(byte)) return false;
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
  std::uint8_t buffer[2];
  std::uint32_t count = 0;
  if (!ReadBytes(buffer, 1, count)) return false;
  byte = buffer[0];
  return true;
}

bool CProgrammerPort::ReadBytes(std::uint8_t* buffer, std::uint32_t n, std::uint32_t& count) {
  if (!device->IsOpen() || n == 0) return false;
  const int got = device->Read(buffer, n);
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
  buffer[count] = 0;
  return true;
}

void CProgrammerPort::FlushInput() {
  std::uint8_t buffer[kFlushChunk + 1];
  std::size_t waiting = 0;
  while (device->IsOpen() && device->BytesWaiting(waiting) && waiting > 0) {
    std::uint32_t count = 0;
    // A queue that reports bytes but yields none would otherwise spin here forever.
    if (!ReadBytes(buffer, static_cast<std::uint32_t>(std::min(waiting, kFlushChunk)), count)) return;
  }
}

void CProgrammerPort::SetLogWindow(ITrafficLog* window) { logWindow = window; }

void CProgrammerPort::SetOwnerWindow(IMessageSink* window) { ownerWindow = window; }

int CProgrammerPort::ShowError(unsigned style, const char* format, ...) {
  (void)style;  // every caller passes none
  if (!showErrors || !ownerWindow) return 0;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return static_cast<int>(ownerWindow->ShowMessage(text, "Error", MessageIcon::Error, MessageButtons::Ok));
}

void CProgrammerPort::PostLogText(std::string_view text) {
  if (logWindow) logWindow->Post(text);
}

}  // namespace vorel
