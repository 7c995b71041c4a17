#include "hexfile/HexImageReader.h"

#include "hexfile/HexMapping.h"

namespace vorel {

namespace {

// Bounded by the buffer as well as the window, so a layout the image was not built for
// can drop bytes but never write outside the image.
bool StoreAt(std::uint8_t* area, std::size_t areaBytes, std::uint64_t offset, std::uint8_t value) {
  if (offset >= areaBytes) return false;
  area[offset] = value;
  return true;
}

}  // namespace

bool CHexImageReader::ReadIntoImage(MemoryImage& target, const MemoryLayout& targetLayout) {
  image = &target;
  layout = &targetLayout;
  const bool loaded = ParseRecords();
  image = nullptr;
  layout = nullptr;
  return loaded;
}

bool CHexImageReader::StoreByte(std::uint8_t value, std::uint32_t address) {
  if (!image || !layout) return false;
  const HexWindow program = ProgramHexWindow(*layout);
  if (program.Contains(address)) {
    return StoreAt(image->Program(), image->ProgramBytes(), address - program.first, value);
  }
  const HexWindow config = ConfigHexWindow(*layout);
  if (!config.Contains(address)) return false;
  const std::uint64_t offset = address - config.first;
  if (!ConfigInGroupsOfFour(*layout)) {
    return StoreAt(image->Config(), image->ConfigBytes(), offset, value);
  }
  // dsPIC30F: the upper two bytes of each four-byte group are accepted and dropped.
  if (address & 2) return true;
  return StoreAt(image->Config(), image->ConfigBytes(), offset - (offset / 4) * 2, value);
}

}  // namespace vorel
