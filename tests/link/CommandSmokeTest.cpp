#include <gtest/gtest.h>

#include "link/ProgrammerPort.h"
#include "support/ScriptedSerialDevice.h"

namespace vorel {
namespace {

TEST(CommandSmokeTest, LoadDataWordOverAScriptedProgrammer) {
  auto device = std::make_unique<test::ScriptedSerialDevice>("H 12 P A5 H 02 FF 3F P A5");
  test::ScriptedSerialDevice& script = *device;
  CProgrammerPort port(nullptr, std::move(device));
  port.SetPathResolver([](std::string_view name) { return std::string(name); });
  port.Open("COM5: baud=38400 parity=N data=8 stop=1");
  ASSERT_TRUE(port.IsConnected());
  EXPECT_TRUE(port.LoadDataWord(0x02, 0x3FFF));
  EXPECT_EQ(script.written, script.ExpectedHostBytes());
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(port.Ping());  // past the script the programmer is silent
}

}  // namespace
}  // namespace vorel
