#pragma once
// The serial device on POSIX systems: real ttys and pseudo-terminals.

#include <termios.h>

#include <chrono>

#include "link/SerialDevice.h"

namespace vorel {

class PosixSerialDevice : public ISerialDevice {
 public:
  // Total time-out of every single read and write call.
  explicit PosixSerialDevice(std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
  ~PosixSerialDevice() override;
  PosixSerialDevice(const PosixSerialDevice&) = delete;
  PosixSerialDevice& operator=(const PosixSerialDevice&) = delete;

  // Fails for a path that is not a terminal and for a port another program holds.
  bool Open(const std::string& path) override;
  std::string OpenFailure() const override { return openFailure; }
  PortOpenProblem OpenProblem() const override { return openProblem; }
  bool IsOpen() const override { return fd >= 0; }
  bool Configure(const SerialMode& mode) override;
  void Purge() override;
  bool WriteByte(std::uint8_t byte) override;
  int Read(std::uint8_t* buffer, std::size_t n) override;
  bool BytesWaiting(std::size_t& count) override;
  void Close() override;
  // In the ports folder (PowerDownStampPath); only while the port is open, so only its
  // lock holder reads and writes it.
  bool KeepPowerDownStamp(std::int64_t nanoseconds) override;
  std::optional<std::int64_t> PowerDownStamp() const override;

 private:
  enum class WaitResult { Ready, TimedOut, HungUp };
  WaitResult WaitFor(short events, std::chrono::steady_clock::time_point deadline) const;

  std::chrono::milliseconds timeout;
  int fd = -1;
  termios found{};  // the terminal's settings at open, put back at close
  std::string openFailure;
  PortOpenProblem openProblem;
  std::string stampPath;  // the power-down stamp of the open port
};

// Who holds a port: "process 1234 (vorel-cli)" for the flock on `path` (from /proc/locks);
// empty when no lock is known.
std::string PortHolder(const std::string& path);
// The same as its process number and name; false when no lock is known.
bool FindPortHolder(const std::string& path, std::string& pid, std::string& name);

}  // namespace vorel
