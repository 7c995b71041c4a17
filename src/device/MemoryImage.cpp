#include "device/MemoryImage.h"

#include <algorithm>
#include <cstring>

namespace vorel {

std::uint32_t LoadElement(const std::uint8_t* buffer, std::size_t width, std::size_t index) {
  const std::uint8_t* p = buffer + index * width;
  std::uint32_t value = 0;
  for (std::size_t b = 0; b < width; ++b) value |= std::uint32_t{p[b]} << (8 * b);
  return value;
}

void StoreElement(std::uint8_t* buffer, std::size_t width, std::size_t index, std::uint32_t value) {
  std::uint8_t* p = buffer + index * width;
  for (std::size_t b = 0; b < width; ++b) p[b] = static_cast<std::uint8_t>(value >> (8 * b));
}

namespace {

std::uint32_t ConfigAddressStep(const MemoryLayout& layout) {
  return static_cast<std::uint32_t>(std::max(layout.configList.addressStep, 1));
}

}  // namespace

std::uint32_t ConfigElementAddress(const MemoryLayout& layout, std::uint32_t index) {
  const std::uint32_t registers = ConfigRegisterWords(layout);
  if (index >= registers) return layout.idBase + (index - registers);
  return layout.configBase + index * ConfigAddressStep(layout);
}

bool ConfigElementIndex(const MemoryLayout& layout, std::uint32_t address, std::size_t& index) {
  if (layout.idWords > 0 && address >= layout.idBase && address - layout.idBase < layout.idWords) {
    index = ConfigRegisterWords(layout) + (address - layout.idBase);
    return true;
  }
  const std::uint32_t step = ConfigAddressStep(layout);
  if (address < layout.configBase || (address - layout.configBase) % step != 0) return false;
  index = (address - layout.configBase) / step;
  return index < ConfigRegisterWords(layout);
}

namespace {

std::vector<std::uint8_t> BlankArea(std::uint32_t count, std::int32_t bits) {
  const std::size_t width = ElementSize(bits);
  std::vector<std::uint8_t> area(count * width);
  for (std::size_t i = 0; i < count; ++i) StoreElement(area.data(), width, i, BlankValue(bits));
  return area;
}

// Copies count x width bytes, count and width from the destination's layout.
void CopyArea(std::vector<std::uint8_t>& to, const std::vector<std::uint8_t>& from) {
  if (to.empty() || from.empty()) return;  // memcpy must not see the null data() of an empty area
  std::memcpy(to.data(), from.data(), std::min(to.size(), from.size()));
}

}  // namespace

MemoryImage::MemoryImage(const MemoryLayout* layout)
    : layout(layout),
      program(BlankArea(layout->programWords, layout->programWordBits)),
      config(BlankArea(layout->configWords, layout->configWordBits)),
      data(BlankArea(layout->dataSize, layout->dataWordBits)) {}

void MemoryImage::CopyFrom(const MemoryImage& other) {
  CopyProgramFrom(other);
  CopyConfigFrom(other);
  CopyDataFrom(other);
}

void MemoryImage::CopyProgramFrom(const MemoryImage& other) { CopyArea(program, other.program); }
void MemoryImage::CopyConfigFrom(const MemoryImage& other) { CopyArea(config, other.config); }
void MemoryImage::CopyDataFrom(const MemoryImage& other) { CopyArea(data, other.data); }

namespace {

// Element i of an area, or 0 when the area has no element i.
std::uint32_t ElementAt(const std::vector<std::uint8_t>& area, std::int32_t bits, std::size_t i) {
  const std::size_t width = ElementSize(bits);
  return i < area.size() / width ? LoadElement(area.data(), width, i) : 0;
}

// Stores element i; false, with nothing written, when the area has no element i.
bool SetElement(std::vector<std::uint8_t>& area, std::int32_t bits, std::size_t i, std::uint32_t value) {
  const std::size_t width = ElementSize(bits);
  if (i >= area.size() / width) return false;
  StoreElement(area.data(), width, i, value);
  return true;
}

}  // namespace

std::uint32_t MemoryImage::ProgramAt(std::size_t i) const { return ElementAt(program, layout->programWordBits, i); }
std::uint32_t MemoryImage::ConfigAt(std::size_t i) const { return ElementAt(config, layout->configWordBits, i); }
std::uint32_t MemoryImage::DataAt(std::size_t i) const { return ElementAt(data, layout->dataWordBits, i); }
bool MemoryImage::SetProgramAt(std::size_t i, std::uint32_t value) {
  return SetElement(program, layout->programWordBits, i, value);
}
bool MemoryImage::SetConfigAt(std::size_t i, std::uint32_t value) {
  return SetElement(config, layout->configWordBits, i, value);
}
bool MemoryImage::SetDataAt(std::size_t i, std::uint32_t value) {
  return SetElement(data, layout->dataWordBits, i, value);
}

}  // namespace vorel
