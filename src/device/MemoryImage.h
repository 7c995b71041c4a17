#pragma once
// MemoryLayout describes one device's three memory areas; MemoryImage is the
// host-side copy of them. Elements are 1, 2 or 4 bytes wide by word width and
// stored little-endian, so the HEX reader can store file bytes at byte offsets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel {

// How one memory area is shown in a hex list, in the order the list takes them.
struct HexListFormat {
  std::int32_t valueDigits = 4;
  std::int32_t valueBits = 14;
  std::uint32_t firstAddress = 0;
  std::int32_t addressDigits = 4;
  std::int32_t addressStep = 1;
  bool showAscii = true;
  std::int32_t addressColumnWidth = 40;
  std::int32_t valueColumnWidth = 40;
  std::int32_t asciiColumnWidth = 100;
  std::int32_t valuesPerRow = 8;
  // Elements from splitElement on (when it is not 0) begin a row of their own, addressed from
  // splitAddress: the PIC18F ID locations after the configuration bytes.
  std::int32_t splitElement = 0;
  std::uint32_t splitAddress = 0;
};

// The programming families of the catalogue: each has its own command set and address map.
enum class Family : std::uint8_t {
  Pic16,    // 12-bit and 14-bit cores: PIC12F and PIC16F
  Pic18,    // PIC18F
  DsPic30,  // dsPIC30F
};

struct MemoryLayout {
  std::string name;
  Family family = Family::Pic16;
  std::uint16_t deviceId = 0;
  std::uint16_t revisionMask = 0;  // the bits of the ID word that are the silicon revision
  std::int32_t pinCount = 0;
  std::int32_t programWordBits = 14;
  std::int32_t dataWordBits = 8;
  std::int32_t configWordBits = 14;
  std::uint32_t programBase = 0;
  std::uint32_t programWords = 0;
  std::uint32_t configBase = 0;
  std::uint32_t configWords = 0;
  std::uint32_t dataSize = 0;
  std::uint32_t dataBase = 0;  // dsPIC30F only
  // PIC18F: the ID locations, the last idWords of the configWords elements (the configuration
  // bytes come first). 0 where the user IDs lie at configBase (14-bit) or none are held.
  std::uint32_t idBase = 0;
  std::uint32_t idWords = 0;
  HexListFormat programList;
  HexListFormat configList;
  HexListFormat dataList;
};

// Bytes per element: bits <= 8 -> 1, bits <= 16 -> 2, else 4.
constexpr std::size_t ElementSize(std::int32_t bits) { return bits <= 8 ? 1 : bits <= 16 ? 2 : 4; }

// 2^bits - 1: the value of an erased element.
constexpr std::uint32_t BlankValue(std::int32_t bits) {
  return bits >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits) - 1;
}

// The configuration elements at configBase upward: all but the ID locations.
constexpr std::uint32_t ConfigRegisterWords(const MemoryLayout& layout) { return layout.configWords - layout.idWords; }

// The device address of configuration element `index`, as the lists and compares name it.
std::uint32_t ConfigElementAddress(const MemoryLayout& layout, std::uint32_t index);
// The configuration element at a device address; false when none is there.
bool ConfigElementIndex(const MemoryLayout& layout, std::uint32_t address, std::size_t& index);

class MemoryImage {
 public:
  explicit MemoryImage(const MemoryLayout* layout);

  void CopyFrom(const MemoryImage& other);
  void CopyProgramFrom(const MemoryImage& other);
  void CopyConfigFrom(const MemoryImage& other);
  void CopyDataFrom(const MemoryImage& other);

  // Raw little-endian buffers; the device entry points receive these.
  std::uint8_t* Program() { return program.data(); }
  std::uint8_t* Config() { return config.data(); }
  std::uint8_t* Data() { return data.data(); }
  const std::uint8_t* Program() const { return program.data(); }
  const std::uint8_t* Config() const { return config.data(); }
  const std::uint8_t* Data() const { return data.data(); }

  std::size_t ProgramBytes() const { return program.size(); }
  std::size_t ConfigBytes() const { return config.size(); }
  std::size_t DataBytes() const { return data.size(); }

  // Element access by index, for code that does not care about the width. Bounded: an index
  // past the area reads 0 and a store there writes nothing and returns false.
  std::uint32_t ProgramAt(std::size_t i) const;
  std::uint32_t ConfigAt(std::size_t i) const;
  std::uint32_t DataAt(std::size_t i) const;
  bool SetProgramAt(std::size_t i, std::uint32_t value);
  bool SetConfigAt(std::size_t i, std::uint32_t value);
  bool SetDataAt(std::size_t i, std::uint32_t value);

  const MemoryLayout* Layout() const { return layout; }

 private:
  const MemoryLayout* layout;  // not owned: the device object owns it
  std::vector<std::uint8_t> program;
  std::vector<std::uint8_t> config;
  std::vector<std::uint8_t> data;
};

// Little-endian element access on a raw area buffer of the given element width.
std::uint32_t LoadElement(const std::uint8_t* buffer, std::size_t width, std::size_t index);
void StoreElement(std::uint8_t* buffer, std::size_t width, std::size_t index, std::uint32_t value);

}  // namespace vorel
