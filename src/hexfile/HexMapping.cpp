#include "hexfile/HexMapping.h"

#include <algorithm>

#include "link/TextFormat.h"

namespace vorel {

namespace {

// Where the toolchains put the data EEPROM of the 14-bit and PIC18F chips.
constexpr std::uint64_t kMidRangeEepromWord = 0x2100;
constexpr std::uint64_t kPic18EepromAddress = 0xF00000;
constexpr std::uint64_t kPic18IdAddress = 0x200000;
// The lowest data EEPROM address of the dsPIC30F family (4 KB below 0x800000).
constexpr std::uint32_t kDsPicEepromSpaceStart = 0x7FF000;
constexpr std::uint32_t kMidRangeConfigWord2 = 0x2008;

// Bytes per program element as the file counts them; equals ElementSize for every width in use.
constexpr std::uint32_t ProgramHexElementBytes(std::int32_t bits) {
  return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
}

// Bytes per configuration word as the file counts them.
constexpr std::uint32_t ConfigHexWordBytes(std::int32_t bits) { return static_cast<std::uint32_t>(bits + 7) / 8; }

// The device address of a HEX byte address: a word address where a word takes two HEX bytes.
std::uint64_t DeviceAddress(const MemoryLayout& layout, std::uint64_t hexAddress) {
  if (layout.family == Family::Pic18) return hexAddress;
  if (layout.family == Family::DsPic30) return hexAddress / 4 * 2;
  return hexAddress / 2;
}

// As the lists show addresses: four digits on the 12-bit and 14-bit chips, six on the others.
std::string Address(const MemoryLayout& layout, std::uint64_t address) {
  const int digits = layout.family == Family::Pic16 ? 4 : 6;
  return FormatText("%0*llXH", digits, static_cast<unsigned long long>(address));
}

// The areas' ends and gaps, said after the address an out-of-range byte would have.
std::string ProgramEndsAt(const MemoryLayout& layout, std::uint64_t last) {
  return TrFormat("（プログラムメモリーは %s では %s までです）", layout.name.c_str(), Address(layout, last).c_str());
}

std::string ConfigEndsAt(const MemoryLayout& layout, std::uint64_t last) {
  return TrFormat("（コンフィグレーションメモリーは %s では %s までです）", layout.name.c_str(), Address(layout, last).c_str());
}

std::string BeyondAny(const MemoryLayout& layout) {
  return TrFormat("（%s のどのメモリーの範囲でもありません）", layout.name.c_str());
}

std::string NoDataEeprom(const MemoryLayout& layout) {
  return TrFormat("（データ EEPROM: %s にはありません）", layout.name.c_str());
}

constexpr const char* kDeviceIdReadOnly = TrNoop("（デバイス ID: 読み出し専用です）");

std::string DataBeyond(const MemoryLayout& layout, std::uint64_t byte) {
  if (layout.dataSize == 0) return NoDataEeprom(layout);
  return TrFormat("（データ EEPROM のバイト %llXH: %s の %u バイトを超えています）", static_cast<unsigned long long>(byte),
                  layout.name.c_str(), layout.dataSize);
}

std::string MidRangeArea(const MemoryLayout& layout, std::uint64_t word) {
  const std::uint64_t configEnd = std::uint64_t{layout.configBase} + layout.configWords;
  if (layout.programWordBits == 12) {
    // 12-bit chips: the configuration word at 0xFFF, user IDs just above program memory.
    if (word >= layout.programWords && word < layout.programWords + 4u)
      return TrFormat("（ユーザー ID %u: %s では書き込みません）", static_cast<unsigned>(word - layout.programWords),
                      layout.name.c_str());
    if (word < layout.configBase) return ProgramEndsAt(layout, layout.programWords - 1);
    return BeyondAny(layout);
  }
  if (word < layout.configBase) return ProgramEndsAt(layout, layout.programWords - 1);
  if (word == kMidRangeConfigWord2) return TrFormat("（コンフィグレーションワード 2: %s にはありません）", layout.name.c_str());
  if (word < kMidRangeEepromWord) return ConfigEndsAt(layout, configEnd - 1);
  if (word < kMidRangeEepromWord + 0x100) return DataBeyond(layout, word - kMidRangeEepromWord);
  return BeyondAny(layout);
}

std::string Pic18Area(const MemoryLayout& layout, std::uint64_t address) {
  if (address < kPic18IdAddress) return ProgramEndsAt(layout, 2 * std::uint64_t{layout.programWords} - 1);
  if (address < layout.configBase) {
    if (layout.idWords == 0) return TrFormat("（ID ロケーション: %s にはありません）", layout.name.c_str());
    return TrFormat("（ID ロケーションは %s では %s までです）", layout.name.c_str(),
                    Address(layout, layout.idBase + layout.idWords - 1).c_str());
  }
  if (address == 0x3FFFFE || address == 0x3FFFFF) return Tr(kDeviceIdReadOnly);
  if (address < 0x400000) return ConfigEndsAt(layout, layout.configBase + ConfigRegisterWords(layout) - 1);
  if (address >= kPic18EepromAddress && address < kPic18EepromAddress + 0x10000)
    return DataBeyond(layout, address - kPic18EepromAddress);
  return BeyondAny(layout);
}

std::string DsPicArea(const MemoryLayout& layout, std::uint64_t address) {
  if (address < kDsPicEepromSpaceStart) return ProgramEndsAt(layout, 2 * std::uint64_t{layout.programWords} - 2);
  if (address < 0x800000) {
    if (layout.dataSize == 0) return NoDataEeprom(layout);
    return TrFormat("（データ EEPROM は %s では %s からです）", layout.name.c_str(), Address(layout, layout.dataBase).c_str());
  }
  if (address >= layout.configBase && address < layout.configBase + 0x10000)
    return ConfigEndsAt(layout, layout.configBase + 2 * std::uint64_t{layout.configWords} - 2);
  if (address >= 0xFF0000 && address <= 0xFF0003) return Tr(kDeviceIdReadOnly);
  return BeyondAny(layout);
}

}  // namespace

std::vector<HexWindow> ProgramFileWindows(const MemoryLayout& layout) {
  std::vector<HexWindow> windows;
  const std::uint32_t element = ProgramHexElementBytes(layout.programWordBits);
  windows.push_back({HexTarget::Program, 0, std::uint64_t{layout.programWords} * element, 0, element, element});

  const std::uint32_t wordBytes = ConfigHexWordBytes(layout.configWordBits);
  const std::uint64_t registers = ConfigRegisterWords(layout);
  const bool groupsOfFour = layout.family == Family::DsPic30;
  const std::uint32_t group = groupsOfFour ? 4 : wordBytes;
  windows.push_back({HexTarget::Config, std::uint64_t{layout.configBase} * wordBytes, registers * group, 0, group,
                     wordBytes});
  if (layout.idWords > 0) {
    windows.push_back({HexTarget::Config, layout.idBase, std::uint64_t{layout.idWords} * wordBytes, registers * wordBytes,
                       wordBytes, wordBytes});
  }

  if (layout.dataSize > 0) {
    const std::uint64_t bytes = layout.dataSize;
    switch (layout.family) {
      case Family::Pic16: windows.push_back({HexTarget::Data, 2 * kMidRangeEepromWord, 2 * bytes, 0, 2, 1}); break;
      case Family::Pic18: windows.push_back({HexTarget::Data, kPic18EepromAddress, bytes, 0, 1, 1}); break;
      case Family::DsPic30: windows.push_back({HexTarget::Data, 2 * std::uint64_t{layout.dataBase}, 2 * bytes, 0, 4, 2}); break;
    }
  }
  std::sort(windows.begin(), windows.end(), [](const HexWindow& a, const HexWindow& b) { return a.first < b.first; });
  return windows;
}

HexWindow DataFileWindow(const MemoryLayout& layout) { return {HexTarget::Data, 0, layout.dataSize, 0, 1, 1}; }

std::string OutsideProgramFileText(const MemoryLayout& layout, std::uint64_t hexAddress) {
  const std::uint64_t address = DeviceAddress(layout, hexAddress);
  std::string text = Address(layout, address);
  switch (layout.family) {
    case Family::Pic16: return text + MidRangeArea(layout, address);
    case Family::Pic18: return text + Pic18Area(layout, address);
    case Family::DsPic30: return text + DsPicArea(layout, address);
  }
  return text;
}

std::string OutsideDataFileText(const MemoryLayout& layout, std::uint64_t hexAddress) {
  return FormatText("%04llXH", static_cast<unsigned long long>(hexAddress)) + DataBeyond(layout, hexAddress);
}

}  // namespace vorel
