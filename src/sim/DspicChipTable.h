#pragma once
// The dsPIC30F chips: one row per chip, with the bits each configuration
// register implements.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zentrix {

inline constexpr std::size_t kDspicConfigRegisters = 7;  // FOSC, FWDT, FBORPOR, FBS, FSS, FGS, FICD

struct DspicChipRow {
  std::string_view name;
  std::uint8_t pins;
  std::uint16_t programWords;
  std::uint16_t dataSize;  // data EEPROM bytes, ending at 0x7FFFFF
  std::uint16_t deviceId;  // DEVID at 0xFF0000 (the revision is DEVREV, 0xFF0002)
  std::array<std::uint16_t, kDspicConfigRegisters> configBits;  // implemented (and reserved) bits; the rest read 0
};

// Option byte the programmer must drive for this chip's programming voltage:
// 0x0F for the 28-pin chips, 0x07 for the others.
constexpr std::uint8_t DspicRequiredOption(const DspicChipRow& row) { return row.pins == 28 ? 0x0F : 0x07; }

std::span<const DspicChipRow> DspicChipRows();
const DspicChipRow* FindDspicChipRow(std::string_view name);

}  // namespace zentrix
