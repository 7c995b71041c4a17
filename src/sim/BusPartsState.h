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
// A state without "bus", or without a part's key, leaves that part as it is. False with a
// message when a present key does not fit, whether or not its part is attached (the state
// file is then refused alike by every program that loads it: ChipState.h's LoadStateFile).
bool LoadBusParts(I2cEeprom* i2c, SpiEeprom* spi, const nlohmann::json& state, std::string& error);

}  // namespace zentrix
