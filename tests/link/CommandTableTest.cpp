#include "CommandTable.h"

namespace vorel::test {
namespace {

TEST_P(CommandTable, SendsExactlyTheScriptedBytes) {
  const CommandCase& row = GetParam();
  ScriptedLink link(row.script);
  ASSERT_TRUE(link.port.IsConnected());
  EXPECT_EQ(row.call(link.port), row.result);
  EXPECT_EQ(link.Sent(), link.Expected());
  EXPECT_TRUE(link.device.Done()) << "the programmer's script was not played to its end";
}

// Pattern A, the command byte alone: every method that is nothing more.
struct PlainCommand {
  const char* name;
  std::uint8_t byte;
  bool (CProgrammerPort::*method)();
};

std::ostream& operator<<(std::ostream& out, const PlainCommand& row) { return out << row.name; }

class PlainCommands : public testing::TestWithParam<PlainCommand> {};

TEST_P(PlainCommands, AcceptOnlyA5) {
  const PlainCommand& row = GetParam();
  char command[8];
  std::snprintf(command, sizeof command, "H %02X", row.byte);
  for (const auto& [reply, result] : {std::pair{" P A5", true}, {" P 00", false}, {" P 5A", false}, {"", false}}) {
    SCOPED_TRACE(std::string(command) + reply);
    ScriptedLink link(std::string(command) + reply);
    EXPECT_EQ((link.port.*row.method)(), result);
    EXPECT_EQ(link.Sent(), link.Expected());
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllGroups, PlainCommands,
    testing::Values(PlainCommand{"Ping", 0x00, &CProgrammerPort::Ping},
                    PlainCommand{"PowerOnVddFirst", 0x03, &CProgrammerPort::PowerOnVddFirst},
                    PlainCommand{"PowerOffVppFirst", 0x04, &CProgrammerPort::PowerOffVppFirst},
                    PlainCommand{"PowerOnVppFirst", 0x05, &CProgrammerPort::PowerOnVppFirst},
                    PlainCommand{"PowerOffVddFirst", 0x06, &CProgrammerPort::PowerOffVddFirst},
                    PlainCommand{"EnterEnhancedIcsp", 0x07, &CProgrammerPort::EnterEnhancedIcsp},
                    PlainCommand{"ExitEnhancedIcsp", 0x08, &CProgrammerPort::ExitEnhancedIcsp},
                    PlainCommand{"SetVddOn", 0x0B, &CProgrammerPort::SetVddOn},
                    PlainCommand{"SetVddOff", 0x0C, &CProgrammerPort::SetVddOff},
                    PlainCommand{"Pic18StartDataWriteAlt", 0x28, &CProgrammerPort::Pic18StartDataWriteAlt},
                    PlainCommand{"Pic18StartDataWrite", 0x29, &CProgrammerPort::Pic18StartDataWrite},
                    PlainCommand{"Pic18EndDataWrite", 0x2C, &CProgrammerPort::Pic18EndDataWrite},
                    PlainCommand{"DspicStartWrite", 0x38, &CProgrammerPort::DspicStartWrite},
                    PlainCommand{"I2cStart", 0x40, &CProgrammerPort::I2cStart},
                    PlainCommand{"I2cStop", 0x41, &CProgrammerPort::I2cStop},
                    PlainCommand{"SpiSelect", 0x48, &CProgrammerPort::SpiSelect},
                    PlainCommand{"SpiDeselect", 0x49, &CProgrammerPort::SpiDeselect}),
    [](const testing::TestParamInfo<PlainCommand>& info) { return std::string(info.param.name); });

// A port that stops taking bytes fails the command there: no acknowledge is awaited and
// nothing further is written.
TEST(CommandFraming, FailedWriteEndsTheCommand) {
  ScriptedLink link("H 12 P A5 H 02 FF 3F P A5");
  link.device.failWritesFrom = 2;  // the data low byte
  EXPECT_FALSE(link.port.LoadDataWord(0x02, 0x3FFF));
  EXPECT_EQ(link.Sent(), "12 02");
  EXPECT_EQ(link.device.readRequests.size(), 1u);  // only the command's acknowledge

  ScriptedLink dead("H 00 P A5");
  dead.device.failWritesFrom = 0;
  EXPECT_FALSE(dead.port.Ping());
  EXPECT_TRUE(dead.device.readRequests.empty());
}

}  // namespace
}  // namespace vorel::test
