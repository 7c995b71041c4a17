// dsPIC30F commands (0x30-0x3A): instruction execution and the packed transfers.

#include "link/ProgrammerPort.h"

namespace vorel {

namespace {

constexpr std::uint8_t Byte(std::uint32_t value, int index) { return static_cast<std::uint8_t>(value >> (8 * index)); }

// Four 24-bit instructions as six little-endian 16-bit words: I0 low, I1:I0 upper bytes, I1 low,
// I2 low, I3:I2 upper bytes, I3 low.
void Pack(const std::uint32_t in[4], std::uint8_t out[12]) {
  const std::uint8_t packed[12] = {Byte(in[0], 0), Byte(in[0], 1), Byte(in[0], 2), Byte(in[1], 2),
                                   Byte(in[1], 0), Byte(in[1], 1), Byte(in[2], 0), Byte(in[2], 1),
                                   Byte(in[2], 2), Byte(in[3], 2), Byte(in[3], 0), Byte(in[3], 1)};
  for (int i = 0; i < 12; ++i) out[i] = packed[i];
}

void Unpack(const std::uint8_t in[12], std::uint32_t out[4]) {
  auto word = [](std::uint8_t low, std::uint8_t mid, std::uint8_t high) {
    return std::uint32_t{low} | std::uint32_t{mid} << 8 | std::uint32_t{high} << 16;
  };
  out[0] = word(in[0], in[1], in[2]);
  out[1] = word(in[4], in[5], in[3]);
  out[2] = word(in[6], in[7], in[8]);
  out[3] = word(in[10], in[11], in[9]);
}

}  // namespace

bool CProgrammerPort::DspicExecute(const std::uint32_t* instructions, std::uint8_t n) {
  if (!(Command(0x30) && WriteByte(n) && ReadAck())) return false;
  for (std::uint8_t i = 0; i < n; ++i)
    if (!(WriteAll({Byte(instructions[i], 0), Byte(instructions[i], 1), Byte(instructions[i], 2)}) && ReadAck()))
      return false;
  return true;
}

bool CProgrammerPort::DspicReadVisi(std::uint16_t& value) {
  std::uint8_t bytes[2];
  if (!(Command(0x31) && ReadReply(bytes, 2))) return false;
  value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool CProgrammerPort::DspicReadCodeWords(std::uint32_t instructions[4]) {
  std::uint8_t packed[12];
  if (!(Command(0x32) && ReadReply(packed, 12))) return false;
  Unpack(packed, instructions);
  return true;
}

bool CProgrammerPort::DspicReadWord(std::uint16_t& value) {
  std::uint8_t bytes[2];
  if (!(Command(0x33) && ReadReply(bytes, 2))) return false;
  value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool CProgrammerPort::DspicReadDataWords(std::uint8_t bytes[8]) { return Command(0x34) && ReadReply(bytes, 8); }

bool CProgrammerPort::DspicLoadCodeWords(const std::uint32_t instructions[4]) {
  std::uint8_t packed[12];
  Pack(instructions, packed);
  if (!Command(0x35)) return false;
  for (std::uint8_t byte : packed)
    if (!WriteByte(byte)) return false;
  return ReadAck();
}

bool CProgrammerPort::DspicLoadConfigWord(std::uint16_t value) {
  return Command(0x36) && WriteAll({Byte(value, 0), Byte(value, 1)}) && ReadAck();
}

bool CProgrammerPort::DspicLoadDataWords(const std::uint8_t bytes[8]) {
  if (!Command(0x37)) return false;
  for (int i = 0; i < 8; ++i)
    if (!WriteByte(bytes[i])) return false;
  return ReadAck();
}

bool CProgrammerPort::DspicStartWrite() { return Command(0x38); }

// Write addresses go upper byte first, then low and middle.
bool CProgrammerPort::DspicSetCodeWriteAddress(std::uint32_t address) {
  return Command(0x39) && WriteAll({Byte(address, 2), Byte(address, 0), Byte(address, 1)}) && ReadAck();
}

bool CProgrammerPort::DspicSetDataWriteAddress(std::uint32_t address) {
  return Command(0x3A) && WriteAll({Byte(address, 2), Byte(address, 0), Byte(address, 1)}) && ReadAck();
}

}  // namespace vorel
