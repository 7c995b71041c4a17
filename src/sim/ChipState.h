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

// Written atomically (WriteFileAtomically). Keys of the file that are not the chip's (the
// bus parts' "bus", another program's) are kept.
bool SaveStateFile(const Chip& chip, const std::string& path, std::string& error);
// missing is set (and true returned, chip untouched) when the file does not exist.
bool LoadStateFile(Chip& chip, const std::string& path, bool& missing, std::string& error);

// Adds to `state` every key of the JSON object at `path` that `state` lacks, so that a
// rewrite of the file keeps what others put there. A file that is missing or unreadable,
// or is not an object, adds nothing.
void KeepOtherKeys(const std::string& path, nlohmann::json& state);

}  // namespace zentrix
