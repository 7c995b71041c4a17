#include "link/Startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "link/PosixSerialDevice.h"
#include "support/PseudoTerminal.h"
#include "support/Recorders.h"
#include "support/ScriptedSerialDevice.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using namespace std::chrono_literals;

std::string NotFound(const std::string& port) {
  return port + "にZentrixが見つかりません。\n接続を確認してください。";
}

// The application's pieces with a scripted programmer: the port's boxes and the start-up's
// boxes go to the same recorder, as in the GUI.
struct StartupRig {
  explicit StartupRig(std::string_view script) {
    auto owned = std::make_unique<ScriptedSerialDevice>(script);
    device = owned.get();
    port = std::make_unique<CProgrammerPort>(&messages, std::move(owned));
    port->SetPathResolver([](std::string_view name) { return std::string(name); });
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const ShownMessage& shown : messages.shown) texts.push_back(shown.text);
    return texts;
  }

  RecordingMessageSink messages;
  ScriptedPortChooser chooser;
  ScriptedSerialDevice* device = nullptr;
  std::unique_ptr<CProgrammerPort> port;
};

TEST(StartupTest, CancelFirstOpensNothing) {
  StartupRig rig("");
  rig.chooser.choices = {std::nullopt};
  EXPECT_FALSE(RunStartup(*rig.port, rig.chooser, rig.messages));
  EXPECT_EQ(rig.chooser.preselected, std::vector<int>{5});
  EXPECT_TRUE(rig.device->openedPaths.empty());
  EXPECT_TRUE(rig.messages.shown.empty());
}

TEST(StartupTest, ProgrammerOnTheFirstChoiceStaysOpen) {
  StartupRig rig("H 00 P A5");
  rig.chooser.choices = {5};
  int portNumber = kDefaultPortNumber;
  EXPECT_TRUE(RunStartup(*rig.port, rig.chooser, rig.messages, portNumber));
  EXPECT_EQ(portNumber, 5);
  EXPECT_TRUE(rig.port->IsConnected());
  EXPECT_EQ(rig.device->openedPaths, std::vector<std::string>{"COM5"});
  ASSERT_EQ(rig.device->modes.size(), 1u);
  EXPECT_EQ(rig.device->modes[0].baud, 38400);
  EXPECT_TRUE(rig.device->Done());
  EXPECT_TRUE(rig.messages.shown.empty());
}

TEST(StartupTest, NoAnswerNamesThePortAndAsksAgainWithTheLastChoice) {
  StartupRig rig("H 00");  // silence
  rig.chooser.choices = {3, std::nullopt};
  int portNumber = kDefaultPortNumber;
  EXPECT_FALSE(RunStartup(*rig.port, rig.chooser, rig.messages, portNumber));
  EXPECT_EQ(rig.chooser.preselected, (std::vector<int>{5, 3}));
  ASSERT_EQ(rig.messages.shown.size(), 1u);
  const ShownMessage& shown = rig.messages.shown[0];
  EXPECT_EQ(shown.text, NotFound("COM3"));
  EXPECT_EQ(shown.caption, "Vorel");
  EXPECT_EQ(shown.icon, MessageIcon::Error);
  EXPECT_EQ(shown.buttons, MessageButtons::Ok);
  // Cancel after a failed attempt leaves nothing open.
  EXPECT_FALSE(rig.port->IsConnected());
  EXPECT_FALSE(rig.device->IsOpen());
}

TEST(StartupTest, PortThatCannotOpenShowsOnlyThePortsBox) {
  StartupRig rig("H 00 P A5");
  rig.device->absentPaths = {"COM7", "COM0"};
  rig.chooser.choices = {7, 0, 2};  // 0: OK with nothing selected
  int portNumber = kDefaultPortNumber;
  EXPECT_TRUE(RunStartup(*rig.port, rig.chooser, rig.messages, portNumber));
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{"Cannot open COM7.", "Cannot open COM0."}));
  EXPECT_EQ(rig.chooser.preselected, (std::vector<int>{5, 7, 0}));
  EXPECT_EQ(portNumber, 2);
  EXPECT_TRUE(rig.port->IsConnected());
}

TEST(StartupTest, WrongAnswerThenARetryOnTheSamePort) {
  // Every ping of the presence check answered wrong on the first try of COM3.
  StartupRig rig("H 00 P 00 H 00 P 00 H 00 P 00 H 00 P A5");
  rig.chooser.choices = {3, 3};
  EXPECT_TRUE(RunStartup(*rig.port, rig.chooser, rig.messages));
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{NotFound("COM3")});
  EXPECT_EQ(rig.device->openedPaths, (std::vector<std::string>{"COM3", "COM3"}));
  EXPECT_TRUE(rig.port->IsConnected());
}

TEST(StartupTest, ConnectPathNamesThePath) {
  StartupRig rig("H 00 P 5A H 00 P 5A H 00 P 5A H 00 P A5");
  EXPECT_FALSE(ConnectPath(*rig.port, "/dev/ttyUSB0", rig.messages));
  EXPECT_FALSE(rig.port->IsConnected());
  EXPECT_EQ(rig.Texts(), std::vector<std::string>{NotFound("/dev/ttyUSB0")});
  EXPECT_TRUE(ConnectPath(*rig.port, "/dev/ttyUSB0", rig.messages));
  EXPECT_TRUE(rig.port->IsConnected());
  rig.device->absentPaths = {"/dev/ttyUSB9"};
  EXPECT_FALSE(ConnectPath(*rig.port, "/dev/ttyUSB9", rig.messages));
  EXPECT_EQ(rig.Texts().back(), "Cannot open /dev/ttyUSB9.");
}

