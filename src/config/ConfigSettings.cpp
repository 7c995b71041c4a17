#include "config/ConfigSettings.h"

#include <vector>

namespace vorel {

// Generated from gputils at build time (cmake/GenerateGputilsData.py).
extern const ChipSettings kGeneratedChipSettings[];
extern const std::size_t kGeneratedChipCount;
// Ours, from the data sheets (DsPic30Settings.cpp).
extern const ChipSettings kDsPic30ChipSettings[];
extern const std::size_t kDsPic30ChipCount;

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

std::span<const ChipSettings> AllChipSettings() {
  static const std::vector<ChipSettings> all = [] {
    std::vector<ChipSettings> chips(kGeneratedChipSettings, kGeneratedChipSettings + kGeneratedChipCount);
    chips.insert(chips.end(), kDsPic30ChipSettings, kDsPic30ChipSettings + kDsPic30ChipCount);
    return chips;
  }();
  return all;
}

const ChipSettings* FindChipSettings(std::string_view device) {
  for (const ChipSettings& chip : AllChipSettings())
    if (SameName(chip.device, device)) return &chip;
  return nullptr;
}

}  // namespace vorel
