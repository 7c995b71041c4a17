#pragma once
// Which catalogue chip sits in the socket, from the device ID it reports. Reads only,
// through the programmer's ordinary commands; the families are tried in an order that
// cannot alter a chip of another family (DeviceIdentify.cpp says why).

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/MemoryImage.h"

namespace vorel {

class CProgrammerPort;
class ISleeper;

enum class IdentifyOutcome {
  Identified,       // one or more catalogue devices own the ID
  UnknownId,        // a chip answered with an ID no catalogue device owns
  NoId,             // a 12/14-bit chip answered without a device ID (ID word 0x0000 or all ones)
  NothingAnswered,  // no chip drove the data line in any family's read
};

struct DeviceIdentity {
  IdentifyOutcome outcome = IdentifyOutcome::NothingAnswered;
  std::optional<Family> family;  // the catalogue family that answered
  std::uint16_t rawId = 0;   // the ID word as read: revision bits included (14-bit, PIC18F), DEVID (dsPIC30F)
  // The owners' revision bits of rawId; the DEVREV word on the dsPIC30F; 0 when no device owns the ID.
  std::uint32_t revision = 0;
  std::vector<int> devices;  // catalogue indices of the devices that own the ID, in catalogue order
};

// Reads the device ID of the chip in the socket and looks it up in the catalogue. False
// when a programmer command failed; the target is powered down on every path. The sleeper
// gives the chip its unpowered pause between the families' entries. The port is guarded as
// during a device operation (CProgrammerPort::SetOperationGuard), stale input drained first.
// Once *stop is set (any thread) it stops as a device operation does: the command in flight
// is finished, the target switched off, no pause taken, and it returns false.
bool IdentifyDevice(CProgrammerPort& port, ISleeper& sleeper, DeviceIdentity& identity,
                    const std::atomic<bool>* stop = nullptr);

// "PIC16F877A"; "PIC16F636/PIC16F639" when several devices own the ID; empty when none does.
std::string IdentityNames(const DeviceIdentity& identity);
// The revision as the chips' documents write it: "3"; "B1" on the dsPIC30F (REV letter, DOT).
std::string IdentityRevisionText(const DeviceIdentity& identity);
// The catalogue devices that have no device ID: "PIC12F508, PIC12F509, PIC16F54, PIC16F84".
std::string DevicesWithoutId();

}  // namespace vorel
