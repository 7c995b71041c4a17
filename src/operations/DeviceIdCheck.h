#pragma once
// Whether the chip in the socket is the selected device, from the device ID it reports:
// the word at 0x2006 (14-bit), DEVID2:DEVID1 (PIC18F), DEVID (dsPIC30F). A chip of another
// type would be programmed with the wrong algorithm and memory map.

#include <cstdint>
#include <vector>

#include "device/TargetDevice.h"

namespace vorel {

// The chip's ID and silicon revision in an ID word as read, by the selected device's revision bits.
struct SiliconId {
  std::uint16_t id = 0;
  std::uint16_t revision = 0;
};

enum class DeviceIdVerdict {
  NoId,        // the selected device has no ID (12-bit chips, PIC16F84): nothing was read
  Matches,     // any revision of the selected device
  OtherChip,   // another ID: see owners
  Unreadable,  // the read failed
};

struct DeviceIdCheck {
  DeviceIdVerdict verdict = DeviceIdVerdict::NoId;
  const MemoryLayout* layout = nullptr;  // the selected device's
  SiliconId silicon;                     // what the chip reported (Matches, OtherChip)
  std::vector<int> owners;               // catalogue devices of the family that own the ID read
};

// Reads the chip's device ID through the device's own entry point and judges it.
DeviceIdCheck CheckDeviceId(CTargetDevice& device);

}  // namespace vorel
