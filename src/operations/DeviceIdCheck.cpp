#include "operations/DeviceIdCheck.h"

#include "device/DeviceCatalogue.h"

namespace vorel {

DeviceIdCheck CheckDeviceId(CTargetDevice& device) {
  const MemoryLayout& layout = device.Layout();
  DeviceIdCheck check;
  check.layout = &layout;
  if (layout.deviceId == 0) return check;
  std::uint16_t word = 0;
  if (!device.ReadDeviceId(word)) {
    check.verdict = DeviceIdVerdict::Unreadable;
    return check;
  }
  // A 14-bit word holds 14 bits; the two above them read as anything.
  if (layout.family == Family::Pic16) word &= 0x3FFF;
  check.silicon = {static_cast<std::uint16_t>(word & ~layout.revisionMask),
                   static_cast<std::uint16_t>(word & layout.revisionMask)};
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& entry = kDeviceCatalogue[static_cast<std::size_t>(index)];
    if (entry.family == layout.family && OwnsDeviceId(entry, word)) check.owners.push_back(index);
  }
  // Any revision of the chip is the chip.
  const bool matches = (word & ~layout.revisionMask) == layout.deviceId;
  check.verdict = matches ? DeviceIdVerdict::Matches : DeviceIdVerdict::OtherChip;
  return check;
}

}  // namespace vorel
