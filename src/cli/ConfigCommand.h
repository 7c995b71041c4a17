#pragma once
// vorel-cli config: the chip's configuration settings by name, from a HEX file, from the chip,
// or as the list of every setting and value; and write --config NAME=VALUE applied to the files.

#include <ostream>

#include "cli/CliJob.h"
#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"

namespace vorel {

// config --list, or config FILE.hex: no programmer needed. An exit code.
int RunConfigWithoutChip(const CliJob& job, std::ostream& out, std::ostream& err);

// One line per setting, as the image's configuration area gives it. False, with nothing
// printed, for a chip without a settings table.
bool PrintSettings(const MemoryImage& image, std::ostream& out);

// write --config: each assignment into the image's configuration words, in the order given; the
// ones that turn on protection are said on `err`. kExitUsage for an unknown name or value.
int ApplyConfigAssignments(const CliArguments& args, const DeviceEntry& entry, MemoryImage& image, std::ostream& err);

}  // namespace vorel
