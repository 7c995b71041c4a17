#include <gtest/gtest.h>

#include "link/ProgrammerPort.h"
#include "support/Recorders.h"
#include "support/ScriptedSerialDevice.h"

namespace vorel::test {
namespace {

constexpr const char* kBadDefinition = "Device definition string must start with \"COMn:\".\n";

struct DefinitionCase {
  const char* name;
  std::string definition;
  const char* openedPath;  // null: nothing may be opened
  std::string message;     // empty: no box
};

std::ostream& operator<<(std::ostream& out, const DefinitionCase& row) { return out << row.name; }

const std::string k15 = "COM456789012345";   // the longest name the device path holds
const std::string k16 = "COM4567890123456";  // one more
const std::string k20 = "COM45678901234567890";  // the colon is the 21st character

const DefinitionCase kDefinitionCases[] = {
    {"StartUpFormat", "COM5: baud=38400 parity=N data=8 stop=1", "COM5", ""},
    {"LowerCaseCom", "com12: baud=38400 parity=N data=8 stop=1", "com12", ""},
    {"MixedCaseCom", "cOm3: baud=38400", "cOm3", ""},
    {"NotCom", "LPT1: baud=38400 parity=N data=8 stop=1", nullptr,
     std::string(kBadDefinition) + "LPT1: baud=38400 parity=N data=8 stop=1"},
    {"NoColon", "COM5 baud=38400 parity=N data=8 stop=1", nullptr,
     std::string(kBadDefinition) + "COM5 baud=38400 parity=N data=8 stop=1"},
    {"ColonPastTwentyCharacters", k20 + ": baud=38400", nullptr, kBadDefinition + k20 + ": baud=38400"},
    {"FifteenCharacterName", k15 + ": baud=38400", k15.c_str(), ""},
    {"SixteenCharacterName", k16 + ": baud=38400", nullptr, kBadDefinition + k16 + ": baud=38400"},
    {"ShortString", "CO", nullptr, std::string(kBadDefinition) + "CO"},
    {"EndsAtTheColon", "COM5:", "COM5", ""},
    {"EndsOneAfterTheColon", "COM5: ", "COM5", ""},
    // The character after the colon is skipped whatever it is.
    {"NoBlankAfterTheColon", "COM5:baud=38400", "COM5", "Cannot analyze device definition string.\naud=38400"},
    {"UnknownKey", "COM5: baud=38400 flow=none", "COM5",
     "Cannot analyze device definition string.\nbaud=38400 flow=none"},
    {"UnsupportedBaud", "COM5: baud=12345", "COM5", "Cannot analyze device definition string.\nbaud=12345"},
};

class DefinitionString : public testing::TestWithParam<DefinitionCase> {};

TEST_P(DefinitionString, OpensTheNameOrSaysWhy) {
  const DefinitionCase& row = GetParam();
  RecordingMessageSink messages;
  auto owned = std::make_unique<ScriptedSerialDevice>();
  ScriptedSerialDevice& device = *owned;
  CProgrammerPort port(&messages, std::move(owned));
  port.SetPathResolver([](std::string_view name) { return std::string(name); });

  port.Open(row.definition);

  const bool accepted = row.openedPath && row.message.empty();
  EXPECT_EQ(port.IsConnected(), accepted);
  EXPECT_EQ(device.IsOpen(), accepted) << "a refused mode text must close the device again";
  if (row.openedPath)
    EXPECT_EQ(device.openedPaths, std::vector<std::string>{row.openedPath});
  else
    EXPECT_TRUE(device.openedPaths.empty());
  if (row.message.empty()) {
    EXPECT_TRUE(messages.shown.empty());
  } else {
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, row.message);
    EXPECT_EQ(messages.shown[0].caption, "Error");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
  }
}

INSTANTIATE_TEST_SUITE_P(Link, DefinitionString, testing::ValuesIn(kDefinitionCases),
                         [](const testing::TestParamInfo<DefinitionCase>& info) { return info.param.name; });

TEST(DefinitionStringTest, StartUpFormatAppliesTheModeAndPurgesBothQueues) {
  auto owned = std::make_unique<ScriptedSerialDevice>();
  ScriptedSerialDevice& device = *owned;
  CProgrammerPort port(nullptr, std::move(owned));
  port.SetPathResolver([](std::string_view name) { return "/dev/ports/" + std::string(name); });
  port.Open("COM5: baud=38400 parity=N data=8 stop=1");
  ASSERT_TRUE(port.IsConnected());
  EXPECT_EQ(device.openedPaths, std::vector<std::string>{"/dev/ports/COM5"});
  ASSERT_EQ(device.modes.size(), 1u);
  EXPECT_EQ(device.modes[0].baud, 38400);
  EXPECT_EQ(device.modes[0].parity, 'N');
  EXPECT_EQ(device.modes[0].dataBits, 8);
  EXPECT_EQ(device.modes[0].stopTenths, 10);
  EXPECT_EQ(device.purges, 1);
}

TEST(DefinitionStringTest, CannotOpenNamesThePathActuallyOpened) {
  RecordingMessageSink messages;
  auto owned = std::make_unique<ScriptedSerialDevice>();
  owned->failOpen = true;
  CProgrammerPort port(&messages, std::move(owned));
  port.SetPathResolver([](std::string_view) { return std::string("/dev/ttyS98"); });
  port.Open("COM99: baud=38400 parity=N data=8 stop=1");
  EXPECT_FALSE(port.IsConnected());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot open /dev/ttyS98.");
}

TEST(DefinitionStringTest, OpenPathChecksTheModeAndDrains) {
  RecordingMessageSink messages;
  auto owned = std::make_unique<ScriptedSerialDevice>("P 11 22 H 00 P A5");
  ScriptedSerialDevice& device = *owned;
  CProgrammerPort port(&messages, std::move(owned));

  port.OpenPath("/dev/ttyUSB0", "baud=38400 parity=Q");
  EXPECT_FALSE(port.IsConnected());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot analyze device definition string.\nbaud=38400 parity=Q");

  port.OpenPath("/dev/ttyUSB0", "baud=38400 parity=N data=8 stop=1");
  EXPECT_TRUE(port.IsConnected());
  EXPECT_EQ(device.openedPaths, (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB0"}));
  EXPECT_TRUE(port.Ping()) << "the stale 11 22 must have been drained";

  device.absentPaths = {"/dev/ttyUSB1"};
  port.OpenPath("/dev/ttyUSB1", "baud=38400");
  EXPECT_FALSE(port.IsConnected());
  EXPECT_EQ(messages.shown.back().text, "Cannot open /dev/ttyUSB1.");
}

struct ModeCase {
  const char* text;
  bool accepted;
  SerialMode expected;
};

TEST(SerialModeTest, KeyValuePairs) {
  const ModeCase cases[] = {
      {"baud=38400 parity=N data=8 stop=1", true, {38400, 'N', 8, 10}},
      {"", true, {38400, 'N', 8, 10}},
      {"  baud=9600   parity=e ", true, {9600, 'E', 8, 10}},
      {"BAUD=115200 PARITY=O DATA=7 STOP=2", true, {115200, 'O', 7, 20}},
      {"parity=M data=5 stop=1.5", true, {38400, 'M', 5, 15}},
      {"parity=s data=6", true, {38400, 'S', 6, 10}},
      {"baud=38400 baud=1200", true, {1200, 'N', 8, 10}},
      {"baud=12345", false, {}},
      {"baud=", false, {}},
      {"baud=96x", false, {}},
      {"parity=X", false, {}},
      {"parity=NN", false, {}},
      {"data=4", false, {}},
      {"data=9", false, {}},
      {"stop=3", false, {}},
      {"stop=1.0", false, {}},
      {"xon=on", false, {}},
      {"baud", false, {}},
      {"=38400", false, {}},
  };
  for (const ModeCase& row : cases) {
    SCOPED_TRACE(row.text);
    SerialMode mode;
    mode.baud = 38400;
    EXPECT_EQ(ParseSerialMode(row.text, mode), row.accepted);
    const SerialMode& expected = row.accepted ? row.expected : SerialMode{};
    EXPECT_EQ(mode.baud, expected.baud) << "a refused text leaves the mode unchanged";
    EXPECT_EQ(mode.parity, expected.parity);
    EXPECT_EQ(mode.dataBits, expected.dataBits);
    EXPECT_EQ(mode.stopTenths, expected.stopTenths);
  }
}

}  // namespace
}  // namespace vorel::test
