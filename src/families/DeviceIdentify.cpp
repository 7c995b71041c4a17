#include "families/DeviceIdentify.h"

#include <array>
#include <atomic>
#include <chrono>
#include <optional>

#include "device/DeviceCatalogue.h"
#include "device/OperationSeams.h"
#include "families/DsPic30Instructions.h"
#include "link/ProgrammerPort.h"

// The order of the reads, and why it cannot alter a chip.
//
// 1. 12/14-bit chips first. In programming mode they take every six clocks as a command,
//    and their erases (0x09, 0x0B, 0x1F, 0x11) and programming cycles (0x08, 0x18) are
//    plain six-bit codes. The other families' sequences decode on such a chip into
//    arbitrary codes: the PIC18F ID read (table pointer to 0x3FFFFE, two table reads)
//    holds a Bulk Erase Program Memory and, with some levels on the read clocks, a begin
//    programming or a chip erase. So the PIC18F and dsPIC30F are tried only after no
//    12/14-bit chip drove the data line. The 12/14-bit read is Load Configuration (data 0),
//    six Increment Address and one Read Data from Program Memory: a latch load and reads,
//    which no 12/14-bit chip turns into a write without a begin command. Clocked into a
//    PIC18F it decodes as a core-instruction NOP, a table read and two reserved commands,
//    never a table write, whatever the data line does during the read clocks. An ID word
//    of 0x0000 may still be a chip without an ID (PIC16F84, 12-bit chips): the eight words
//    from 0x2000 (0xFFF and program words 0-6 on a 12-bit chip) are read as well, and any
//    of them not 0 means a chip is there. The line read zeros, so it idles low, and these
//    reads decode on a PIC18F into NOPs, data-RAM instructions and reserved commands only.
// 2. PIC18F next: it uses the same option byte (0x08) and supplies as the 12/14-bit read.
//    A PIC18F whose ID reads 0 is told from an empty socket by its configuration bytes.
// 3. dsPIC30F last: its option bytes (0x0F for 28 pins, 0x07 otherwise) set the programmer
//    up for another family's programming supply, so they are sent only when no PIC chip
//    answered. The
//    PIC18F reads, clocked into a dsPIC30F, decode as moves, NOPs and reserved commands:
//    no NVMKEY unlock, so no write.
// Each PIC family is entered Vdd-first, then Vpp-first unless the first read found a
// catalogue chip: a chip whose configuration selects the internal oscillator with MCLR
// disabled runs its code after a Vdd-first entry and answers reliably only a Vpp-first one.
// Left open: a 12-bit chip or a PIC16F84 whose configuration word and user IDs all read 0
// looks like an empty socket to step 1.

