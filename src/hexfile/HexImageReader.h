#pragma once
// Loads a program file into the program and configuration areas of an image, through
// the layout's address mapping (see HexMapping.h). The data area is never written.

#include "device/MemoryImage.h"
#include "hexfile/HexFileReader.h"

namespace vorel {

class CHexImageReader : public CHexFileReader {
 public:
  using CHexFileReader::CHexFileReader;

  // Neither is owned; both must live for the call. Bytes absent from the file keep their values.
  bool ReadIntoImage(MemoryImage& image, const MemoryLayout& layout);

 protected:
  bool StoreByte(std::uint8_t value, std::uint32_t address) override;

 private:
  MemoryImage* image = nullptr;
  const MemoryLayout* layout = nullptr;
};

}  // namespace vorel
