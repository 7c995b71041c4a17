#include "support/FakeSerialTree.h"

#include <fstream>

namespace vorel::test {

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text << "\n";
}

}  // namespace

FakeSerialTree::FakeSerialTree() {
  const fs::path dev = Dev(), sys = root.Path() / "sys", ports = Ports();
  fs::create_directories(dev / "serial/by-id");
  fs::create_directories(ports);
  for (const char* name : {"ttyUSB0", "ttyACM0", "ttyS0", "ttyS1", "ttyS2", "ttyS10"})
    fs::create_symlink("/dev/null", dev / name);
  Write(dev / "ttyUSB1", "");
  Write(dev / "ttyUSBx", "");  // not a device name
  fs::create_symlink("../../ttyUSB0", ById());

  const fs::path usb = sys / "devices/pci0000:00/usb1/1-1";
  Write(usb / "idVendor", "0403");
  Write(usb / "idProduct", "6001");
  Write(usb / "manufacturer", "Maker");
  Write(usb / "product", "Adapter");
  fs::create_directories(usb / "1-1:1.0/ttyUSB0");
  fs::create_directories(sys / "class/tty/ttyUSB0");
  fs::create_symlink(usb / "1-1:1.0/ttyUSB0", sys / "class/tty/ttyUSB0/device");
  Write(sys / "class/tty/ttyS0/type", "4");
  Write(sys / "class/tty/ttyS1/type", "0");
  Write(sys / "class/tty/ttyS10/type", "0");

  fs::create_symlink(ById(), ports / "COM5");
  fs::create_symlink(dev / "ttyUSB9", ports / "COM6");
  Write(ports / "COM8", "");
  fs::create_symlink("../dev/ttyACM0", ports / "COM12");
}

PortSurveyRoots FakeSerialTree::Roots() const {
  return {.portsFolder = Ports().string(), .devRoot = Dev().string(), .sysRoot = (root.Path() / "sys").string()};
}

}  // namespace vorel::test
