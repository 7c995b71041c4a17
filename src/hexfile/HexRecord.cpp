#include "hexfile/HexRecord.h"

#include <algorithm>

namespace vorel {

namespace {

constexpr std::size_t headerChars = 8;  // count, address, type

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Checks the next `needed` characters before anything is converted.
HexRecordCheck CheckDigits(std::string_view text, std::size_t needed) {
  const std::size_t present = std::min(text.size(), needed);
  for (std::size_t i = 0; i < present; ++i) {
    if (HexDigitValue(text[i]) < 0) return HexRecordCheck::BadCharacter;
  }
  return present < needed ? HexRecordCheck::Short : HexRecordCheck::Decoded;
}

// Two checked digits at the cursor; advances it and adds the byte to the running checksum.
std::uint8_t ReadHexByte(const char*& cursor, std::uint8_t* checksum) {
  const auto value = static_cast<std::uint8_t>(HexDigitValue(cursor[0]) << 4 | HexDigitValue(cursor[1]));
  cursor += 2;
  if (checksum) *checksum = static_cast<std::uint8_t>(*checksum + value);
  return value;
}

std::uint16_t ReadHexWord(const char*& cursor, std::uint8_t* checksum) {
  const std::uint8_t high = ReadHexByte(cursor, checksum);
  const std::uint8_t low = ReadHexByte(cursor, checksum);
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Byte count each record type requires; data records take any.
constexpr int requiredCount[] = {-1, 0, 2, 4, 2, 4};

void AppendHexByte(std::string& text, std::uint8_t value, std::uint8_t& checksum) {
  static constexpr char digits[] = "0123456789ABCDEF";
  text.push_back(digits[value >> 4]);
  text.push_back(digits[value & 0x0F]);
  checksum = static_cast<std::uint8_t>(checksum + value);
}

}  // namespace

HexRecordCheck DecodeHexRecord(std::string_view line, HexRecordFields& record) {
  if (line.empty() || line[0] != ':' || line.size() > maxRecordChars) {
    return HexRecordCheck::BadCharacter;
  }
  const std::string_view fields = line.substr(1);
  if (const HexRecordCheck header = CheckDigits(fields, headerChars);
      header != HexRecordCheck::Decoded) {
    return header;
  }
  const char* cursor = fields.data();
  std::uint8_t sum = 0;
  record.count = ReadHexByte(cursor, &sum);
  record.address = ReadHexWord(cursor, &sum);
  record.type = ReadHexByte(cursor, &sum);
  if (record.type > HexStartLinearRecord) return HexRecordCheck::BadType;
  if (record.type != HexDataRecord && record.count != requiredCount[record.type]) {
    return HexRecordCheck::BadCount;
  }
  const std::size_t bodyChars = 2 * std::size_t{record.count} + 2;
  if (const HexRecordCheck body = CheckDigits(fields.substr(headerChars), bodyChars);
      body != HexRecordCheck::Decoded) {
    return body;
  }
  // Anything after the checksum (a second record run on, a stray character) is not part of
  // a record; taking the first record alone would drop the rest without a word. Blanks that
  // some tools pad their lines with carry nothing and are let through.
  const std::string_view after = fields.substr(headerChars + bodyChars);
  if (after.find_first_not_of(" \t") != std::string_view::npos) return HexRecordCheck::BadCharacter;
  for (std::size_t i = 0; i < record.count; ++i) record.data[i] = ReadHexByte(cursor, &sum);
  const std::uint8_t checksum = ReadHexByte(cursor, nullptr);
  record.checksumOk = static_cast<std::uint8_t>(sum + checksum) == 0;
  return HexRecordCheck::Decoded;
}

std::string FormatHexRecord(HexRecordType type, std::uint16_t address, const std::uint8_t* data,
                            std::size_t count) {
  std::string text;
  text.reserve(11 + 2 * count);
  text.push_back(':');
  std::uint8_t checksum = 0;
  AppendHexByte(text, static_cast<std::uint8_t>(count), checksum);
  AppendHexByte(text, static_cast<std::uint8_t>(address >> 8), checksum);
  AppendHexByte(text, static_cast<std::uint8_t>(address), checksum);
  AppendHexByte(text, type, checksum);
  for (std::size_t i = 0; i < count; ++i) AppendHexByte(text, data[i], checksum);
  std::uint8_t ignored = 0;
  AppendHexByte(text, static_cast<std::uint8_t>(0x100 - checksum), ignored);
  return text;
}

}  // namespace vorel
