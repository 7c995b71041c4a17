#pragma once
// The seam between CProgrammerPort and the operating system's serial port.
// Implementations: PosixSerialDevice (ttys and pseudo-terminals), the in-process
// simulator adapter, and the scripted devices of the tests.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel {

// Line settings as the key=value mode text gives them ("baud=38400 parity=N data=8 stop=1").
struct SerialMode {
  int baud = 38400;
  char parity = 'N';   // N, E, O, M or S
  int dataBits = 8;    // 5 to 8
  int stopTenths = 10; // 10, 15 or 20 (1, 1.5, 2 stop bits)
};

// The baud rates a mode text may name; every serial device supports them all.
inline constexpr int kSerialBaudRates[] = {110, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400};

// Applies the mode text on top of `mode`: space-separated key=value pairs with the keys
// baud, parity (N, E, O, M, S), data (5 to 8) and stop (1, 1.5, 2), in any letter case.
// False for an unknown key or value; `mode` is then unchanged.
bool ParseSerialMode(std::string_view text, SerialMode& mode);

// Why an Open failed, for a front end to say in its own words.
enum class PortProblem {
  Unknown,       // nothing more is known
  Missing,       // nothing at the path
  NoDevice,      // a device node without the hardware behind it
  NotATerminal,  // something that is no serial port
  InUse,         // another program holds it (holderPid and holderName when its lock is known)
  LeftExclusive, // its exclusive flag is set and no program holds its lock: one that was killed left it
  NotPermitted,  // the user may not read and write it (group: who may)
  StaleLink,     // the simulator that made the COMn link is no longer running
};

struct PortOpenProblem {
  PortProblem problem = PortProblem::Unknown;
  std::string path{};
  std::string holderPid{};
  std::string holderName{};
  std::string group{};
};

class ISerialDevice {
 public:
  virtual ~ISerialDevice() = default;

  // Opens the device exclusively; a second open of the same port fails.
  virtual bool Open(const std::string& path) = 0;
  // Why the last Open failed, as a sentence for the user (the port is in use, and by whom;
  // permission is missing, and how to get it); empty when there is nothing to add.
  virtual std::string OpenFailure() const { return {}; }
  // The same as data; the path is left to the caller.
  virtual PortOpenProblem OpenProblem() const { return {}; }
  virtual bool IsOpen() const = 0;
  // Raw mode with the given line settings. False if the device refuses them.
  virtual bool Configure(const SerialMode& mode) = 0;
  // Discards pending input and pending output.
  virtual void Purge() = 0;
  // Writes exactly one byte within the write time-out.
  virtual bool WriteByte(std::uint8_t byte) = 0;
  // One read of up to n bytes within the read time-out: the count read,
  // 0 on time-out, -1 on failure (end of file, I/O error, hang-up).
  virtual int Read(std::uint8_t* buffer, std::size_t n) = 0;
  // Bytes waiting in the input queue; false if the query fails.
  virtual bool BytesWaiting(std::size_t& count) = 0;
  // Also gives the port back as it was found: its terminal settings and exclusive flag.
  virtual void Close() = 0;

  // When the target on this port was last switched off, in nanoseconds of the steady clock,
  // kept beside the port's lock for the next program that opens the port. False where it is
  // kept nowhere: the caller then waits out whatever the chip needs unpowered itself.
  virtual bool KeepPowerDownStamp(std::int64_t nanoseconds) {
    (void)nanoseconds;
    return false;
  }
  // The stamp kept on this port, by this program or an earlier one.
  virtual std::optional<std::int64_t> PowerDownStamp() const { return std::nullopt; }
};

}  // namespace vorel
