#pragma once
// The 12-bit and 14-bit flash chips: what each 6-bit ICSP command code does on
// a chip, and one table row per chip. Everything that varies between these
// chips is data here; IcspChip implements the behaviour the rows select.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

namespace zentrix {

// What a 6-bit command code does on a chip. A code a chip lacks is None: it does
// nothing, as on silicon.
enum class IcspOp : std::uint8_t {
  None,
  LoadConfig,         // address to 0x2000, then as LoadProgram
  LoadProgram,        // word into the write latch of the address
  LoadData,           // byte into the data latch
  ReadProgram,        // shifts out the word at the address
  ReadData,           // shifts out the data byte at the address
  Increment,          // address + 1
  BeginEraseProgram,     // erases the latched words' cells, then programs them
  BeginProgram,          // programs only, internally timed: the latched words are ANDed into the cells
  BeginProgramExternal,  // the same, externally timed: the programmer ends it with EndProgram
  BeginRowErase,         // erases the erase row at the address (PIC16F818/819)
  EndProgram,            // ends an externally timed cycle
  BulkEraseProgram,   // program memory; from configuration space also config word and user IDs
  BulkEraseData,      // data EEPROM
  ChipErase,          // program memory, configuration word, user IDs, data EEPROM
  RowErase,           // the erase row at the address
  ProtectSetup1,      // 0x01 and 0x07, then a begin at 0x2007: the code-protect clearing erase
  ProtectSetup2,
};

using OpcodeMap = std::array<IcspOp, 64>;

constexpr OpcodeMap MakeCommandTable(std::initializer_list<std::pair<std::uint8_t, IcspOp>> codes) {
  OpcodeMap table{};
  for (const auto& [code, op] : codes) table[code & 0x3F] = op;
  return table;
}

enum class IcspCore : std::uint8_t {
  Midrange,  // 14-bit words, configuration space from 0x2000, address 0 at entry
  Baseline,  // 12-bit words, configuration word at 0xFFF where the address starts
};

// Factory calibration an erase destroys (0 / empty where the chip has none).
struct FactoryCalibration {
  std::uint16_t oscCalAddress = 0;        // program address of the OSCCAL RETLW/MOVLW word
  std::uint16_t oscCalWord = 0;           // its factory value
  std::uint16_t backupOscCalAddress = 0;  // 12-bit chips: backup copy above program memory
  std::uint16_t bandgapMask = 0;          // band-gap bits of the configuration word
  std::uint16_t bandgapBits = 0;          // their factory value
  std::array<std::uint16_t, 2> calibrationWords{};  // read-only words after the configuration words
};

// The shortest time each cycle needs, in microseconds, from the chip's programming document
// (where open tools' tables give a longer one, that). A cycle counts from its begin (or erase)
// command; if the next command or a power-down comes earlier, the cycle is cut short and its
// cells keep what they held. 0: the chip has no such cycle.
struct IcspCycleTimes {
  std::uint32_t eraseProgram = 0;     // BeginEraseProgram, program memory and configuration words
  std::uint32_t program = 0;          // BeginProgram
  std::uint32_t programExternal = 0;  // BeginProgramExternal, until its EndProgram
  std::uint32_t data = 0;             // a data EEPROM byte, whichever begin command writes it
  std::uint32_t bulkErase = 0;        // a bulk erase, also one armed to run at the next begin
  std::uint32_t chipErase = 0;
  std::uint32_t rowErase = 0;
};

// How much of program memory the code-protect bits protect.
enum class CodeProtectScheme : std::uint8_t {
  Whole,         // any code-protect bit at 0 protects all of it
  Pic16F87xTop,  // CP1:CP0 (bits 13:12, repeated in 5:4): 11 none, 10 the top 256 words, 01 the upper half, 00 all
};

// The configuration word as a chip holds it, and what its settings do in programming mode.
// Taken from each chip's datasheet configuration word register and programming document.
struct ConfigWordRules {
  std::uint16_t held;       // bits that keep what is programmed
  std::uint16_t readAsOne;  // unimplemented bits that read 1; the others read 0
  std::uint16_t cp;         // code-protect bits (protecting at 0)
  std::uint16_t cpd;        // data-protect bits
  CodeProtectScheme cpScheme;
  bool cpdBlocksProgramWrites;    // CPD also stops external writes to program memory (PIC16F87xA)
  bool protectedEraseTakesData;   // erasing a protecting configuration word erases data EEPROM too
  // With MCLR off (mclre bit at 0) and the internal oscillator selected ((word & oscMask) ==
  // oscInternal), a chip powered Vdd first runs its own code and no longer listens to the
  // programmer. mclre 0: the chip has no such setting.
  std::uint16_t mclre;
  std::uint16_t oscMask;
  std::uint16_t oscInternal;
};

// The second configuration word at 0x2008 (PIC16F87/88, PIC16F88x): only what it holds; none of
// its settings changes how the chip is programmed.
struct SecondConfigWord {
  std::uint16_t held;
  std::uint16_t readAsOne;
};

struct IcspChipRow {
  std::string_view name;
  std::uint8_t pins;
  std::uint16_t programWords;
  std::uint16_t configWords;
  std::uint16_t dataSize;
  std::uint16_t deviceId;  // read-only word at 0x2006 (14-bit chips), revision bits clear; 0: no ID
  IcspCore core;
  const OpcodeMap* commands;
  const IcspCycleTimes* times;
  std::uint8_t latchWords;     // words one programming cycle writes in program memory (write latches)
  std::uint8_t configLatchWords;  // the same in configuration space (1: the last word loaded, at the address)
  std::uint8_t eraseRowWords;  // words one row erase clears (0: no row erase)
  bool erasesAtBegin;          // bulk erase commands only arm; the next begin command erases
  const ConfigWordRules* configWord;
  FactoryCalibration calibration;
  std::uint8_t revisionBits = 5;  // low bits of the ID word that are the silicon revision
  const SecondConfigWord* secondConfigWord = nullptr;
};

std::span<const IcspChipRow> IcspChipRows();
const IcspChipRow* FindIcspChipRow(std::string_view name);

}  // namespace zentrix
