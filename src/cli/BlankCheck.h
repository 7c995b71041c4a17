#pragma once
// blank-check: whether the chip's areas hold only the erased value. Calibration words
// and the device ID do not count, just as the compares leave them out.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"

namespace vorel {

// An area that is not blank.
struct NotBlank {
  std::string area;          // its name in the chosen language
  std::uint32_t firstAddress = 0;  // as the compares report addresses
  std::uint32_t count = 0;   // words (bytes in data memory) that are not erased
  bool bytes = false;
};

// Reads the areas of `areas` and lists those that are not blank, in the order program,
// configuration, data. False with the reason when an operation failed.
bool CheckBlank(CTargetDevice& device, const DeviceEntry& entry, const AreaSet& areas, std::vector<NotBlank>& found,
                std::string& error);

// "Program memory: not blank from 0000H, 12 words not erased".
std::string NotBlankText(const NotBlank& area);

}  // namespace vorel
