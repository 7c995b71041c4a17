#include "e2e/SimBench.h"

namespace vorel::test {

namespace {

// The in-process device, counting what the host writes.
class CountingSerialDevice : public zentrix::InProcessSerialDevice {
 public:
  CountingSerialDevice(zentrix::Programmer& programmer, std::shared_ptr<std::uint64_t> count)
      : InProcessSerialDevice(programmer), count(std::move(count)) {}
  bool WriteByte(std::uint8_t byte) override {
    if (!InProcessSerialDevice::WriteByte(byte)) return false;
    ++*count;
    return true;
  }

 private:
  std::shared_ptr<std::uint64_t> count;
};

}  // namespace

SimBench::SimBench(const std::string& name, const zentrix::Faults& faults, bool withProgress) {
  auto chip = zentrix::CreateChip(name);
  if (!chip) return;
  zentrix::ProgrammerOptions programmerOptions;
  programmerOptions.faults = faults;
  programmer = std::make_unique<zentrix::Programmer>(std::move(chip), programmerOptions);
  port = std::make_unique<CProgrammerPort>(nullptr, std::make_unique<CountingSerialDevice>(*programmer, hostBytes));
  port->SetPathResolver([](std::string_view path) { return std::string(path); });
  port->Open("COM1: baud=38400 parity=N data=8 stop=1");
  device = CreateDevice(FindDevice(name), port.get(), &options, withProgress ? &progress : nullptr);
  pauses = std::make_unique<zentrix::InProcessSleeper>(*programmer);
  if (device) {
    device->SetMainWindow(&window);
    device->SetSleeper(pauses.get());
  }
}

}  // namespace vorel::test