namespace vorel {

namespace {

constexpr std::uint8_t kPicOption = 0x08;
constexpr std::array<std::uint8_t, 2> kDspicOptions{0x0F, 0x07};  // 28-pin chips, then the 18- and 40-pin ones
constexpr std::chrono::milliseconds kPowerDownPause{500};  // unpowered before the next entry counts

constexpr std::uint16_t kWord14 = 0x3FFF;
constexpr std::uint8_t kPic18TableReadPostInc = 0x9;
constexpr std::uint32_t kPic18DeviceIdAddress = 0x3FFFFE;
constexpr std::uint32_t kPic18ConfigAddress = 0x300000;
constexpr std::uint8_t kPic18ConfigBytes = 14;
constexpr std::uint32_t kDspicDeviceIdPage = 0xFF;  // DEVID at 0xFF0000, DEVREV at 0xFF0002

// What one family's read found: the ID word, the DEVREV word, and whether any chip drove the line.
struct Reading {
  std::uint16_t id = 0;
  std::uint16_t devRev = 0;
  bool answered = false;
};

bool PowerUp(CProgrammerPort& port, std::uint8_t option, bool vppFirst) {
  return port.PowerOffVddFirst() && port.SetOption(option) &&
         (vppFirst ? port.PowerOnVppFirst() : port.PowerOnVddFirst());
}

// Powers down whatever happened before; the outcome of the read stands.
bool PowerDown(CProgrammerPort& port, bool ok) {
  port.PowerOffVddFirst();
  return ok;
}

bool Read14Bit(CProgrammerPort& port, bool vppFirst, Reading& reading) {
  const IcspCommandTable& c = kMidRangeCommands;
  std::uint16_t word = 0;
  if (!PowerDown(port, PowerUp(port, kPicOption, vppFirst) && port.LoadDataWord(c.cmdLoadConfig, 0) &&
                           port.SendIcspCommand(c.cmdIncrementAddress, 6, 0) &&
                           port.ReadDataWords(c.cmdReadProgram, &word, 0)))
    return false;
  reading.id = word & kWord14;
  reading.answered = reading.id != 0;
  if (reading.answered) return true;
  std::array<std::uint16_t, 8> words{};
  if (!PowerDown(port, PowerUp(port, kPicOption, vppFirst) && port.LoadDataWord(c.cmdLoadConfig, 0) &&
                           port.ReadDataWords(c.cmdReadProgram, words.data(), words.size())))
    return false;
  for (const std::uint16_t w : words) reading.answered = reading.answered || (w & kWord14) != 0;
  return true;
}

bool ReadPic18(CProgrammerPort& port, bool vppFirst, Reading& reading) {
  std::uint8_t id[2] = {};
  std::uint8_t config[kPic18ConfigBytes] = {};
  const bool ok = PowerUp(port, kPicOption, vppFirst) && port.Pic18SetTablePointer(kPic18DeviceIdAddress) &&
                  port.Pic18ReadBytes(kPic18TableReadPostInc, id, 2) &&
                  port.Pic18SetTablePointer(kPic18ConfigAddress) &&
                  port.Pic18ReadBytes(kPic18TableReadPostInc, config, kPic18ConfigBytes);
  if (!PowerDown(port, ok)) return false;
  reading.id = static_cast<std::uint16_t>(id[0] | id[1] << 8);
  reading.answered = reading.id != 0;
  for (const std::uint8_t byte : config) reading.answered = reading.answered || byte != 0;
  return true;
}

bool ReadDspic(CProgrammerPort& port, std::uint8_t option, Reading& reading) {
  using namespace dspic;
  const std::uint32_t pointAtDeviceId[] = {kNop, kNop, kGoto100, kNop, MovW0(kDspicDeviceIdPage), kMovW0Tblpag, MovW6(0)};
  const auto count = static_cast<std::uint8_t>(std::size(pointAtDeviceId));
  const bool ok = PowerUp(port, option, false) && port.DspicExecute(pointAtDeviceId, count) &&
                  port.DspicReadWord(reading.id) && port.DspicReadWord(reading.devRev);
  if (!PowerDown(port, ok)) return false;
  reading.answered = reading.id != 0 || reading.devRev != 0;
  return true;
}

// Fills the identity from the reading of the family that answered.
void Classify(Family family, const Reading& reading, DeviceIdentity& identity) {
  identity = {};
  identity.family = family;
  identity.rawId = reading.id;
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& entry = kDeviceCatalogue[static_cast<std::size_t>(index)];
    if (entry.family == family && OwnsDeviceId(entry, reading.id)) identity.devices.push_back(index);
  }
  if (!identity.devices.empty()) {
    const DeviceEntry& owner = kDeviceCatalogue[static_cast<std::size_t>(identity.devices.front())];
    identity.outcome = IdentifyOutcome::Identified;
    identity.revision = family == Family::DsPic30 ? reading.devRev : reading.id & RevisionMask(owner);
  } else if (family == Family::Pic16 && (reading.id == 0 || reading.id == kWord14)) {
    identity.outcome = IdentifyOutcome::NoId;
  } else {
    identity.outcome = IdentifyOutcome::UnknownId;
  }
}

bool SearchFamilies(CProgrammerPort& port, ISleeper& sleeper, const std::atomic<bool>& stop, DeviceIdentity& identity) {
  // The reads of one family, each with its own entry. An ID a catalogue device owns ends the
  // search at once; otherwise the first reading in which a chip answered is taken once the
  // family's other entries have had their turn, and no later family is tried.
  const auto tryFamily = [&](Family family, auto entries, auto read) -> std::optional<bool> {
    std::optional<Reading> answered;
    for (const auto entry : entries) {
      Reading reading;
      if (!read(entry, reading)) return false;
      if (!reading.answered) continue;
      Classify(family, reading, identity);
      if (identity.outcome == IdentifyOutcome::Identified) return true;
      if (!answered) answered = reading;
    }
    if (!answered) return std::nullopt;
    Classify(family, *answered, identity);
    return true;
  };
  constexpr std::array kEntries{false, true};  // Vdd first, then Vpp first
  const auto read14Bit = [&](bool vppFirst, Reading& r) { return Read14Bit(port, vppFirst, r); };
  // A stopped search takes no pause: its next command is refused anyway.
  const auto pause = [&] {
    if (!stop.load()) sleeper.Sleep(kPowerDownPause);
  };
  const auto readPic18 = [&](bool vppFirst, Reading& r) {
    pause();
    return ReadPic18(port, vppFirst, r);
  };
  const auto readDspic = [&](std::uint8_t option, Reading& r) {
    pause();
    return ReadDspic(port, option, r);
  };
  if (const auto done = tryFamily(Family::Pic16, kEntries, read14Bit)) return *done;
  if (const auto done = tryFamily(Family::Pic18, kEntries, readPic18)) return *done;
  if (const auto done = tryFamily(Family::DsPic30, kDspicOptions, readDspic)) return *done;
  return true;
}

}  // namespace

bool IdentifyDevice(CProgrammerPort& port, ISleeper& sleeper, DeviceIdentity& identity,
                    const std::atomic<bool>* stop) {
  identity = {};
  // As under a device operation: what an earlier command left unread is drained first, a
  // byte nobody asked for fails the command it comes before instead of passing as its answer,
  // and a stop refuses every command but the power-down.
  const std::atomic<bool> neverStopped{false};
  const std::atomic<bool>& stopFlag = stop ? *stop : neverStopped;
  port.SetOperationGuard(&stopFlag);
  port.DrainStaleInput();
  const bool ok = SearchFamilies(port, sleeper, stopFlag, identity) && !stopFlag.load();
  port.SetOperationGuard(nullptr);
  return ok;
}

std::string IdentityNames(const DeviceIdentity& identity) {
  std::string names;
  for (const int index : identity.devices)
    names += (names.empty() ? "" : "/") + std::string(kDeviceCatalogue[static_cast<std::size_t>(index)].name);
  return names;
}

std::string IdentityRevisionText(const DeviceIdentity& identity) {
  if (identity.family != Family::DsPic30) return std::to_string(identity.revision);
  // DEVREV: REV in bits 11:6 (0 is silicon A), DOT in bits 5:0.
  const std::uint32_t rev = identity.revision >> 6 & 0x3F;
  const std::uint32_t dot = identity.revision & 0x3F;
  const std::string letter = rev < 26 ? std::string(1, static_cast<char>('A' + rev)) : "#" + std::to_string(rev);
  return letter + std::to_string(dot);
}

std::string DevicesWithoutId() {
  std::string names;
  for (const DeviceEntry& entry : kDeviceCatalogue)
    if (entry.deviceId == 0) names += (names.empty() ? "" : ", ") + std::string(entry.name);
  return names;
}

}  // namespace vorel
