#pragma once
// Where a program file holds each area of an image, as HEX byte addresses. The image
// reader and the writer both use these windows, so what one writes the other reads.
//
// Program: element bytes in image order (low byte first) from address 0.
// Configuration: from configBase x ceil(configWordBits / 8); on the dsPIC30F every
// 16-bit word takes four HEX bytes, of which the upper two carry nothing.

#include <cstdint>

#include "device/MemoryImage.h"

namespace vorel {

struct HexWindow {
  std::uint64_t first = 0;
  std::uint64_t size = 0;  // in HEX bytes

  bool Contains(std::uint64_t address) const { return address >= first && address - first < size; }
};

constexpr bool ConfigInGroupsOfFour(const MemoryLayout& layout) { return layout.family == Family::DsPic30; }

// Bytes per program element as the file counts them; equals ElementSize for every width in use.
constexpr std::uint64_t ProgramHexElementBytes(std::int32_t bits) {
  return bits <= 8 ? 1 : bits <= 16 ? 2 : bits <= 32 ? 4 : 8;
}

// Bytes per configuration word as the file counts them.
constexpr std::uint64_t ConfigHexWordBytes(std::int32_t bits) {
  return static_cast<std::uint64_t>(bits + 7) / 8;
}

inline HexWindow ProgramHexWindow(const MemoryLayout& layout) {
  return {0, std::uint64_t{layout.programWords} * ProgramHexElementBytes(layout.programWordBits)};
}

inline HexWindow ConfigHexWindow(const MemoryLayout& layout) {
  const std::uint64_t wordBytes = ConfigHexWordBytes(layout.configWordBits);
  const std::uint64_t first = std::uint64_t{layout.configBase} * wordBytes;
  if (ConfigInGroupsOfFour(layout)) return {first, 4 * std::uint64_t{layout.configWords}};
  return {first, std::uint64_t{layout.configWords} * wordBytes};
}

}  // namespace vorel
