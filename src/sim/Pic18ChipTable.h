#pragma once
// The PIC18F flash chips: one row per chip. Everything that varies between
// them is data here; Pic18Chip implements the behaviour the rows select.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zentrix {

// How a start-programming table write reaches the flash.
enum class Pic18WriteScheme : std::uint8_t {
  Panels,  // 8 KB panels with an 8-byte buffer each; 0x40 at 0x3C0006 writes all panels at once
  Single,  // one 8-byte buffer; no panel register
  Rows,    // one row buffer of the row's rowBytes (32 or 64)
};

// The bulk-erase control registers.
enum class Pic18EraseScheme : std::uint8_t {
  Code3C0004,     // one code byte at 0x3C0004 (0x80: chip erase, 0x81: data EEPROM)
  Mask3C0005_04,  // 0x3C0005 selects code blocks, 0x3C0004 the other areas (0x3F, 0x8F: chip erase)
};

// What 4-bit command 1110 does.
enum class Pic18Command1110 : std::uint8_t {
  WritePostDecrement,       // table write, post-decrement by 2
  WritePostIncrementStart,  // table write, post-increment by 2, start programming
};

// The shortest time each cycle needs, in microseconds, from the chip's programming document
// (where open tools' tables give a longer one, that).
struct Pic18CycleTimes {
  std::uint32_t program;    // the held fourth clock after a start-programming write to program memory
  std::uint32_t config;     // the same for a configuration byte
  std::uint32_t erase;      // a bulk erase
  std::uint32_t dataWrite;  // a data EEPROM byte
};

inline constexpr std::size_t kPic18ConfigBytes = 14;
inline constexpr std::size_t kPic18MaxRowBytes = 64;

struct Pic18ChipRow {
  std::string_view name;
  std::uint8_t pins;
  std::uint16_t programWords;
  std::uint16_t deviceId;  // DEVID2:DEVID1 at 0x3FFFFF:0x3FFFFE, revision bits (DEVID1 4:0) clear
  Pic18WriteScheme writeScheme;
  Pic18EraseScheme eraseScheme;
  Pic18Command1110 command1110;
  // Implemented bits of 0x300000-0x30000D; the others keep their erased value (gputils').
  std::array<std::uint8_t, kPic18ConfigBytes> configBits;
  std::uint16_t bootBytes;   // boot block from 0 (CPB, WRTB)
  std::uint16_t blockBytes;  // code blocks 0..3 (CPn, WRTn), the boot block carved out of block 0
  bool alternateDataWrite;   // the data EEPROM write starts by the alternate sequence (firmware 0x28)
  bool configWriteNeedsPcOutside;  // table writes stop while the PC sits in a code-protected block
  // With MCLRE (CONFIG3H bit 7) off and the internal oscillator selected in CONFIG1H
  // ((CONFIG1H & oscMask) == oscInternal), a Vdd-first power-up lets the chip run its own
  // code: only a Vpp-first entry reaches it. oscMask 0: no internal oscillator.
  std::uint8_t oscMask;
  std::uint8_t oscInternal;
  const Pic18CycleTimes* times;
  std::uint16_t dataBytes = 256;  // data EEPROM
  std::uint8_t rowBytes = 32;     // the row buffer of the Rows scheme
  // The low bits of DEVID1 that are the silicon revision: 4:0, or 3:0 where bit 4 tells the chip
  // from a sibling (PIC18F2420/2423).
  std::uint8_t revisionBits = 5;
};

std::span<const Pic18ChipRow> Pic18ChipRows();
const Pic18ChipRow* FindPic18ChipRow(std::string_view name);

}  // namespace zentrix
