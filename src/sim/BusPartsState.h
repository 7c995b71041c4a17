#pragma once
// The bus parts' contents in the state file, beside the chip's: the key "bus"
// holds {"i2cEeprom": [256 integers], "spiEeprom": [128 integers]} for the
// parts that are attached.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sim/Chip.h"
#include "sim/I2cEeprom.h"
#include "sim/SpiEeprom.h"

namespace zentrix {

// Either part may be null (not attached).
void SaveBusParts(const I2cEeprom* i2c, const SpiEeprom* spi, nlohmann::json& state);
// A state without "bus", or without a part's key, leaves that part as it is.
// False with a message when a present key does not fit.
bool LoadBusParts(I2cEeprom* i2c, SpiEeprom* spi, const nlohmann::json& state, std::string& error);

// The same through a state file (ChipState.h): loading a missing file leaves
// the parts as they are; saving writes the chip and the parts atomically.
bool LoadBusPartsFile(I2cEeprom* i2c, SpiEeprom* spi, const std::string& path, std::string& error);
bool SaveStateFileWithBusParts(const Chip& chip, const I2cEeprom* i2c, const SpiEeprom* spi,
                               const std::string& path, std::string& error);

}  // namespace zentrix
