// libFuzzer target: the simulator's state-file loader and writer, as vorel-cli --sim=FILE and
// zentrix-sim --state use them, against any file. The first input byte chooses the chip (bits
// 7-1, of kChips) and whether bus parts are attached (bit 0); the rest is the file's text. Loading never crashes or
// recurses, and what a save writes over that text is valid JSON that loads back into a fresh
// chip, keeping every key of another program text for text.

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/ChipState.h"
#include "sim/I2cEeprom.h"
#include "sim/SpiEeprom.h"
#include "sim/StateFiles.h"

namespace {

// One chip of each kind of state ("extra" differs by family), the smallest of each: a save
// writes every word, and small images keep the runs fast.
constexpr const char* kChips[] = {"PIC12F508", "PIC16F84A", "PIC16F628A", "PIC18F1220", "dsPIC30F2010"};

// The members the chip does not own, as text.
std::vector<std::string> Others(const std::string& text, bool withBus) {
  std::vector<zentrix::StateMember> members;
  bool notObject = false;
  std::vector<std::string> others;
  if (!zentrix::SplitStateText(text, members, notObject)) return others;
  for (const zentrix::StateMember& member : members) {
    const std::string& key = member.key;
    if (key == "device" || key == "program" || key == "config" || key == "data" || key == "extra") continue;
    if (withBus && key == "bus") continue;
    others.push_back(member.keyText + ":" + member.text);
  }
  return others;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string name = kChips[(data[0] >> 1) % std::size(kChips)];
  const bool withBus = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  zentrix::I2cEeprom i2c;
  zentrix::SpiEeprom spi;
  auto chip = zentrix::CreateChip(name);
  std::string error;
  const bool loaded = zentrix::LoadStateText(*chip, text, error, withBus ? &i2c : nullptr, withBus ? &spi : nullptr);
  if (!loaded && error.empty()) std::abort();  // a refusal always says why
  if (error.size() > 1000) std::abort();       // and quotes little of the file

  // A save over the text: a fresh chip's state, the others' keys kept.
  auto fresh = zentrix::CreateChip(name);
  const std::string saved = zentrix::StateFileText(*fresh, text, withBus ? &i2c : nullptr, withBus ? &spi : nullptr);
  if (!nlohmann::json::accept(saved)) std::abort();
  auto again = zentrix::CreateChip(name);
  if (!zentrix::LoadStateText(*again, saved, error)) std::abort();
  if (Others(saved, withBus) != Others(text, withBus)) std::abort();
  return 0;
}
