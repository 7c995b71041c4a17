#include "e2e/SimBench.h"

namespace vorel::test {

SimBench::SimBench(const std::string& name, const zentrix::Faults& faults, bool withProgress) {
  auto chip = zentrix::CreateChip(name);
  if (!chip) return;
  zentrix::ProgrammerOptions programmerOptions;
  programmerOptions.faults = faults;
  programmer = std::make_unique<zentrix::Programmer>(std::move(chip), programmerOptions);
  port = std::make_unique<CProgrammerPort>(nullptr, std::make_unique<zentrix::InProcessSerialDevice>(*programmer));
  port->SetPathResolver([](std::string_view path) { return std::string(path); });
  port->Open("COM1: baud=38400 parity=N data=8 stop=1");
  device = CreateDevice(FindDevice(name), port.get(), &options, withProgress ? &progress : nullptr);
  if (device) device->SetMainWindow(&window);
}

}  // namespace vorel::test
