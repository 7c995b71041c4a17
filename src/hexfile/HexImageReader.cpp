#include "hexfile/HexImageReader.h"

namespace vorel {

bool CHexImageReader::ReadIntoImage(MemoryImage& target, const MemoryLayout& targetLayout) {
  dataFile = false;
  return Read(target, targetLayout, ProgramFileWindows(targetLayout));
}

bool CHexImageReader::ReadDataIntoImage(MemoryImage& target, const MemoryLayout& targetLayout) {
  dataFile = true;
  return Read(target, targetLayout, {DataFileWindow(targetLayout)});
}

bool CHexImageReader::Read(MemoryImage& target, const MemoryLayout& targetLayout, std::vector<HexWindow> mapping) {
  image = &target;
  layout = &targetLayout;
  windows = std::move(mapping);
  dataStored.assign(target.DataBytes(), false);
  dataBytesStored = 0;
  const bool loaded = ParseRecords();
  image = nullptr;
  layout = nullptr;
  return loaded;
}

bool CHexImageReader::StoreByte(std::uint8_t value, std::uint32_t address) {
  if (!image || !layout) return false;
  for (const HexWindow& window : windows) {
    if (!window.Contains(address)) continue;
    std::uint64_t offset = 0;
    if (!window.AreaByte(address, offset)) return true;  // a byte that carries nothing
    // Bounded by the buffer as well as the window, so a layout the image was not built for
    // can drop bytes but never write outside the image.
    switch (window.target) {
      case HexTarget::Program:
        if (offset >= image->ProgramBytes()) return false;
        image->Program()[offset] = value;
        return true;
      case HexTarget::Config:
        if (offset >= image->ConfigBytes()) return false;
        image->Config()[offset] = value;
        return true;
      case HexTarget::Data:
        if (offset >= image->DataBytes()) return false;
        image->Data()[offset] = value;
        if (!dataStored[offset]) ++dataBytesStored;
        dataStored[offset] = true;
        return true;
    }
  }
  return false;
}

std::string CHexImageReader::OutOfRangeText(std::uint32_t address) const {
  if (!layout) return {};
  return dataFile ? OutsideDataFileText(*layout, address) : OutsideProgramFileText(*layout, address);
}

}  // namespace vorel
