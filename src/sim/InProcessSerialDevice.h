#pragma once
// The host's serial seam wired straight to a simulated programmer, for the
// host's tests, the CLI's --sim and the window's demo. The firmware is
// synchronous, so a read never waits: what the programmer has queued is all
// that will come. The host's pauses need no wall clock either.

#include "device/OperationSeams.h"
#include "link/SerialDevice.h"
#include "sim/Programmer.h"

namespace zentrix {

class InProcessSerialDevice : public vorel::ISerialDevice {
 public:
  explicit InProcessSerialDevice(Programmer& programmer);

  bool Open(const std::string& path) override;  // any path
  bool IsOpen() const override;
  bool Configure(const vorel::SerialMode& mode) override;
  void Purge() override;
  bool WriteByte(std::uint8_t byte) override;          // false after a hang-up
  int Read(std::uint8_t* buffer, std::size_t n) override;  // queued bytes, 0 if none, -1 after a hang-up
  bool BytesWaiting(std::size_t& count) override;
  void Close() override;
  // No other program reaches this chip, and its power-down is kept by the port object.
  bool KeepPowerDownStamp(std::int64_t) override { return true; }

 private:
  Programmer& programmer;
  bool open = false;
};

// The host's pauses (the PIC18F power-down and erase pauses) against the in-process
// simulator: the simulated chip's clock moves on by the pause, the thread does not sleep;
// Now is that clock.
class InProcessSleeper : public vorel::ISleeper {
 public:
  explicit InProcessSleeper(Programmer& programmer);
  void Sleep(std::chrono::milliseconds duration) override;
  std::chrono::steady_clock::time_point Now() override;

 private:
  Programmer& programmer;
};

}  // namespace zentrix
