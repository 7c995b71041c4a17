#include "sim/SpiEeprom.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"

namespace zentrix {

SpiEeprom::SpiEeprom() { cells.fill(0xFF); }

void SpiEeprom::Select() {
  phase = Phase::WaitStart;
  shift = 0;
  shiftBits = dataBits = 0;
  dataOut = true;  // ready: every cycle has completed by now
}

void SpiEeprom::Deselect() {
  const bool dataComplete = phase != Phase::Data;  // a write needs all its data bits
  if (writeEnabled && dataComplete) {
    switch (pending) {
      case Pending::Write: cells[address] = dataShift; break;
      case Pending::Erase: cells[address] = 0xFF; break;
      case Pending::EraseAll: cells.fill(0xFF); break;
      case Pending::WriteAll: cells.fill(dataShift); break;
      case Pending::None: break;
    }
  }
  pending = Pending::None;
  phase = Phase::Deselected;
  dataOut = true;
}

void SpiEeprom::SendBits(std::uint8_t data, int bits) {
  for (int i = 0; i < bits && i < 8; ++i) Clock(data >> (7 - i) & 1);
}

std::uint8_t SpiEeprom::ReceiveBits(int bits) {
  std::uint8_t value = 0;
  for (int i = 0; i < bits && i < 8; ++i) {
    Clock(false);
    value = static_cast<std::uint8_t>(value << 1 | (DataIn() ? 1 : 0));
  }
  return value;
}

bool SpiEeprom::DataIn() { return dataOut; }

void SpiEeprom::Clock(bool in) {
  switch (phase) {
    case Phase::Deselected:
    case Phase::Done:
      break;
    case Phase::WaitStart:
      if (in) phase = Phase::Instruction;
      break;
    case Phase::Instruction:
      shift = static_cast<std::uint16_t>(shift << 1 | in);
      if (++shiftBits == 9) Decode();
      break;
    case Phase::Data:
      dataShift = static_cast<std::uint8_t>(dataShift << 1 | in);
      if (++dataBits == 8) phase = Phase::Done;
      break;
    case Phase::Reading:
      if (++readBit == 8) {  // on to the next byte, without a dummy bit
        readBit = 0;
        address = static_cast<std::uint8_t>((address + 1) % kBytes);
      }
      dataOut = cells[address] >> (7 - readBit) & 1;
      break;
  }
}

void SpiEeprom::Decode() {
  const int opcode = shift >> 7;
  address = static_cast<std::uint8_t>(shift & 0x7F);
  phase = Phase::Done;
  switch (opcode) {
    case 0b10:
      phase = Phase::Reading;
      readBit = -1;
      dataOut = false;  // the dummy zero
      break;
    case 0b01:
      pending = Pending::Write;
      phase = Phase::Data;
      break;
    case 0b11:
      pending = Pending::Erase;
      break;
    default:
      switch (address >> 5) {
        case 0b11: writeEnabled = true; break;
        case 0b00: writeEnabled = false; break;
        case 0b10: pending = Pending::EraseAll; break;
        case 0b01:
          pending = Pending::WriteAll;
          phase = Phase::Data;
          break;
      }
      break;
  }
}

void SpiEeprom::Save(nlohmann::json& out) const { out = cells; }

bool SpiEeprom::Load(const nlohmann::json& in, std::string& error) {
  if (!in.is_array() || in.size() != kBytes) {
    error = vorel::Tr("SPI EEPROM は 128 個の整数の配列でなければなりません");
    return false;
  }
  for (std::size_t i = 0; i < kBytes; ++i) {
    if (!in[i].is_number_unsigned() || in[i].get<std::uint64_t>() > 0xFF) {
      error = vorel::TrFormat("SPI EEPROM のバイト %zu は 0 から 255 までの整数でなければなりません", i);
      return false;
    }
  }
  for (std::size_t i = 0; i < kBytes; ++i) cells[i] = in[i].get<std::uint8_t>();
  return true;
}

}  // namespace zentrix
