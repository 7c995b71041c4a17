// The one place where the catalogue's device classes meet their implementations.
// A new family class joins by returning Make<CItsClass>(...) for its DeviceClass.

#include "device/DeviceCatalogue.h"
#include "families/BaselineDevices.h"
#include "families/CalibrationDevices.h"
#include "families/DsPic30Devices.h"
#include "families/MidRangeDevices.h"
#include "families/Pic18Devices.h"
#include "families/RowDevices.h"

namespace vorel {

namespace {

template <typename Device>
std::unique_ptr<CTargetDevice> Make(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                                    IProgressView* progress) {
  return std::make_unique<FinalDevice<Device>>(entry, port, options, progress);
}

}  // namespace

std::unique_ptr<CTargetDevice> CreateDevice(int index, CProgrammerPort* port, ProgrammerOptions* options,
                                            IProgressView* progress) {
  const DeviceEntry* entry = FindDeviceEntry(index);
  if (!entry) return nullptr;
  switch (entry->deviceClass) {
    case DeviceClass::Pic16F84A: return Make<CPic16F84A>(*entry, port, options, progress);
    case DeviceClass::Pic16F84: return Make<CPic16F84>(*entry, port, options, progress);
    case DeviceClass::Pic16F716: return Make<CPic16F716>(*entry, port, options, progress);
    case DeviceClass::Pic16F7x: return Make<CPic16F7x>(*entry, port, options, progress);
    case DeviceClass::Pic16F62xA: return Make<CPic16F62xA>(*entry, port, options, progress);
    case DeviceClass::Pic12F629: return Make<CPic12F629>(*entry, port, options, progress);
    case DeviceClass::Pic16F54: return Make<CPic16F54>(*entry, port, options, progress);
    case DeviceClass::Pic12F508: return Make<CPic12F508>(*entry, port, options, progress);
    case DeviceClass::Pic16F87xA: return Make<CPic16F87xA>(*entry, port, options, progress);
    case DeviceClass::Pic16F91x: return Make<CPic16F91x>(*entry, port, options, progress);
    case DeviceClass::Pic16F818: return Make<CPic16F818>(*entry, port, options, progress);
    case DeviceClass::Pic18FXX2: return Make<CPic18FXX2>(*entry, port, options, progress);
    case DeviceClass::Pic18F2431: return Make<CPic18F2431>(*entry, port, options, progress);
    case DeviceClass::Pic18F1220: return Make<CPic18F1220>(*entry, port, options, progress);
    case DeviceClass::Pic18F2550: return Make<CPic18F2550>(*entry, port, options, progress);
    case DeviceClass::DsPic30F: return Make<CDsPic30F>(*entry, port, options, progress);
    case DeviceClass::DsPic30F4012: return Make<CDsPic30F4012>(*entry, port, options, progress);
  }
  return nullptr;
}

}  // namespace vorel
