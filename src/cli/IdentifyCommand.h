#pragma once
// vorel-cli identify: names the chip in the socket from its device ID.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "device/MemoryImage.h"
#include "families/DeviceIdentify.h"

namespace vorel {

class CProgrammerPort;
class ISleeper;

// A catalogue family as vorel-cli names it (devices, identify): "12/14-bit", "PIC18F", "dsPIC30F".
const char* FamilyName(Family family);

// Prints "NAME (revision R)" on out and returns 0 when catalogue devices own the ID read;
// otherwise explains through `error`, with the ID read, and returns 1. Once *stop is set it
// ends at its next command, target off, and returns 130 without a word (the run says why).
// `found`, when given, gets what was read, if the read went through.
int RunIdentify(CProgrammerPort& port, ISleeper& sleeper, std::ostream& out,
                const std::function<void(const std::string&)>& error, const std::atomic<bool>* stop = nullptr,
                std::optional<DeviceIdentity>* found = nullptr);

}  // namespace vorel
