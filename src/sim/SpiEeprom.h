#pragma once
// A 93C46-style three-wire EEPROM on the programmer's SPI lines, organised
// by 8 bits: 128 bytes, 7 address bits, chip select active high.
//
// With the part selected, leading zeros are ignored up to the start bit; then
// two opcode bits and seven address bits: 10 READ (a dummy 0, then the data
// bits, most significant first, on to the following bytes), 01 WRITE and 8 data
// bits, 11 ERASE, and 00 with the address's top bits 11 EWEN, 00 EWDS, 10 ERAL,
// 01 WRAL and 8 data bits. Writes and erases need EWEN (off at power-up) and
// run when the select drops; the self-timed cycle completes at once, so the
// ready status (data out high) shows on the next select.

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sim/BusPart.h"

namespace zentrix {

class SpiEeprom : public SpiPart {
 public:
  static constexpr std::size_t kBytes = 128;

  SpiEeprom();

  void Select() override;
  void Deselect() override;
  void SendBits(std::uint8_t data, int bits) override;
  std::uint8_t ReceiveBits(int bits) override;
  bool DataIn() override;

  std::uint8_t Peek(std::size_t address) const { return cells[address % kBytes]; }
  void Poke(std::size_t address, std::uint8_t value) { cells[address % kBytes] = value; }
  bool WriteEnabled() const { return writeEnabled; }

  // The cells as a JSON array of 128 integers.
  void Save(nlohmann::json& cells) const;
  bool Load(const nlohmann::json& cells, std::string& error);

 private:
  enum class Phase { Deselected, WaitStart, Instruction, Data, Reading, Done };

  void Clock(bool in);  // one rising clock edge with the data-in level
  void Decode();

  std::array<std::uint8_t, kBytes> cells;
  Phase phase = Phase::Deselected;
  bool writeEnabled = false;
  std::uint16_t shift = 0;  // opcode and address bits
  int shiftBits = 0;
  std::uint8_t dataShift = 0;
  int dataBits = 0;
  std::uint8_t address = 0;
  int readBit = 0;          // bit of the byte at address on data out; -1: the dummy zero
  bool dataOut = true;      // high impedance reads high
  enum class Pending { None, Write, Erase, EraseAll, WriteAll } pending = Pending::None;
};

}  // namespace zentrix
