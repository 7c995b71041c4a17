#pragma once
// The Intel HEX record line, shared by the reader and the writer:
// ":" count(2) address(4) type(2) data(2 x count) checksum(2), hexadecimal digits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorel {

enum HexRecordType : std::uint8_t {
  HexDataRecord = 0,
  HexEndOfFileRecord = 1,
  HexExtendedSegmentRecord = 2,
  HexStartSegmentRecord = 3,
  HexExtendedLinearRecord = 4,
  HexStartLinearRecord = 5,
};

constexpr std::size_t maxRecordDataBytes = 255;
// The longest legal record line, without its line end.
constexpr std::size_t maxRecordChars = 1 + 2 * (1 + 2 + 1 + maxRecordDataBytes + 1);

struct HexRecordFields {
  std::uint8_t count = 0;
  std::uint16_t address = 0;
  std::uint8_t type = 0;
  std::uint8_t data[maxRecordDataBytes] = {};
  bool checksumOk = false;

  // Big-endian word from data bytes i and i + 1 (segment and linear address records).
  std::uint16_t Word(std::size_t i) const {
    return static_cast<std::uint16_t>(data[i] << 8 | data[i + 1]);
  }
};

enum class HexRecordCheck {
  Decoded,       // every field read; checksumOk tells whether the checksum matched
  BadCharacter,  // no ':' first, a field with a character that is not a hex digit, anything
                 // after the checksum, or too long
  Short,         // the line ends before the fields its byte count requires
  BadType,       // record type above 5
  BadCount,      // types 1 to 5 with a byte count other than 0, 2, 4, 2, 4
};

// Decodes one line (line end removed). Never reads past the end of the line.
HexRecordCheck DecodeHexRecord(std::string_view line, HexRecordFields& record);

// One record line without line end, upper-case digits, checksum included; count <= 255.
std::string FormatHexRecord(HexRecordType type, std::uint16_t address, const std::uint8_t* data,
                            std::size_t count);

}  // namespace vorel
