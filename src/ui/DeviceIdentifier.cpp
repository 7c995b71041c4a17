#include "ui/DeviceIdentifier.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

bool IdentifyOnWorker(CProgrammerPort& port, ISleeper& sleeper, IOperationWaiter& waiter, DeviceIdentity& identity) {
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread worker([&] {
    ok = IdentifyDevice(port, sleeper, identity);
    done = true;
    waiter.Wake();
  });
  waiter.WaitUntil([&] { return done.load(); });
  worker.join();
  return ok;
}

int DeviceToSelect(const DeviceIdentity& identity, int selectedIndex) {
  if (identity.outcome != IdentifyOutcome::Identified) return -1;
  const std::vector<int>& owners = identity.devices;
  if (std::find(owners.begin(), owners.end(), selectedIndex) != owners.end()) return selectedIndex;
  for (const int index : owners)
    if (CreateDevice(index, nullptr, nullptr, nullptr)) return index;
  return -1;
}

std::string IdentifyReport(const DeviceIdentity& identity, int selected, MessageIcon& icon) {
  icon = MessageIcon::Warning;
  const std::string notRecognised = Tr("ソケットのデバイスを認識できませんでした。\n");
  const std::string withoutId = TrFormat("%s はデバイスIDを持たないため認識できません。", DevicesWithoutId().c_str());
  switch (identity.outcome) {
    case IdentifyOutcome::Identified: {
      std::string text = TrFormat("デバイス : %s\nリビジョン : %s", IdentityNames(identity).c_str(),
                                  IdentityRevisionText(identity).c_str());
      if (selected < 0) return text + Tr("\nこのデバイスは選択できません。");
      icon = MessageIcon::Information;
      if (identity.devices.size() > 1)
        text += TrFormat("\n%s を選択しました。", std::string(kDeviceCatalogue[selected].name).c_str());
      return text;
    }
    case IdentifyOutcome::UnknownId: {
      const std::string text = notRecognised + TrFormat("デバイスID %04XH のデバイスはありません。", unsigned{identity.rawId});
      // A 12-bit chip reads as an unknown 14-bit ID: the devices without one are the likely answer.
      return identity.family == Family::Pic16 ? text + "\n" + withoutId : text;
    }
    case IdentifyOutcome::NoId:
    case IdentifyOutcome::NothingAnswered:
      break;
  }
  return notRecognised + Tr("デバイスIDを返すデバイスが応答しませんでした。\n") + withoutId;
}

}  // namespace vorel
