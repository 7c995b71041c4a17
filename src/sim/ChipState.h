#pragma once
// The state file of a chip: {"device": NAME, "program": [...], "config": [...],
// "data": [...], "extra": {...}} with integers; the three arrays hold exactly
// programWords, configWords and dataSize elements. Uncommitted latches are
// not state.

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "sim/Chip.h"

namespace zentrix {

void SaveState(const Chip& chip, nlohmann::json& state);
// False with a message when the state is not this chip's or does not fit it;
// the chip may then be partly loaded and should be discarded.
bool LoadState(Chip& chip, const nlohmann::json& state, std::string& error);

// Written atomically: a temporary file beside `path`, then a rename.
bool SaveStateFile(const Chip& chip, const std::string& path, std::string& error);
// missing is set (and true returned, chip untouched) when the file does not exist.
bool LoadStateFile(Chip& chip, const std::string& path, bool& missing, std::string& error);

// Writes text to path atomically (temporary file and rename).
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace zentrix
