// I2C (0x40-0x43) and three-wire serial bus (0x48-0x4C) commands of the developer console.

#include "link/ProgrammerPort.h"

namespace vorel {

bool CProgrammerPort::I2cStart() { return Command(0x40); }
bool CProgrammerPort::I2cStop() { return Command(0x41); }
// The second 0xA5 means the byte was acknowledged on the bus.
bool CProgrammerPort::I2cSend(std::uint8_t byte) { return Command(0x42) && WriteByte(byte) && ReadAck(); }
bool CProgrammerPort::I2cReceive(std::uint8_t& byte) { return Command(0x43) && ReadByte(byte); }

bool CProgrammerPort::SpiSelect() { return Command(0x48); }
bool CProgrammerPort::SpiDeselect() { return Command(0x49); }
bool CProgrammerPort::SpiSendBits(std::uint8_t data, std::uint8_t bitCount) {
  return Command(0x4A) && WriteAll({data, bitCount}) && ReadAck();
}
bool CProgrammerPort::SpiReceiveBits(std::uint8_t& data, std::uint8_t bitCount) {
  return Command(0x4B) && WriteByte(bitCount) && ReadByte(data);
}
bool CProgrammerPort::SpiGetDataIn(std::uint8_t& level) { return Command(0x4C) && ReadByte(level); }

}  // namespace vorel
