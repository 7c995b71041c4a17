#pragma once
// A temporary /dev, /sys and ports folder as a machine with one USB adapter has them:
//   dev/ttyUSB0 (by-id usb-Maker_Adapter_A1-if00-port0, USB 0403:6001 "Maker Adapter"),
//   dev/ttyUSB1 (a plain file), dev/ttyACM0, dev/ttyS0 (a UART), dev/ttyS1 and dev/ttyS10 (no
//   UART behind them), dev/ttyS2 (sysfs silent); the nodes are links to /dev/null, a
//   character device everyone may use. The ports folder holds
//   COM5 -> the by-id name (live), COM6 -> dev/ttyUSB9 (dangling), COM8 (a plain file) and
//   COM12 -> ../dev/ttyACM0 (relative).

#include <filesystem>

#include "link/PortSurvey.h"
#include "support/TempFolder.h"

namespace vorel::test {

class FakeSerialTree {
 public:
  FakeSerialTree();
  PortSurveyRoots Roots() const;
  std::filesystem::path Dev() const { return root.Path() / "dev"; }
  std::filesystem::path Ports() const { return root.Path() / "ports"; }
  std::filesystem::path ById() const { return Dev() / "serial/by-id/usb-Maker_Adapter_A1-if00-port0"; }

 private:
  TempFolder root;
};

}  // namespace vorel::test
