#pragma once
// Loads HEX files into an image through the layout's address mapping (see HexMapping.h): a
// program file into the program, configuration and data areas as the toolchains place them,
// a data file into the data area alone. Out-of-range errors name the address and the area.

#include <cstdint>
#include <vector>

#include "device/MemoryImage.h"
#include "hexfile/HexFileReader.h"
#include "hexfile/HexMapping.h"

namespace vorel {

class CHexImageReader : public CHexFileReader {
 public:
  using CHexFileReader::CHexFileReader;

  // Neither is owned; both must live for the call. Bytes absent from the file keep their values.
  bool ReadIntoImage(MemoryImage& image, const MemoryLayout& layout);
  // A data file: HEX address i is data byte i.
  bool ReadDataIntoImage(MemoryImage& image, const MemoryLayout& layout);

  // The data bytes the last load stored, by index (data EEPROM records of a program file, or
  // a data file's bytes).
  const std::vector<bool>& DataStored() const { return dataStored; }
  bool AnyDataStored() const { return dataBytesStored > 0; }

 protected:
  bool StoreByte(std::uint8_t value, std::uint32_t address) override;
  std::string OutOfRangeText(std::uint32_t address) const override;

 private:
  bool Read(MemoryImage& image, const MemoryLayout& layout, std::vector<HexWindow> windows);

  MemoryImage* image = nullptr;
  const MemoryLayout* layout = nullptr;
  std::vector<HexWindow> windows;
  bool dataFile = false;
  std::vector<bool> dataStored;
  std::size_t dataBytesStored = 0;
};

}  // namespace vorel