// A programmer a crashed host left inside a command takes the first ping as data. The check
// pings again: after a wrong answer once the line has been quiet for a read time-out (here the
// scripted line is quiet at once), after no answer straight away.
TEST(StartupTest, ThePresenceCheckIsRetriedAfterAWrongAnswerAndAfterSilence) {
  StringTrafficLog log;
  StartupRig rig("H 00 P 00 7F H 00 H 00 P A5");
  rig.port->SetLogWindow(&log);
  EXPECT_TRUE(ConnectPort(*rig.port, 5, rig.messages));
  EXPECT_EQ(Hex(rig.device->written), "00 00 00");
  EXPECT_TRUE(rig.device->Done());
  EXPECT_TRUE(rig.messages.shown.empty());
  EXPECT_EQ(log.Text(), "\nTx: 00 \nRx: 00 \nDrained: 7F \nTx: 00 00 \nRx: A5 ");

  StartupRig silent("H 00");
  EXPECT_FALSE(ConnectPort(*silent.port, 5, silent.messages));
  EXPECT_EQ(Hex(silent.device->written), "00 00 00") << kPresenceAttempts << " pings";
  EXPECT_EQ(silent.Texts(), std::vector<std::string>{NotFound("COM5")});
}

TEST(StartupTest, ShutdownDisconnectsAndClosesSilently) {
  StartupRig connected("H 00 P A5");
  ASSERT_TRUE(ConnectPort(*connected.port, 5, connected.messages));
  ShutdownPort(*connected.port);
  EXPECT_FALSE(connected.port->IsConnected());
  EXPECT_FALSE(connected.device->IsOpen());

  StartupRig cancelled("");  // InitInstance returned false: never connected
  ShutdownPort(*cancelled.port);
  EXPECT_TRUE(connected.messages.shown.empty());
  EXPECT_TRUE(cancelled.messages.shown.empty()) << "no \"already disconnected\" box at exit";
}

TEST(StartupTest, DefinitionStringOfThePortNumber) {
  EXPECT_EQ(DefinitionString(5), "COM5: baud=38400 parity=N data=8 stop=1");
  EXPECT_EQ(DefinitionString(99), "COM99: baud=38400 parity=N data=8 stop=1");
}

TEST(FirmwareVersionTextTest, MajorIsHighByteFirstThenMinorAndEdition) {
  const struct {
    std::uint8_t reply[4];
    const char* text;
  } cases[] = {
      {{0x01, 0x02, 0x03, 0x01}, "Firmware Version 258.3QM"},
      {{0x00, 0x01, 0x04, 0x00}, "Firmware Version 1.4QN"},
      {{0x00, 0x00, 0x00, 0x80}, "Firmware Version 0.0QM"},
      {{0xFF, 0xFF, 0xFF, 0xFF}, "Firmware Version 65535.255QM"},
  };
  for (const auto& row : cases) EXPECT_EQ(FirmwareVersionText(row.reply), row.text);
}

// The whole path a user takes: COM5 in the ports folder links to a pseudo-terminal whose peer
// answers 0xA5 to 0x00.
TEST(StartupOnAPseudoTerminal, FindsTheProgrammerOnCom5ThroughThePortsFolder) {
  PseudoTerminal pty;
  TempFolder folder;
  ASSERT_EQ(::symlink(pty.SlavePath().c_str(), (folder.Path() / "COM5").c_str()), 0);
  ScopedEnv ports("VOREL_PORTS_DIR", folder.Path().string());
  pty.Answer([](std::uint8_t byte) { return byte == 0x00 ? 0xA5 : -1; });

  RecordingMessageSink messages;
  ScriptedPortChooser chooser;
  chooser.choices = {5};  // OK on the preselected COM5
  CProgrammerPort port(&messages, std::make_unique<PosixSerialDevice>(200ms));
  EXPECT_TRUE(RunStartup(port, chooser, messages));
  EXPECT_TRUE(port.IsConnected());
  EXPECT_TRUE(messages.shown.empty());

  // A second program finds the port taken.
  RecordingMessageSink otherMessages;
  ScriptedPortChooser other;
  other.choices = {5, std::nullopt};
  CProgrammerPort second(&otherMessages, std::make_unique<PosixSerialDevice>(200ms));
  EXPECT_FALSE(RunStartup(second, other, otherMessages));
  ASSERT_EQ(otherMessages.shown.size(), 1u);
  const std::string& text = otherMessages.shown[0].text;
  EXPECT_EQ(text.substr(0, text.find('\n')), "Cannot open " + pty.SlavePath() + ".");
  EXPECT_NE(text.find("\nポートは プロセス " + std::to_string(::getpid())), std::string::npos) << text;

  ShutdownPort(port);
  EXPECT_FALSE(port.IsConnected());
}

}  // namespace
}  // namespace vorel::test
