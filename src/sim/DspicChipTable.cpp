#include "sim/DspicChipTable.h"

#include <algorithm>

namespace zentrix {
namespace {

// FOSC, FWDT, FBORPOR, FBS, FSS, FGS, FICD. The general-purpose chips have
// FCKSM, FOS2:0 and FPR4:0 in FOSC; the motor-control chips dsPIC30F2010,
// 4011 and 4012 FOS1:0 and FPR3:0.
constexpr std::array<std::uint16_t, kDspicConfigRegisters> kGeneralBits = {
    0xC71F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
constexpr std::array<std::uint16_t, kDspicConfigRegisters> kMotorBits = {
    0xC30F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};

// name, pins, program words, data EEPROM bytes, device ID, configuration bits. FGS reads back as
// written on every chip: 0x5 after a code-protected write (DS70102, Appendix A).
constexpr DspicChipRow kRows[] = {
    {"dsPIC30F2010", 28, 4096, 1024, 0x0040, kMotorBits},
    {"dsPIC30F2011", 18, 4096, 0, 0x0240, kGeneralBits},
    {"dsPIC30F2012", 28, 4096, 0, 0x0241, kGeneralBits},
    {"dsPIC30F3010", 28, 8192, 1024, 0x01C0, kGeneralBits},
    {"dsPIC30F3011", 40, 8192, 1024, 0x01C1, kGeneralBits},
    {"dsPIC30F3012", 18, 8192, 1024, 0x00C1, kGeneralBits},
    {"dsPIC30F3013", 28, 8192, 1024, 0x00C3, kGeneralBits},
    {"dsPIC30F3014", 40, 8192, 1024, 0x0160, kGeneralBits},
    {"dsPIC30F4011", 40, 16384, 1024, 0x0101, kMotorBits},
    {"dsPIC30F4012", 28, 16384, 1024, 0x0100, kMotorBits},
    {"dsPIC30F4013", 40, 16384, 1024, 0x0141, kGeneralBits},
};

}  // namespace

std::span<const DspicChipRow> DspicChipRows() { return kRows; }

const DspicChipRow* FindDspicChipRow(std::string_view name) {
  const auto* row = std::find_if(std::begin(kRows), std::end(kRows),
                                 [&](const DspicChipRow& r) { return r.name == name; });
  return row == std::end(kRows) ? nullptr : row;
}

}  // namespace zentrix
