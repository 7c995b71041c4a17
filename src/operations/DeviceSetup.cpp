#include "operations/DeviceSetup.h"

#include "device/DeviceCatalogue.h"

namespace vorel {

std::unique_ptr<CTargetDevice> SetUpDevice(int index, CProgrammerPort* port, ProgrammerOptions* options,
                                           IProgressView* progress, const DeviceSeams& seams) {
  std::unique_ptr<CTargetDevice> device = CreateDevice(index, port, options, progress);
  if (!device) return nullptr;
  device->SetMainWindow(seams.mainWindow);
  device->SetWaiter(seams.waiter);
  device->SetMessageSink(seams.messages);
  device->SetSleeper(seams.sleeper);
  return device;
}

}  // namespace vorel
