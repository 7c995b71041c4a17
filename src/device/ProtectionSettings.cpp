#include "device/ProtectionSettings.h"

#include <string_view>

namespace vorel {

// Generated from gputils' headers (ProtectionSettings.cmake): the PIC12F, PIC16F and PIC18F chips.
extern const ProtectionSetting kHeaderProtectionSettings[];
extern const std::size_t kHeaderProtectionSettingCount;

namespace {

// dsPIC30F (gputils has no headers for it): GCP, bit 1 of FGS at 0xF8000A, general segment
// code protection, as the dsPIC30F programming specification gives it.
constexpr ProtectionSetting kDsPicGeneralCodeProtect{"dsPIC30F", "GCP", 0xF8000A, 0x0002, 0x0002, false};

bool IsOn(const MemoryImage& image, const ProtectionSetting& setting) {
  std::uint32_t index = 0;
  if (!ConfigElementIndex(*image.Layout(), setting.address, index) || index >= image.Layout()->configWords) return false;
  return (image.ConfigAt(index) & setting.mask) != setting.off;
}

}  // namespace

std::vector<const ProtectionSetting*> ProtectionOn(const MemoryImage& image) {
  const MemoryLayout& layout = *image.Layout();
  std::vector<const ProtectionSetting*> on;
  if (layout.family == Family::DsPic30) {
    if (IsOn(image, kDsPicGeneralCodeProtect)) on.push_back(&kDsPicGeneralCodeProtect);
    return on;
  }
  for (std::size_t i = 0; i < kHeaderProtectionSettingCount; ++i) {
    const ProtectionSetting& setting = kHeaderProtectionSettings[i];
    if (std::string_view(setting.device) == layout.name && IsOn(image, setting)) on.push_back(&setting);
  }
  return on;
}

}  // namespace vorel
