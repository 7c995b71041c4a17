#pragma once
// The configuration settings that stop a chip's memory from being read from outside: code
// protection (program memory then reads as zeros) and data protection (the data EEPROM
// does). Only an erase takes them off again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/MemoryImage.h"

namespace vorel {

struct ProtectionSetting {
  const char* device;
  const char* name;       // CP, CPD, CPB, CP0 ... as the chip's documents name it
  std::uint32_t address;  // of its configuration word or byte
  std::uint32_t mask;     // the setting's bits
  std::uint32_t off;      // their value while protection is off
  bool data;              // the data EEPROM; else program memory
};

// The settings that the configuration of `image` turns on, in the order of the chip's documents.
std::vector<const ProtectionSetting*> ProtectionOn(const MemoryImage& image);

}  // namespace vorel
