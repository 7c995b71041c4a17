#pragma once
// The state file of a chip: {"device": NAME, "program": [...], "config": [...],
// "data": [...], "extra": {...}} with integers; the three arrays hold exactly
// programWords, configWords and dataSize elements. Uncommitted latches are
// not state.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sim/Chip.h"
#include "sim/StateFiles.h"

namespace zentrix {

void SaveState(const Chip& chip, nlohmann::json& state);
// False with a message when the state is not this chip's or does not fit it;
// the chip may then be partly loaded and should be discarded.
bool LoadState(Chip& chip, const nlohmann::json& state, std::string& error);

class I2cEeprom;
class SpiEeprom;

// The state file: the chip's keys, and "bus" (BusPartsState.h) for the parts given; null
// parts are not attached. Both programs load it through here, so "bus" is checked the same
// way whether or not parts are attached: a part attached is loaded from it.
// missing is set (and true returned, chip untouched) when the file does not exist. A value
// of the chip's own keys nested deeper than kMaxOwnDepth is refused; what other keys hold is
// never built into a tree.
bool LoadStateFile(Chip& chip, const std::string& path, bool& missing, std::string& error, I2cEeprom* i2c = nullptr,
                   SpiEeprom* spi = nullptr);

// Written atomically (WriteFileAtomically), one key a line. Keys of the file that are not
// this program's (another program's, "bus" when no part is given) are kept as the file has
// them, text for text.
bool SaveStateFile(const Chip& chip, const std::string& path, std::string& error, const I2cEeprom* i2c = nullptr,
                   const SpiEeprom* spi = nullptr);

// The same on a file's text: LoadStateText's error names no path; StateFileText is what
// SaveStateFile writes over a file that held `oldText`.
bool LoadStateText(Chip& chip, const std::string& text, std::string& error, I2cEeprom* i2c = nullptr,
                   SpiEeprom* spi = nullptr);
std::string StateFileText(const Chip& chip, const std::string& oldText, const I2cEeprom* i2c = nullptr,
                          const SpiEeprom* spi = nullptr);

// No key of ours nests deeper; a deeper value is not ours.
inline constexpr int kMaxOwnDepth = 16;

}  // namespace zentrix
