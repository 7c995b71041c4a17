#pragma once
// The catalogue of the supported devices. A device's index (its position in
// the table) is its number everywhere: menu command 50000 + index, combo item
// data, and the argument of CreateDevice.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "device/MemoryImage.h"

namespace vorel {

class CProgrammerPort;
class CTargetDevice;
class IProgressView;
struct ProgrammerOptions;

// The device class that carries a device's algorithm.
enum class DeviceClass : std::uint8_t {
  Pic16F84A,
  Pic16F84,
  Pic16F716,
  Pic16F7x,
  Pic16F62xA,
  Pic12F629,
  Pic16F54,
  Pic12F508,
  Pic16F87xA,
  Pic16F91x,
  Pic16F818,
  Pic18FXX2,
  Pic18F2431,
  Pic18F1220,
  Pic18F2550,
  DsPic30F,
  DsPic30F4012,
};

// The thirteen ICSP command codes of a 12-bit or 14-bit core device, in table order.
struct IcspCommandTable {
  std::uint8_t cmdLoadConfig;
  std::uint8_t cmdLoadProgram;
  std::uint8_t cmdReadProgram;
  std::uint8_t cmdIncrementAddress;
  std::uint8_t cmdBeginEraseProgram;
  std::uint8_t cmdBeginErase;  // row erase, CPic16F818 only
  std::uint8_t cmdBeginProgram;
  std::uint8_t cmdEndProgram;
  std::uint8_t cmdLoadData;
  std::uint8_t cmdReadData;
  std::uint8_t cmdBulkEraseProgram;
  std::uint8_t cmdBulkEraseData;
  std::uint8_t cmdChipErase;
};

inline constexpr IcspCommandTable kMidRangeCommands{0x00, 0x02, 0x04, 0x06, 0x08, 0x08, 0x18,
                                                    0x17, 0x03, 0x05, 0x09, 0x0B, 0x1F};
// End Programming 0x0E: the baseline devices.
inline constexpr IcspCommandTable kEnd0ECommands = [] {
  IcspCommandTable table = kMidRangeCommands;
  table.cmdEndProgram = 0x0E;
  return table;
}();
// End Programming 0x0E and Chip Erase 0x09: PIC16F716 and PIC16F7x.
inline constexpr IcspCommandTable kEnd0EChipErase09Commands = [] {
  IcspCommandTable table = kEnd0ECommands;
  table.cmdChipErase = 0x09;
  return table;
}();
// End Programming 0x0A: PIC12F629 group and PIC16F91x group.
inline constexpr IcspCommandTable kEnd0ACommands = [] {
  IcspCommandTable table = kMidRangeCommands;
  table.cmdEndProgram = 0x0A;
  return table;
}();
// Begin Programming 0x08: PIC16F62xA.
inline constexpr IcspCommandTable kBegin08Commands = [] {
  IcspCommandTable table = kMidRangeCommands;
  table.cmdBeginProgram = 0x08;
  return table;
}();

// The configuration word as a chip holds it (the datasheet's configuration word register):
// `held` are the bits that keep what is programmed; the others read as `readAsOne` gives.
struct ConfigWordBits {
  std::uint16_t held = 0x3FFF;
  std::uint16_t readAsOne = 0;
};

// One programming cycle: the wait the host gives it, in the programmer's units of 100 µs, and the
// shortest time the chip's programming documents allow (where sources differ, the longest of
// them), with the documents named. A wait below its minimum programs cells that may lose their
// data later; the simulated chips refuse such a cycle.
struct CycleTime {
  std::uint16_t wait = 0;  // 0: the host times no such cycle (none, or the chip reports its end)
  std::uint16_t minimum = 0;
  std::string_view source;
};

// The cycles of a class. Waits above 255 go out as a command's wait byte followed by Wait commands.
struct CycleTimes {
  CycleTime program{};   // a program-memory word, word pair, row or chunk
  CycleTime config{};    // a user ID or configuration word; a PIC18F configuration byte
  CycleTime data{};      // a data EEPROM byte
  CycleTime erase{};     // bulk or chip erase
  CycleTime rowErase{};  // the row erase before a configuration row (CPic16F818)
};

// Programming parameters of a 12-bit or 14-bit device; zero where a class has no use for them.
struct MidRangeParameters {
  const IcspCommandTable* commands = nullptr;
  CycleTimes times{};
  std::uint8_t rowWords = 0;  // row-programming classes
  std::uint16_t oscCalAddress = 0;        // calibration classes
  std::uint16_t backupOscCalAddress = 0;  // CPic12F508
  ConfigWordBits configWord;
  // The second configuration word, at 0x2008 (PIC16F87/88, PIC16F88x); the other chips have none.
  std::optional<ConfigWordBits> secondConfigWord{};
};

// Programming parameters of a PIC18F device.
struct Pic18Parameters {
  CycleTimes times{};
  std::uint8_t rowBytes = 0;  // the write buffer one row write fills (CPic18F2550): 32 or 64
};

struct DeviceEntry {
  std::string_view name;
  DeviceClass deviceClass;
  Family family;
  std::int32_t pinCount;
  std::uint32_t programWords;
  std::uint32_t configWords;  // configuration registers; a PIC18F layout adds its ID locations
  std::uint32_t dataSize;
  // The chip's ID with its revision bits clear: the word at 0x2006 (14-bit), DEVID2:DEVID1
  // (PIC18F), DEVID (dsPIC30F); 0 where the chip has none (12-bit chips, PIC16F84).
  std::uint16_t deviceId;
  MidRangeParameters midRange{};  // 12-bit and 14-bit classes
  Pic18Parameters pic18{};        // PIC18F classes
  // The low bits of the ID word that are the silicon revision: 5 (bits 4:0) on most chips,
  // 4 on the PIC16F87xA and PIC16F91x; 0 on the dsPIC30F, whose revision is a word of its own
  // (DEVREV, 0xFF0002).
  std::uint8_t revisionBits = 5;
};

inline constexpr int kDeviceCount = 89;
inline constexpr int kDefaultDeviceIndex = 12;  // PIC16F84A
inline constexpr int kDeviceMenuBase = 50000;

extern const std::array<DeviceEntry, kDeviceCount> kDeviceCatalogue;

// Null outside the catalogue.
const DeviceEntry* FindDeviceEntry(int index);
// The index of the device named `name` (ASCII case ignored), or -1.
int FindDevice(std::string_view name);
// The complete layout of a catalogue device: geometry, word widths and list formats.
MemoryLayout CatalogueLayout(const DeviceEntry& entry);

// The bits configuration element `index` of a 12-bit or 14-bit device holds, where that element is a
// configuration word (0xFFF; 0x2007, and 0x2008 on the chips with a second one); null elsewhere.
const ConfigWordBits* ConfigWordAt(const DeviceEntry& entry, std::uint32_t index);

// The cycles the host times for the device; null for the dsPIC30F, whose writes the programmer
// times itself (its write command waits for the chip).
const CycleTimes* TimesOf(const DeviceEntry& entry);

// What configuration memory element `index` holds on an erased chip, in the element's width:
// gputils' erased values for the PIC12F/PIC16F/PIC18F chips (a PIC18F byte gputils does not
// list reads 0), the values the Erase command writes for the dsPIC30F. The user IDs and the
// PIC18F ID locations read erased;
// the device ID and calibration words are the chip's own and read as erased here.
std::uint32_t ErasedConfig(const DeviceEntry& entry, std::uint32_t index);

// The values the Erase command writes into the dsPIC30F configuration registers after the bulk
// erase (FOSC, FWDT, FBORPOR, FBS, FSS, FGS, FICD).
inline constexpr std::array<std::uint16_t, 7> kDsPic30ErasedConfig{0xC100, 0x803F, 0x87B3, 0x310F,
                                                                   0x330F, 0x0007, 0xC003};

// The bits of the device's ID word that are the silicon revision; 0 for a chip without an ID.
constexpr std::uint16_t RevisionMask(const DeviceEntry& entry) {
  return entry.deviceId != 0 ? static_cast<std::uint16_t>((1u << entry.revisionBits) - 1) : 0;
}
// Whether an ID word read from a chip (revision bits and all) is this device's ID.
constexpr bool OwnsDeviceId(const DeviceEntry& entry, std::uint16_t word) {
  return entry.deviceId != 0 && (word & ~RevisionMask(entry)) == entry.deviceId;
}

// A new device object of the catalogue class for `index`, main window left null;
// null outside the catalogue. Defined with the device classes (families/CreateDevice.cpp),
// the one place where classes are registered.
std::unique_ptr<CTargetDevice> CreateDevice(int index, CProgrammerPort* port, ProgrammerOptions* options,
                                            IProgressView* progress);

}  // namespace vorel
