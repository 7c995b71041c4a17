#pragma once
// A host device object wired to a simulated programmer with a simulated chip in
// its socket, with recorders on the progress view and the main window. The
// device's pauses move the simulated chip's clock.

#include <memory>
#include <string>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "link/ProgrammerPort.h"
#include "sim/Chip.h"
#include "sim/InProcessSerialDevice.h"
#include "sim/Programmer.h"
#include "support/DeviceRecorders.h"

namespace vorel::test {

class SimBench {
 public:
  explicit SimBench(const std::string& name, const zentrix::Faults& faults = {}, bool withProgress = true);

  // False when the simulator or the catalogue lacks the chip.
  bool Ready() const { return device != nullptr; }
  CTargetDevice& Device() { return *device; }
  zentrix::Chip& Chip() { return programmer->Target(); }
  const MemoryLayout& Layout() const { return device->Layout(); }
  // Bytes the host has written so far.
  std::uint64_t HostBytes() const { return *hostBytes; }

  ProgrammerOptions options;
  RecordingProgressView progress;
  RecordingMainWindow window;

 private:
  std::unique_ptr<zentrix::Programmer> programmer;
  std::unique_ptr<zentrix::InProcessSleeper> pauses;
  std::shared_ptr<std::uint64_t> hostBytes = std::make_shared<std::uint64_t>(0);
  std::unique_ptr<CProgrammerPort> port;
  std::unique_ptr<CTargetDevice> device;
};

}  // namespace vorel::test
