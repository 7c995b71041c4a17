// Command framing and the programmer's control commands (0x00-0x0C).

#include "link/ProgrammerPort.h"

namespace vorel {

namespace {

// The commands that switch the target off: still sent after a stop request or a failure.
bool IsPowerDown(std::uint8_t command) { return command == 0x04 || command == 0x06 || command == 0x0C; }

}  // namespace

bool CProgrammerPort::ReadAck() {
  std::uint8_t byte = 0;
  if (!ReadByte(byte)) return false;
  return byte == kAck || Fail(LinkFailure::WrongAnswer);
}

bool CProgrammerPort::Command(std::uint8_t command) {
  if (guarded && !ReadyForCommand(command)) return false;
  return WriteByte(command) && ReadAck();
}

bool CProgrammerPort::ReadyForCommand(std::uint8_t command) {
  if (IsPowerDown(command)) {
    // Every operation ends by switching the target off, failed or not. After a wrong answer the
    // programmer may still be inside a command that would take this byte as data: wait until it
    // has given the command up. Otherwise a late answer is only cleared away.
    if (failure == LinkFailure::WrongAnswer || failure == LinkFailure::UnexpectedInput) WaitUntilQuiet();
    else DrainStaleInput();
    return true;
  }
  if (stopFlag && stopFlag->load()) return Fail(LinkFailure::Stopped);
  std::size_t waiting = 0;
  if (device->BytesWaiting(waiting) && waiting > 0) {
    Discard("\nUnexpected: ", waiting);
    return Fail(LinkFailure::UnexpectedInput);
  }
  return true;
}

bool CProgrammerPort::WriteAll(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes)
    if (!WriteByte(byte)) return false;
  return true;
}

bool CProgrammerPort::ReadReply(std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!ReadByte(bytes[i])) return false;
  return true;
}

bool CProgrammerPort::Ping() { return Command(0x00); }

bool CProgrammerPort::Wait(std::uint8_t units) { return Command(0x01) && WriteByte(units) && ReadAck(); }

bool CProgrammerPort::GetFirmwareVersion(std::uint8_t version[4]) { return Command(0x02) && ReadReply(version, 4); }

bool CProgrammerPort::PowerOnVddFirst() { return Command(0x03); }
bool CProgrammerPort::PowerOffVppFirst() { return Command(0x04); }
bool CProgrammerPort::PowerOnVppFirst() { return Command(0x05); }
bool CProgrammerPort::PowerOffVddFirst() { return Command(0x06); }
bool CProgrammerPort::EnterEnhancedIcsp() { return Command(0x07); }
bool CProgrammerPort::ExitEnhancedIcsp() { return Command(0x08); }

bool CProgrammerPort::SetOption(std::uint8_t option) { return Command(0x0A) && WriteByte(option) && ReadAck(); }

bool CProgrammerPort::SetVddOn() { return Command(0x0B); }
bool CProgrammerPort::SetVddOff() { return Command(0x0C); }

}  // namespace vorel
