// ICSP transfer commands of the 12-bit and 14-bit cores (0x10-0x19).

#include "link/ProgrammerPort.h"

#include <algorithm>

namespace vorel {

namespace {

constexpr std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word); }
constexpr std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

bool CProgrammerPort::SendIcspCommand(std::uint8_t cmd, std::uint16_t repeat, std::uint8_t wait) {
  if (repeat == 0) repeat = 1;
  if (wait != 0) {
    // The programmer clocks the command and waits; every repetition is its own exchange.
    for (std::uint16_t i = 0; i < repeat; ++i)
      if (!(Command(0x15) && WriteAll({cmd, wait}) && ReadAck())) return false;
    return true;
  }
  if (repeat > 1) return Command(0x11) && WriteAll({cmd, static_cast<std::uint8_t>(repeat & 0xFF)}) && ReadAck();
  return Command(0x10) && WriteByte(cmd) && ReadAck();
}

bool CProgrammerPort::LoadDataWord(std::uint8_t cmd, std::uint16_t data) {
  return Command(0x12) && WriteAll({cmd, Low(data), High(data)}) && ReadAck();
}

// 0x13 for a count of 0 (one word, the address unchanged), else 0x14 with the count's low byte.
bool CProgrammerPort::RequestWords(std::uint8_t cmd, std::uint16_t count) {
  if (count == 0) return Command(0x13) && WriteByte(cmd);
  return Command(0x14) && WriteAll({cmd, static_cast<std::uint8_t>(count)}) && ReadAck();
}

bool CProgrammerPort::ReadWord(std::uint16_t& word) {
  std::uint8_t bytes[2];
  if (!ReadReply(bytes, 2)) return false;
  word = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool CProgrammerPort::ReadDataWords(std::uint8_t cmd, std::uint16_t* words, std::uint16_t count) {
  if (!RequestWords(cmd, count)) return false;
  for (std::uint16_t i = 0; i < std::max<std::uint16_t>(count, 1); ++i)
    if (!ReadWord(words[i])) return false;
  return true;
}

bool CProgrammerPort::ReadDataBytes(std::uint8_t cmd, std::uint8_t* bytes, std::uint16_t count) {
  if (!RequestWords(cmd, count)) return false;
  for (std::uint16_t i = 0; i < std::max<std::uint16_t>(count, 1); ++i) {
    std::uint16_t word = 0;
    if (!ReadWord(word)) return false;
    bytes[i] = static_cast<std::uint8_t>(word);
  }
  return true;
}

bool CProgrammerPort::SendTimedCommands(std::uint8_t begin, std::uint8_t end, std::uint8_t wait) {
  return Command(0x16) && WriteAll({begin, end, wait}) && ReadAck();
}

bool CProgrammerPort::SetBlockProgramParams(std::uint8_t load, std::uint8_t begin, std::uint8_t end, std::uint8_t read,
                                            std::uint8_t retries, std::uint8_t wait, bool programMemory) {
  // The wire order differs from the argument order.
  return Command(0x17) &&
         WriteAll({load, begin, wait, end, read, retries, static_cast<std::uint8_t>(programMemory ? 1 : 0)}) &&
         ReadAck();
}

bool CProgrammerPort::ProgramWords(const std::uint16_t* words, std::uint8_t n) {
  if (!(Command(0x18) && WriteByte(n) && ReadAck())) return false;
  for (std::uint8_t i = 0; i < n; ++i)
    if (!(WriteAll({Low(words[i]), High(words[i])}) && ReadAck())) return false;
  return true;
}

bool CProgrammerPort::ProgramBytes(const std::uint8_t* bytes, std::uint8_t n) {
  if (!(Command(0x18) && WriteByte(n) && ReadAck())) return false;
  for (std::uint8_t i = 0; i < n; ++i)
    if (!(WriteAll({bytes[i], 0x00}) && ReadAck())) return false;
  return true;
}

bool CProgrammerPort::LoadWordBlock(const std::uint16_t* words, std::uint8_t n) {
  if (!(Command(0x19) && WriteByte(n) && ReadAck())) return false;
  for (std::uint8_t i = 0; i < n; ++i)
    if (!(WriteAll({Low(words[i]), High(words[i])}) && ReadAck())) return false;
  return true;
}

}  // namespace vorel
