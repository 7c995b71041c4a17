#include "e2e/SimBench.h"

namespace vorel::test {

namespace {

// The in-process device, recording what the host writes.
class CountingSerialDevice : public zentrix::InProcessSerialDevice {
 public:
  CountingSerialDevice(zentrix::Programmer& programmer, std::shared_ptr<HostLineRecord> record)
      : InProcessSerialDevice(programmer), record(std::move(record)) {}
  bool WriteByte(std::uint8_t byte) override {
    if (!InProcessSerialDevice::WriteByte(byte)) return false;
    record->written.push_back(byte);
    ++record->count;
    if (record->hook) record->hook(record->count);
    return true;
  }
  bool KeepPowerDownStamp(std::int64_t nanoseconds) override {
    return record->keepsPowerDown && InProcessSerialDevice::KeepPowerDownStamp(nanoseconds);
  }

 private:
  std::shared_ptr<HostLineRecord> record;
};

}  // namespace

SimBench::SimBench(const std::string& name, const zentrix::Faults& faults, bool withProgress,
                   const std::string& seated)
    : name(name), withProgress(withProgress) {
  auto chip = zentrix::CreateChip(seated.empty() ? name : seated);
  if (!chip) return;
  zentrix::FirmwareOptions programmerOptions;
  programmerOptions.faults = faults;
  programmer = std::make_unique<zentrix::Programmer>(std::move(chip), programmerOptions);
  port = std::make_unique<CProgrammerPort>(nullptr,
                                           std::make_unique<CountingSerialDevice>(*programmer, line));
  port->SetPathResolver([](std::string_view path) { return std::string(path); });
  port->Open("COM1: baud=38400 parity=N data=8 stop=1");
  NewDeviceObject();
}

void SimBench::NewDeviceObject(const DeviceMaker& make) {
  device.reset();
  IProgressView* view = withProgress ? &progress : nullptr;
  const DeviceEntry* entry = FindDeviceEntry(FindDevice(name));
  device = !entry ? nullptr
           : make ? make(*entry, port.get(), &options, view)
                  : CreateDevice(FindDevice(name), port.get(), &options, view);
  pauses = std::make_unique<zentrix::InProcessSleeper>(*programmer);
  if (device) {
    device->SetMainWindow(&window);
    device->SetSleeper(pauses.get());
  }
}

}  // namespace vorel::test
