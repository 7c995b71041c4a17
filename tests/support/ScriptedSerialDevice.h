#pragma once
// A serial device that plays a programmer from a script of exchanges, for byte-exact
// protocol tests. A script is text: "H" starts bytes the host must send, "P" bytes the
// programmer answers, e.g. "H 12 P A5 H 02 FF 3F P A5". The programmer's bytes become
// readable only after every host byte before them has been written; past the end of the
// script the programmer is silent (reads time out at once).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/SerialDevice.h"

namespace vorel::test {

class ScriptedSerialDevice : public ISerialDevice {
 public:
  explicit ScriptedSerialDevice(std::string_view script = {});
  // Appends exchanges to the script.
  void Add(std::string_view script);

  bool Open(const std::string& path) override;
  bool IsOpen() const override { return open; }
  bool Configure(const SerialMode& mode) override;
  void Purge() override { ++purges; }
  bool WriteByte(std::uint8_t byte) override;
  int Read(std::uint8_t* buffer, std::size_t n) override;
  bool BytesWaiting(std::size_t& count) override;
  void Close() override { open = false; }
  bool KeepPowerDownStamp(std::int64_t nanoseconds) override {
    if (keepsPowerDown) powerDownStamp = nanoseconds;
    return keepsPowerDown;
  }
  std::optional<std::int64_t> PowerDownStamp() const override { return powerDownStamp; }

  // Every byte the host wrote, in order, and the host bytes the script expected.
  std::vector<std::uint8_t> written;
  std::vector<std::uint8_t> ExpectedHostBytes() const;
  // True when every step of the script has been played and nothing unexpected was written.
  bool Done() const;

  std::vector<std::string> openedPaths;  // every Open, including the refused ones
  std::vector<SerialMode> modes;
  std::vector<std::size_t> readRequests;  // n of every Read call
  int purges = 0;
  bool failOpen = false;
  std::vector<std::string> absentPaths;  // Open refuses these
  // The write with this index (0 = the first) and every later one fails, as on a vanished port.
  std::size_t failWritesFrom = SIZE_MAX;
  // Whether it keeps a power-down stamp, as a port beside a lock does; none by default.
  bool keepsPowerDown = false;
  std::optional<std::int64_t> powerDownStamp;

 private:
  struct Step {
    bool host;
    std::uint8_t byte;
  };
  std::vector<Step> steps;
  std::size_t next = 0;  // the step to play next
  bool diverged = false;
  bool open = false;
  std::size_t writeCount = 0;
};

// "10 06 A5" -> bytes.
std::vector<std::uint8_t> Bytes(std::string_view hex);
// Bytes -> "10 06 A5", for readable test failures.
std::string Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace vorel::test
