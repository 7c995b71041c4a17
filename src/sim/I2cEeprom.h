#pragma once
// A 24LC02-style serial EEPROM on the programmer's I2C lines: 256 bytes,
// device address 0xA0 (A2-A0 tied low), 8-byte write pages.
//
// Start, the device address with R/W, then for a write the word address and
// up to 8 data bytes (wrapping within their page), committed at the stop; for
// a read, bytes from the current address on, the address counter rolling over
// at 256. A byte sent while the part is not listening (no start yet, another
// device's address, or while it is the one sending) is not acknowledged. The
// write cycle completes at the stop; a repeated start abandons it.

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sim/BusPart.h"

namespace zentrix {

class I2cEeprom : public I2cPart {
 public:
  static constexpr std::uint8_t kDeviceAddress = 0xA0;
  static constexpr std::size_t kBytes = 256, kPageBytes = 8;

  I2cEeprom();

  void Start() override;
  void Stop() override;
  bool Send(std::uint8_t byte) override;
  std::uint8_t Receive() override;

  std::uint8_t Peek(std::size_t address) const { return cells[address % kBytes]; }
  void Poke(std::size_t address, std::uint8_t value) { cells[address % kBytes] = value; }
  std::uint8_t AddressCounter() const { return counter; }

  // The cells as a JSON array of 256 integers.
  void Save(nlohmann::json& cells) const;
  bool Load(const nlohmann::json& cells, std::string& error);

 private:
  enum class Phase { Idle, DeviceAddress, WordAddress, WriteData, ReadData };

  std::array<std::uint8_t, kBytes> cells;
  Phase phase = Phase::Idle;
  std::uint8_t counter = 0;
  std::array<std::uint8_t, kPageBytes> page{};
  std::uint8_t pageLoaded = 0;  // bit i: page byte i received
  std::uint8_t pageBase = 0;
};

}  // namespace zentrix
