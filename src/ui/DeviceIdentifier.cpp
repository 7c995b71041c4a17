#include "ui/DeviceIdentifier.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "link/TextFormat.h"

namespace vorel {

bool IdentifyOnWorker(CProgrammerPort& port, ISleeper& sleeper, IOperationWaiter& waiter, DeviceIdentity& identity,
                      const std::atomic<bool>* stop) {
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread worker([&] {
    ok = IdentifyDevice(port, sleeper, identity, stop);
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
    if (IsOfferedInMenu(index) && CreateDevice(index, nullptr, nullptr, nullptr)) return index;
  return -1;
}

std::string IdentifyReport(const DeviceIdentity& identity, int selected, MessageIcon& icon) {
  icon = MessageIcon::Warning;
  const std::string notRecognised = "ソケットのデバイスを認識できませんでした。\n";
  const std::string withoutId = DevicesWithoutId() + " はデバイスIDを持たないため認識できません。";
  switch (identity.outcome) {
    case IdentifyOutcome::Identified: {
      std::string text = "デバイス : " + IdentityNames(identity) + "\nリビジョン : " + IdentityRevisionText(identity);
      if (selected < 0) return text + "\nこのデバイスは選択できません。";
      icon = MessageIcon::Information;
      if (identity.devices.size() > 1) text += "\n" + std::string(kDeviceCatalogue[selected].name) + " を選択しました。";
      return text;
    }
    case IdentifyOutcome::UnknownId:
      return notRecognised + FormatText("デバイスID %04XH のデバイスはありません。", unsigned{identity.rawId});
    case IdentifyOutcome::NoId:
    case IdentifyOutcome::NothingAnswered:
      break;
  }
  return notRecognised + "デバイスIDを返すデバイスが応答しませんでした。\n" + withoutId;
}

}  // namespace vorel
