#include "cli/IdentifyCommand.h"

#include "cli/VorelCli.h"
#include "families/DeviceIdentify.h"
#include "link/TextFormat.h"
#include "operations/ReportTexts.h"

namespace vorel {

const char* FamilyName(Family family) {
  switch (family) {
    case Family::Pic16: return "12/14-bit";
    case Family::Pic18: return "PIC18F";
    case Family::DsPic30: return "dsPIC30F";
  }
  return "?";
}

int RunIdentify(CProgrammerPort& port, ISleeper& sleeper, std::ostream& out,
                const std::function<void(const std::string&)>& error, std::optional<DeviceIdentity>* found) {
  DeviceIdentity identity;
  if (!IdentifyDevice(port, sleeper, identity)) {
    error(DeviceIdUnreadableLine());
    return kExitFailed;
  }
  if (found) *found = identity;
  const std::string noId = DevicesWithoutId() + " have no device ID and cannot be identified";
  switch (identity.outcome) {
    case IdentifyOutcome::Identified:
      out << IdentityNames(identity) << " (revision " << IdentityRevisionText(identity) << ")\n";
      return kExitOk;
    case IdentifyOutcome::UnknownId:
      error(FormatText("%s device ID 0x%04X belongs to no catalogue device", FamilyName(*identity.family),
                       identity.rawId) +
            (identity.family == Family::Pic16 ? " (" + noId + ")" : ""));
      break;
    case IdentifyOutcome::NoId:
      error(FormatText("device ID 0x%04X: no chip with a device ID answered (", identity.rawId) + noId + ")");
      break;
    case IdentifyOutcome::NothingAnswered:
      error("device ID 0x0000: no chip answered (" + noId + ")");
      break;
  }
  return kExitFailed;
}

}  // namespace vorel
