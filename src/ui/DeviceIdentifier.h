#pragma once
// "デバイス自動認識": reads the device ID of the chip in the socket with the core's
// IdentifyDevice on a worker thread (it pauses between the families' entries, so the
// window keeps running meanwhile), and says what was found as the box's text.

#include <string>

#include "device/OperationSeams.h"
#include "families/DeviceIdentify.h"
#include "link/MessageSink.h"

namespace vorel {

class CProgrammerPort;

// False when a programmer command failed. `waiter` keeps the calling thread's events going.
bool IdentifyOnWorker(CProgrammerPort& port, ISleeper& sleeper, IOperationWaiter& waiter, DeviceIdentity& identity);

// The catalogue device to select for the identity: the selected one when it owns the ID
// (several devices can share one), else the first owner this version can program; -1 for none.
int DeviceToSelect(const DeviceIdentity& identity, int selectedIndex);

// The box: the device (or devices) and the revision with the information icon, or why no
// device was recognised with the warning icon.
std::string IdentifyReport(const DeviceIdentity& identity, int selected, MessageIcon& icon);

}  // namespace vorel
