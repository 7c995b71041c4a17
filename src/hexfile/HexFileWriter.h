#pragma once
// Intel HEX writer, the counterpart of the readers: a program file holds an image's
// program and configuration areas, and with `withData` its data EEPROM too, in the mapping
// CHexImageReader reads (HexMapping.h); a data file holds a byte buffer from HEX address 0. 16 data bytes per record at
// 16-byte boundaries, an extended linear address record (04) wherever the upper 16
// address bits change, blank elements at the ends of a record left out, and the
// end-of-file record. Reading a written file into a blank image gives the same image.

#include <cstdint>
#include <ostream>
#include <string>

#include "device/MemoryImage.h"

namespace vorel {

class CHexFileWriter {
 public:
  bool WriteImage(std::ostream& out, const MemoryImage& image, bool withData = false);
  bool WriteBuffer(std::ostream& out, const std::uint8_t* buffer, std::uint32_t size);

  // Through WriteFileSafely (FileAccess.h): a regular file is replaced atomically, so a
  // failed write leaves neither a partial file nor a changed old one; a link is followed;
  // a terminal, a FIFO or a device is written into.
  bool WriteImage(const std::string& path, const MemoryImage& image, bool withData = false);
  bool WriteBuffer(const std::string& path, const std::uint8_t* buffer, std::uint32_t size);

  // Why the last write failed.
  const std::string& Error() const { return error; }

  static std::string ImageText(const MemoryImage& image, bool withData = false);
  static std::string BufferText(const std::uint8_t* buffer, std::uint32_t size);

 private:
  bool WriteText(std::ostream& out, const std::string& text);
  bool WriteFile(const std::string& path, const std::string& text);

  std::string error;
};

}  // namespace vorel
