#include "sim/InProcessSerialDevice.h"

namespace zentrix {

InProcessSerialDevice::InProcessSerialDevice(Programmer& programmer) : programmer(programmer) {}

bool InProcessSerialDevice::Open(const std::string&) {
  if (open) return false;
  open = true;
  programmer.DiscardOutput();
  return true;
}

bool InProcessSerialDevice::IsOpen() const { return open; }
bool InProcessSerialDevice::Configure(const vorel::SerialMode&) { return open; }

void InProcessSerialDevice::Purge() {
  if (open) programmer.DiscardOutput();
}

bool InProcessSerialDevice::WriteByte(std::uint8_t byte) {
  if (!open || programmer.HungUp()) return false;
  programmer.Receive(byte);
  return !programmer.HungUp();
}

int InProcessSerialDevice::Read(std::uint8_t* buffer, std::size_t n) {
  if (!open || programmer.HungUp()) return -1;
  std::size_t count = 0;
  while (count < n && programmer.Transmit(buffer[count])) ++count;
  return static_cast<int>(count);
}

bool InProcessSerialDevice::BytesWaiting(std::size_t& count) {
  if (!open || programmer.HungUp()) return false;
  count = programmer.Pending();
  return true;
}

void InProcessSerialDevice::Close() { open = false; }

InProcessSleeper::InProcessSleeper(Programmer& programmer) : programmer(programmer) {}

std::chrono::steady_clock::time_point InProcessSleeper::Now() {
  return std::chrono::steady_clock::time_point(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::nanoseconds(programmer.ElapsedNanoseconds())));
}

void InProcessSleeper::Sleep(std::chrono::milliseconds duration) {
  if (duration.count() > 0)
    programmer.Elapse(static_cast<std::uint64_t>(std::chrono::nanoseconds(duration).count()));
}

}  // namespace zentrix
