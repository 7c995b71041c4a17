#pragma once
// The program checksum that programming tools print and a user compares with their own: the
// low 16 bits of a sum over program memory and the configuration, in the units the chips'
// programming documents use (their "code protection off" figure):
//   12/14-bit: every program word, plus the configuration word (0xFFF, or 0x2007, and 0x2008
//              on the chips with a second one);
//   PIC18F:    every byte of program memory, plus the 14 configuration bytes (0x300000...);
//   dsPIC30F:  the three bytes of every program word, plus the two low bytes of each of the
//              seven configuration registers (0xF80000...).
// Each word counts as the image holds it, cut to its word width. Unlike the documents' tables
// nothing is masked further: configuration bits a chip does not implement count as the file
// or the lists give them (a chip reads them as 0). User IDs, the device ID and calibration
// words are left out.

#include <cstdint>
#include <string>

#include "device/MemoryImage.h"

namespace vorel {

std::uint16_t ProgramChecksum(const MemoryImage& image);

// "チェックサム : 1A2BH", as the window and vorel-cli show it.
std::string ChecksumText(std::uint16_t checksum);

}  // namespace vorel
