// libFuzzer target: the simulated firmware's command parser against any host. The first
// input byte chooses the chip (any the simulator has), the second the options (timing on a
// manual clock, a fault); the rest is the host's byte stream. After a 0xFF the next input
// byte moves the clock and the answers are drained, so that idle time-outs, paced output and
// the chips' self-timed cycles are reached. No crash, no hang, and no host byte causes more
// answer than a command can produce.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sim/Clock.h"
#include "sim/I2cEeprom.h"
#include "sim/Programmer.h"
#include "sim/SpiEeprom.h"

namespace {

const std::vector<std::string>& Names() {
  static const std::vector<std::string>* names = new std::vector<std::string>(zentrix::ChipNames());
  return *names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string& name = Names()[data[0] % Names().size()];
  const unsigned control = data[1];
  zentrix::ManualClock clock;
  zentrix::FirmwareOptions options;
  options.timing = control & 1;
  if (control & 2) options.clock = &clock;  // idle time-outs of unfinished commands
  if (options.timing) options.clock = &clock;
  switch ((control >> 2) & 3) {
    case 1: options.faults.nakAcknowledge = 1 + (control >> 4); break;
    case 2: options.faults.silenceAfterHostByte = 1 + (control >> 4); break;
    case 3: options.faults.stuckCells.push_back({control >> 4, 0x0101}); break;
    default: break;
  }
  zentrix::Programmer programmer(zentrix::CreateChip(name), options);
  programmer.AttachI2c(std::make_unique<zentrix::I2cEeprom>());
  programmer.AttachSpi(std::make_unique<zentrix::SpiEeprom>());

  // The longest answer one host byte can cause: a 255-word read, two bytes a word.
  constexpr std::size_t kAnswerLimit = 2 * 255 + 16;
  for (std::size_t i = 2; i < size; ++i) {
    const std::size_t before = programmer.Pending();
    programmer.Receive(data[i]);
    if (programmer.Pending() > before + kAnswerLimit) std::abort();
    // The byte after a 0xFF is a pause of that many tenths of a second, then a drain.
    if (data[i] == 0xFF && i + 1 < size) {
      clock.Advance(static_cast<std::uint64_t>(data[++i]) * 100'000'000);
      std::uint8_t answer;
      while (programmer.Transmit(answer)) {
      }
    }
  }
  return 0;
}
