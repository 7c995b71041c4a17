// PIC18F commands (0x20-0x2C): the 4-bit command interface and data EEPROM.

#include "link/ProgrammerPort.h"

namespace vorel {

namespace {

constexpr std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word); }
constexpr std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

}  // namespace

bool CProgrammerPort::Pic18SendCommands(const std::uint8_t* commands, const std::uint16_t* operands, std::uint8_t n) {
  if (!(Command(0x20) && WriteByte(n) && ReadAck())) return false;
  for (std::uint8_t i = 0; i < n; ++i)
    if (!(WriteAll({commands[i], Low(operands[i]), High(operands[i])}) && ReadAck())) return false;
  return true;
}

bool CProgrammerPort::Pic18SendPayloads(std::uint8_t command, const std::uint16_t* operands, std::uint8_t n) {
  if (!(Command(0x21) && WriteAll({n, command}) && ReadAck())) return false;
  for (std::uint8_t i = 0; i < n; ++i)
    if (!(WriteAll({Low(operands[i]), High(operands[i])}) && ReadAck())) return false;
  return true;
}

bool CProgrammerPort::Pic18ProgramCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t wait) {
  return Command(0x22) && WriteByte(wait) && ReadAck() && WriteAll({command, Low(operand), High(operand)}) &&
         ReadAck();
}

bool CProgrammerPort::Pic18TimedCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t wait) {
  return Command(0x23) && WriteByte(wait) && ReadAck() && WriteAll({command, Low(operand), High(operand)}) &&
         ReadAck();
}

bool CProgrammerPort::Pic18ReadBytes(std::uint8_t command, std::uint8_t* bytes, std::uint8_t n) {
  return Command(0x24) && WriteAll({n, command}) && ReadAck() && ReadReply(bytes, n);
}

bool CProgrammerPort::Pic18SetTablePointer(std::uint32_t address) {
  return Command(0x25) &&
         WriteAll({static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                   static_cast<std::uint8_t>(address >> 16)}) &&
         ReadAck();
}

bool CProgrammerPort::Pic18LoadDataByte(std::uint8_t address, std::uint8_t value) {
  return Command(0x26) && WriteAll({address, value}) && ReadAck();
}

bool CProgrammerPort::Pic18LoadDataByteWide(std::uint16_t address, std::uint8_t value) {
  return Command(0x27) && WriteAll({Low(address), High(address), value}) && ReadAck();
}

bool CProgrammerPort::Pic18StartDataWriteAlt() { return Command(0x28); }
bool CProgrammerPort::Pic18StartDataWrite() { return Command(0x29); }

bool CProgrammerPort::Pic18ReadWriteStatus(std::uint8_t& status) { return Command(0x2A) && ReadByte(status); }

bool CProgrammerPort::Pic18ReadDataByte(std::uint16_t address, std::uint8_t& value) {
  return Command(0x2B) && WriteAll({Low(address), High(address)}) && ReadByte(value);
}

bool CProgrammerPort::Pic18EndDataWrite() { return Command(0x2C); }

}  // namespace vorel
