#include "sim/Pic18ChipTable.h"

#include <algorithm>
#include <gputils/ConfigDefaults.h>

namespace zentrix {
namespace {

using enum Pic18WriteScheme;
using enum Pic18EraseScheme;
using enum Pic18Command1110;

// Implemented configuration bits, 0x300000 to 0x30000D (the bits gputils' headers define for
// each chip; the others read 0). The 16 KB parts have code blocks 0-1 only, the CAN parts
// (PIC18FXX8) no CCP2MX, the PIC18F2431 only MCLRE in CONFIG3H, and of the PIC18F2550/4550
// only the 44-pin PIC18F4550 has ICPRT; both have four code blocks.
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k242Bits = {
    0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k248Bits = {
    0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k252Bits = {
    0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k258Bits = {
    0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k2431Bits = {
    0x00, 0xCF, 0x0F, 0x3F, 0x3C, 0x80, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k1220Bits = {
    0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x80, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k2220Bits = {
    0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k2320Bits = {
    0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k2550Bits = {
    0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr std::array<std::uint8_t, kPic18ConfigBytes> k4550Bits = {
    0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};

// The chips of DS39622 other than the PIC18F2550/4550: the bits gputils lists for each byte, those
// of the chips' configuration registers.
constexpr std::array<std::uint8_t, kPic18ConfigBytes> GputilsBits(std::string_view name) {
  std::array<std::uint8_t, kPic18ConfigBytes> bits{};
  for (const gputils::ConfigWord& word : gputils::FindChipConfig(name)) {
    if (word.address >= 0x300000 && word.address - 0x300000 < bits.size())
      bits[word.address - 0x300000] = static_cast<std::uint8_t>(word.mask);
  }
  return bits;
}

// P9 1 ms for a program write in every document here; open tools' tables give 5 ms for a
// configuration byte and 5 ms for a data EEPROM byte, and 15 ms for the bulk erase that the
// documents give as P11: 10 ms (DS39576, DS39592), 5 ms (DS30500, DS39622).
constexpr Pic18CycleTimes kDs39576Times{.program = 1000, .config = 5000, .erase = 15000, .dataWrite = 5000};
constexpr Pic18CycleTimes kDs39592Times{.program = 1000, .config = 5000, .erase = 15000, .dataWrite = 5000};
constexpr Pic18CycleTimes kDs30500Times{.program = 1000, .config = 5000, .erase = 15000, .dataWrite = 5000};
constexpr Pic18CycleTimes kDs39622Times{.program = 1000, .config = 5000, .erase = 15000, .dataWrite = 5000};

// name, pins, program words, device ID, write scheme, erase scheme, command 1110,
// configuration bits, boot block bytes, block bytes, alternate data write,
// config write needs the PC outside protected code, internal oscillator mask and value
// in CONFIG1H (FOSC3:0 100x on the PIC18F1220/2220/2320/2431 groups and the PIC18F2420/2520/
// 2525/2620 groups, 10xx on the PIC18F2455/2550 groups), cycle times; data EEPROM bytes, row
// bytes and revision bits where they differ from 256, 32 and 5. DS39622 gives the write buffers
// (32 bytes; 64 on the PIC18F2525/2620/4525/4620) and the code blocks: 8 KB up to 32 KB of
// program memory, 16 KB above, after a boot block of 2 KB.
constexpr Pic18ChipRow kRows[] = {
    {"PIC18F242", 28, 8192, 0x0480, Panels, Code3C0004, WritePostDecrement, k242Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F248", 28, 8192, 0x0800, Panels, Code3C0004, WritePostDecrement, k248Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F252", 28, 16384, 0x0400, Panels, Code3C0004, WritePostDecrement, k252Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F258", 28, 16384, 0x0840, Panels, Code3C0004, WritePostDecrement, k258Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F442", 40, 8192, 0x04A0, Panels, Code3C0004, WritePostDecrement, k242Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F448", 40, 8192, 0x0820, Panels, Code3C0004, WritePostDecrement, k248Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F452", 40, 16384, 0x0420, Panels, Code3C0004, WritePostDecrement, k252Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F458", 40, 16384, 0x0860, Panels, Code3C0004, WritePostDecrement, k258Bits,
     0x200, 0x2000, false, true, 0, 0, &kDs39576Times},
    {"PIC18F1220", 18, 2048, 0x07E0, Single, Code3C0004, WritePostIncrementStart, k1220Bits,
     0x200, 0x0800, false, true, 0x0E, 0x08, &kDs39592Times},
    {"PIC18F1320", 18, 4096, 0x07C0, Single, Code3C0004, WritePostIncrementStart, k1220Bits,
     0x200, 0x1000, false, true, 0x0E, 0x08, &kDs39592Times},
    {"PIC18F2220", 28, 2048, 0x0580, Single, Code3C0004, WritePostIncrementStart, k2220Bits,
     0x200, 0x0800, false, true, 0x0E, 0x08, &kDs39592Times},
    {"PIC18F2320", 28, 4096, 0x0500, Single, Code3C0004, WritePostIncrementStart, k2320Bits,
     0x200, 0x0800, false, true, 0x0E, 0x08, &kDs39592Times},
    {"PIC18F2420", 28, 8192, 0x1140, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F2420"),
     0x800, 0x2000, true, false, 0x0E, 0x08, &kDs39622Times, 256, 32, 4},
    {"PIC18F2431", 28, 8192, 0x08C0, Panels, Code3C0004, WritePostDecrement, k2431Bits,
     0x200, 0x1000, false, true, 0x0E, 0x08, &kDs30500Times},
    {"PIC18F2455", 28, 12288, 0x1260, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F2455"),
     0x800, 0x2000, true, false, 0x0C, 0x08, &kDs39622Times},
    {"PIC18F2520", 28, 16384, 0x1100, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F2520"),
     0x800, 0x2000, true, false, 0x0E, 0x08, &kDs39622Times, 256, 32, 4},
    {"PIC18F2525", 28, 24576, 0x0CC0, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F2525"),
     0x800, 0x4000, true, false, 0x0E, 0x08, &kDs39622Times, 1024, 64},
    {"PIC18F2550", 28, 16384, 0x1240, Rows, Mask3C0005_04, WritePostIncrementStart, k2550Bits,
     0x800, 0x2000, true, false, 0x0C, 0x08, &kDs39622Times},
    {"PIC18F2620", 28, 32768, 0x0C80, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F2620"),
     0x800, 0x4000, true, false, 0x0E, 0x08, &kDs39622Times, 1024, 64},
    {"PIC18F4220", 40, 2048, 0x05A0, Single, Code3C0004, WritePostIncrementStart, k2220Bits,
     0x200, 0x0800, false, true, 0x0E, 0x08, &kDs39592Times},
    {"PIC18F4320", 40, 4096, 0x0520, Single, Code3C0004, WritePostIncrementStart, k2320Bits,
     0x200, 0x0800, false, true, 0x0E, 0x08, &kDs39592Times},
    {"PIC18F4420", 40, 8192, 0x10C0, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F4420"),
     0x800, 0x2000, true, false, 0x0E, 0x08, &kDs39622Times, 256, 32, 4},
    {"PIC18F4455", 40, 12288, 0x1220, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F4455"),
     0x800, 0x2000, true, false, 0x0C, 0x08, &kDs39622Times},
    {"PIC18F4520", 40, 16384, 0x1080, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F4520"),
     0x800, 0x2000, true, false, 0x0E, 0x08, &kDs39622Times, 256, 32, 4},
    {"PIC18F4525", 40, 24576, 0x0C40, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F4525"),
     0x800, 0x4000, true, false, 0x0E, 0x08, &kDs39622Times, 1024, 64},
    // DEVID2 0x12, DEVID1 0x00 on the silicon.
    {"PIC18F4550", 40, 16384, 0x1200, Rows, Mask3C0005_04, WritePostIncrementStart, k4550Bits,
     0x800, 0x2000, true, false, 0x0C, 0x08, &kDs39622Times},
    {"PIC18F4620", 40, 32768, 0x0C00, Rows, Mask3C0005_04, WritePostIncrementStart, GputilsBits("PIC18F4620"),
     0x800, 0x4000, true, false, 0x0E, 0x08, &kDs39622Times, 1024, 64},
};

}  // namespace

std::span<const Pic18ChipRow> Pic18ChipRows() { return kRows; }

const Pic18ChipRow* FindPic18ChipRow(std::string_view name) {
  const auto* row = std::find_if(std::begin(kRows), std::end(kRows),
                                 [&](const Pic18ChipRow& r) { return r.name == name; });
  return row == std::end(kRows) ? nullptr : row;
}

}  // namespace zentrix
