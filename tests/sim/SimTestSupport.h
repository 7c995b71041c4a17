#pragma once
// Helpers shared by the simulator's tests.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sim/Chip.h"
#include "sim/Programmer.h"

namespace zentrix::test {

using Bytes = std::vector<std::uint8_t>;

// Feeds the host bytes, then collects everything the programmer has to send.
inline Bytes Exchange(Programmer& programmer, const Bytes& host) {
  for (std::uint8_t b : host) programmer.Receive(b);
  Bytes out;
  std::uint8_t b;
  while (programmer.Transmit(b)) out.push_back(b);
  return out;
}

inline std::unique_ptr<Programmer> MakeProgrammer(std::string_view chip, FirmwareOptions options = {}) {
  return std::make_unique<Programmer>(CreateChip(chip), std::move(options));
}

// Drives a chip's ICSP pins directly, in programming mode. Every command is followed by time
// enough for any programming or erase cycle to complete.
class IcspDriver {
 public:
  static constexpr std::uint64_t kSettleNanoseconds = 100'000'000;

  explicit IcspDriver(std::string_view name) : chip(CreateChip(name)) { chip->EnterProgramMode(false); }
  void Command(std::uint8_t code) {
    chip->IcspCommand(code);
    chip->Elapse(kSettleNanoseconds);
  }
  void Load(std::uint8_t code, std::uint16_t word) { chip->IcspLoad(code, word); }
  std::uint16_t Read(std::uint8_t code) { return chip->IcspRead(code); }
  void Increment(int count = 1) {
    while (count-- > 0) Command(0x06);
  }
  // Loads a word and runs one cycle: begin, then end unless none.
  void Program(std::uint16_t word, std::uint8_t begin, int end = -1, std::uint8_t load = 0x02) {
    Load(load, word);
    Command(begin);
    if (end >= 0) Command(static_cast<std::uint8_t>(end));
  }
  void Restart() {
    chip->ExitProgramMode();
    chip->EnterProgramMode(false);
  }
  std::unique_ptr<Chip> chip;
};

}  // namespace zentrix::test
