#pragma once
// A device object as every front end sets it up: the catalogue class on the port, with the
// options and the front end's seams. The window, vorel-cli and the demo all make theirs here.

#include <memory>

#include "device/OperationSeams.h"
#include "device/TargetDevice.h"
#include "link/MessageSink.h"

namespace vorel {

class CProgrammerPort;

// The seams a front end hands every device; null: the device's own (a condition variable,
// real time, no main window, no boxes).
struct DeviceSeams {
  IMainWindow* mainWindow = nullptr;
  IOperationWaiter* waiter = nullptr;
  IMessageSink* messages = nullptr;
  ISleeper* sleeper = nullptr;
};

// The device of catalogue index `index`; null outside the catalogue. Prepare is left to the
// caller: it runs once the programmer has answered.
std::unique_ptr<CTargetDevice> SetUpDevice(int index, CProgrammerPort* port, ProgrammerOptions* options,
                                           IProgressView* progress, const DeviceSeams& seams);

}  // namespace vorel
