#pragma once
// A CProgrammerPort opened on a scripted programmer: the fixture of byte-exact protocol tests.
//
//   test::ScriptedLink link("H 12 P A5 H 02 FF 3F P A5");
//   EXPECT_TRUE(link.port.LoadDataWord(0x02, 0x3FFF));
//   EXPECT_EQ(link.Sent(), link.Expected());
//   EXPECT_TRUE(link.device.Done());

#include <memory>
#include <string>
#include <string_view>

#include "link/ProgrammerPort.h"
#include "support/ScriptedSerialDevice.h"

namespace vorel::test {

class ScriptedLink {
 public:
  // Opens "COM5: baud=38400 parity=N data=8 stop=1"; device names are used as paths.
  explicit ScriptedLink(std::string_view script = {}, IMessageSink* messages = nullptr);

  // What the host wrote and what the script expected, as hex text.
  std::string Sent() const { return Hex(device.written); }
  std::string Expected() const { return Hex(device.ExpectedHostBytes()); }

 private:
  ScriptedLink(std::unique_ptr<ScriptedSerialDevice> owned, IMessageSink* messages);

 public:
  ScriptedSerialDevice& device;  // owned by the port
  CProgrammerPort port;
};

}  // namespace vorel::test
