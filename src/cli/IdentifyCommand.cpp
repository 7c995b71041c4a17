#include "cli/IdentifyCommand.h"

#include "cli/VorelCli.h"
#include "families/DeviceIdentify.h"
#include "messages/Messages.h"
#include "operations/ReportTexts.h"

namespace vorel {

const char* FamilyName(Family family) {
  switch (family) {
    case Family::Pic16: return Tr("12/14ビット");
    case Family::Pic18: return "PIC18F";
    case Family::DsPic30: return "dsPIC30F";
  }
  return "?";
}

int RunIdentify(CProgrammerPort& port, ISleeper& sleeper, std::ostream& out,
                const std::function<void(const std::string&)>& error) {
  DeviceIdentity identity;
  if (!IdentifyDevice(port, sleeper, identity)) {
    error(DeviceIdUnreadableLine());
    return kExitFailed;
  }
  const std::string noId = TrFormat("%s にはデバイスIDがないため識別できません", DevicesWithoutId().c_str());
  switch (identity.outcome) {
    case IdentifyOutcome::Identified:
      out << TrFormat("%s (リビジョン %s)\n", IdentityNames(identity).c_str(), IdentityRevisionText(identity).c_str());
      return kExitOk;
    case IdentifyOutcome::UnknownId:
      error(identity.family == Family::Pic16
                ? TrFormat("%s のデバイスID 0x%04X を持つデバイスは一覧にありません (%s)", FamilyName(*identity.family),
                           identity.rawId, noId.c_str())
                : TrFormat("%s のデバイスID 0x%04X を持つデバイスは一覧にありません", FamilyName(*identity.family),
                           identity.rawId));
      break;
    case IdentifyOutcome::NoId:
      error(
          TrFormat("デバイスID 0x%04X: デバイスIDを持つチップが応答しませんでした (%s)", identity.rawId, noId.c_str()));
      break;
    case IdentifyOutcome::NothingAnswered:
      error(TrFormat("デバイスID 0x0000: チップが応答しませんでした (%s)", noId.c_str()));
      break;
  }
  return kExitFailed;
}

}  // namespace vorel
