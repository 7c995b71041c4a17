// Run by the build: every catalogue chip has a settings table, and every setting lies inside the
// bits the chip's device class holds in that configuration word (12/14-bit: the catalogue's
// configuration word bits; PIC18F and dsPIC30F: the class's configuration masks). A setting
// outside them could be shown and written but never read back, so the build stops.

#include <cstdio>
#include <memory>
#include <string>

#include "config/ConfigSettings.h"
#include "config/ConfigValues.h"
#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "families/DsPic30Devices.h"
#include "families/Pic18Devices.h"

namespace {

using namespace vorel;

// The bits the chip holds in configuration element `element`; 0 where the class writes none.
std::uint32_t HeldBits(const DeviceEntry& entry, const CTargetDevice& device, std::size_t element) {
  switch (entry.family) {
    case Family::Pic16: {
      // The configuration word: 0xFFF (12-bit) or 0x2007, and 0x2008 where the chip has a second one.
      const ConfigWordBits* word = ConfigWordAt(entry, static_cast<std::uint32_t>(element));
      return word ? word->held : 0;
    }
    case Family::Pic18:
      if (const auto* pic18 = dynamic_cast<const CPic18Device*>(&device)) return pic18->ConfigMasks().at(element);
      return 0;
    case Family::DsPic30:
      if (const auto* dspic = dynamic_cast<const CDsPic30F*>(&device)) return dspic->ConfigMasks().at(element);
      return 0;
  }
  return 0;
}

int CheckChip(int index) {
  const DeviceEntry& entry = kDeviceCatalogue[static_cast<std::size_t>(index)];
  const std::string name(entry.name);
  const ChipSettings* chip = FindChipSettings(entry.name);
  if (!chip || chip->settings.empty()) {
    std::fprintf(stderr, "%s: no configuration settings\n", name.c_str());
    return 1;
  }
  const std::unique_ptr<CTargetDevice> device = CreateDevice(index, nullptr, nullptr, nullptr);
  if (!device) {
    std::fprintf(stderr, "%s: no device class\n", name.c_str());
    return 1;
  }
  int faults = 0;
  for (const ConfigSetting& setting : chip->settings) {
    const std::string label = name + " " + std::string(setting.name);
    std::size_t element = 0;
    if (!ConfigElementIndex(device->Layout(), setting.address, element)) {
      std::fprintf(stderr, "%s: address 0x%X is outside the configuration area\n", label.c_str(), setting.address);
      ++faults;
      continue;
    }
    const std::uint32_t held = HeldBits(entry, *device, element);
    if (setting.mask & ~held) {
      std::fprintf(stderr, "%s: bits 0x%X at 0x%X are outside the held bits 0x%X\n", label.c_str(), setting.mask,
                   setting.address, held);
      ++faults;
    }
    for (const ConfigOption& option : setting.options) {
      if (option.bits & ~setting.mask) {
        std::fprintf(stderr, "%s = %s: bits 0x%X outside the setting\n", label.c_str(),
                     std::string(option.name).c_str(), option.bits);
        ++faults;
      }
    }
    for (const ConfigSetting& other : chip->settings) {
      if (&other != &setting && other.address == setting.address && (other.mask & setting.mask) && &other < &setting) {
        std::fprintf(stderr, "%s: shares bits with %s\n", label.c_str(), std::string(other.name).c_str());
        ++faults;
      }
    }
  }
  return faults;
}

}  // namespace

int main() {
  int faults = 0;
  for (int index = 0; index < kDeviceCount; ++index) faults += CheckChip(index);
  if (faults) std::fprintf(stderr, "config-settings-check: %d fault(s) in the configuration settings\n", faults);
  return faults ? 1 : 0;
}
