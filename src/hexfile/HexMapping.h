#pragma once
// Where a HEX file holds each area of an image, as HEX byte addresses, in the places the
// chips' toolchains put them. The image reader and the writer both use these windows, so
// what one writes the other reads.
//
// A program file:
//   program memory   element bytes in image order (low byte first) from address 0;
//   configuration    from configBase x ceil(configWordBits / 8); on the dsPIC30F every 16-bit
//                    word takes four HEX bytes, of which the upper two carry nothing;
//   ID locations     PIC18F: 0x200000-0x200007 (the 14-bit user IDs are configuration words);
//   data EEPROM      14-bit: word 0x2100 on (HEX 0x4200), the data byte low, a zero byte high;
//                    PIC18F: 0xF00000 on, a byte each; dsPIC30F: word dataBase on (HEX
//                    2 x dataBase), two data bytes and two bytes that carry nothing.
// A data file holds data EEPROM byte i at HEX address i.

#include <cstdint>
#include <string>
#include <vector>

#include "device/MemoryImage.h"

namespace vorel {

enum class HexTarget { Program, Config, Data };

struct HexWindow {
  HexTarget target = HexTarget::Program;
  std::uint64_t first = 0;       // HEX byte address
  std::uint64_t size = 0;        // in HEX bytes
  std::uint64_t areaOffset = 0;  // the area byte that the window's first byte goes to
  // Of every `group` HEX bytes the first `carried` are the area's; the others are accepted
  // and dropped on reading and written as zeros.
  std::uint32_t group = 1;
  std::uint32_t carried = 1;

  bool Contains(std::uint64_t address) const { return address >= first && address - first < size; }
  // The area byte of an address inside the window; false for a byte that carries nothing.
  bool AreaByte(std::uint64_t address, std::uint64_t& offset) const {
    const std::uint64_t o = address - first;
    if (o % group >= carried) return false;
    offset = areaOffset + o / group * carried + o % group;
    return true;
  }
};

// The windows of a program file in address order; areas the device lacks have none.
std::vector<HexWindow> ProgramFileWindows(const MemoryLayout& layout);
// The window of a data file.
HexWindow DataFileWindow(const MemoryLayout& layout);

// What lies at a HEX byte address outside the device, for the reader's out-of-range error:
// "2008H (configuration word 2, which the PIC16F819 does not have)". The address is the
// device's own (a word address on the 14-bit and dsPIC30F chips), all of it.
std::string OutsideProgramFileText(const MemoryLayout& layout, std::uint64_t hexAddress);
std::string OutsideDataFileText(const MemoryLayout& layout, std::uint64_t hexAddress);

}  // namespace vorel
