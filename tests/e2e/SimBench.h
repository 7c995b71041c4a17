#pragma once
// A host device object wired to a simulated programmer with a simulated chip in
// its socket, with recorders on the progress view and the main window. The
// device's pauses move the simulated chip's clock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "link/ProgrammerPort.h"
#include "sim/Chip.h"
#include "sim/InProcessSerialDevice.h"
#include "sim/Programmer.h"
#include "support/DeviceRecorders.h"

namespace vorel::test {

// What the host wrote, shared with the serial device that records it.
struct HostLineRecord {
  std::uint64_t count = 0;
  std::vector<std::uint8_t> written;
  std::function<void(std::uint64_t)> hook;
  bool keepsPowerDown = true;  // as the in-process device does; false: as a port that keeps nothing
};

// Makes the device object of a bench; the catalogue's class when none is given.
using DeviceMaker = std::function<std::unique_ptr<CTargetDevice>(const DeviceEntry&, CProgrammerPort*,
                                                                  ProgrammerOptions*, IProgressView*)>;

class SimBench {
 public:
  // `seated`: the chip in the socket when it is not a `name`.
  explicit SimBench(const std::string& name, const zentrix::Faults& faults = {}, bool withProgress = true,
                    const std::string& seated = {});

  // False when the simulator or the catalogue lacks the chip.
  bool Ready() const { return device != nullptr; }
  CTargetDevice& Device() { return *device; }
  zentrix::Chip& Chip() { return programmer->Target(); }
  const MemoryLayout& Layout() const { return device->Layout(); }
  // Bytes the host has written so far.
  std::uint64_t HostBytes() const { return line->count; }
  // Every host byte, in order.
  const std::vector<std::uint8_t>& HostTraffic() const { return line->written; }
  // Called on the writing thread after each host byte with its number (from 1).
  void OnHostByte(std::function<void(std::uint64_t)> hook) { line->hook = std::move(hook); }
  zentrix::Programmer& Firmware() { return *programmer; }
  CProgrammerPort& Port() { return *port; }
  // A new device object on the same port and chip, as the next run of a program makes one.
  void NewDeviceObject(const DeviceMaker& make = nullptr);
  // Whether the serial device keeps the target's power-down for the next program (it does).
  void KeepPowerDown(bool keep) { line->keepsPowerDown = keep; }
  // The pauses' sleeper (the simulated chip's clock moves by them).
  ISleeper& Pauses() { return *pauses; }

  ProgrammerOptions options;
  RecordingProgressView progress;
  RecordingMainWindow window;

 private:
  std::string name;
  bool withProgress;
  std::unique_ptr<zentrix::Programmer> programmer;
  std::unique_ptr<zentrix::InProcessSleeper> pauses;
  std::shared_ptr<HostLineRecord> line = std::make_shared<HostLineRecord>();
  std::unique_ptr<CProgrammerPort> port;
  std::unique_ptr<CTargetDevice> device;
};

}  // namespace vorel::test
