#include "sim/I2cEeprom.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"

namespace zentrix {

I2cEeprom::I2cEeprom() { cells.fill(0xFF); }

void I2cEeprom::Start() {
  // A repeated start abandons an unfinished write, as the part does.
  pageLoaded = 0;
  phase = Phase::DeviceAddress;
}

void I2cEeprom::Stop() {
  if (phase == Phase::WriteData) {
    for (std::size_t i = 0; i < kPageBytes; ++i) {
      if (pageLoaded >> i & 1) cells[pageBase + i] = page[i];
    }
  }
  pageLoaded = 0;
  phase = Phase::Idle;
}

bool I2cEeprom::Send(std::uint8_t byte) {
  switch (phase) {
    case Phase::DeviceAddress:
      if ((byte & 0xFE) != kDeviceAddress) {
        phase = Phase::Idle;  // another device: this part stays off the bus until the next start
        return false;
      }
      phase = byte & 1 ? Phase::ReadData : Phase::WordAddress;
      return true;
    case Phase::WordAddress:
      counter = byte;
      pageBase = static_cast<std::uint8_t>(byte & ~(kPageBytes - 1));
      phase = Phase::WriteData;
      return true;
    case Phase::WriteData: {
      const std::size_t offset = counter % kPageBytes;
      page[offset] = byte;
      pageLoaded = static_cast<std::uint8_t>(pageLoaded | 1u << offset);
      counter = static_cast<std::uint8_t>(pageBase + (offset + 1) % kPageBytes);  // wraps within the page
      return true;
    }
    case Phase::Idle:
    case Phase::ReadData:
      return false;
  }
  return false;
}

std::uint8_t I2cEeprom::Receive() {
  if (phase != Phase::ReadData) return 0xFF;  // nobody drives the data line
  return cells[counter++];
}

void I2cEeprom::Save(nlohmann::json& out) const { out = cells; }

bool I2cEeprom::Load(const nlohmann::json& in, std::string& error) {
  if (!in.is_array() || in.size() != kBytes) {
    error = vorel::Tr("I2C EEPROM は 256 個の整数の配列でなければなりません");
    return false;
  }
  for (std::size_t i = 0; i < kBytes; ++i) {
    if (!in[i].is_number_unsigned() || in[i].get<std::uint64_t>() > 0xFF) {
      error = vorel::TrFormat("I2C EEPROM のバイト %zu は 0 から 255 までの整数でなければなりません", i);
      return false;
    }
  }
  for (std::size_t i = 0; i < kBytes; ++i) cells[i] = in[i].get<std::uint8_t>();
  return true;
}

}  // namespace zentrix
