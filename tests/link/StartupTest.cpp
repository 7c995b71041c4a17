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

// One box a port: the link's first line, then in Japanese what was tried (in place of the
// link's own English box).
TEST(StartupTest, PortThatCannotOpenIsExplainedInOneBox) {
  StartupRig rig("H 00 P A5");
  rig.device->absentPaths = {"COM7", "COM0"};
  rig.chooser.choices = {7, 0, 2};  // 0: OK with nothing selected
  int portNumber = kDefaultPortNumber;
  EXPECT_TRUE(RunStartup(*rig.port, rig.chooser, rig.messages, portNumber));
  EXPECT_EQ(rig.Texts(), (std::vector<std::string>{
                             "Cannot open COM7.\nCOM7を開けませんでした。",
                             "Cannot open COM0.\nポートが選ばれていません。一覧から COM1～COM99 のどれかを選んでください。"}));
  EXPECT_EQ(rig.messages.shown[0].caption, "Vorel");
  EXPECT_EQ(rig.messages.shown[0].icon, MessageIcon::Error);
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
  EXPECT_NE(text.find("\nCOM5（" + pty.SlavePath() + "）を開けませんでした。\nポートはプロセス " +
                      std::to_string(::getpid()) + " ("),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(" が使用中です。そのプログラムを終了してから、もう一度選んでください。")) << text;

  ShutdownPort(port);
  EXPECT_FALSE(port.IsConnected());
}

// What the window says for each reason a port cannot be opened; the first line is the link's.
TEST(PortOpenFailureTextTest, SaysWhatWasTriedAndWhy) {
  const std::string tried = "Cannot open /dev/ttyUSB0.\nCOM5（/dev/ttyUSB0）を開けませんでした。";
  const std::string checkCable =
      "ケーブルの接続とポートの番号を確認してください（このコンピューターのシリアルポートは vorel-cli ports "
      "で一覧できます）。";
  const struct {
    PortOpenProblem problem;
    std::string reason;
  } cases[] = {
      {{.problem = PortProblem::Unknown}, ""},
      {{.problem = PortProblem::Missing}, "/dev/ttyUSB0 はありません。" + checkCable},
      {{.problem = PortProblem::NoDevice}, "/dev/ttyUSB0 にはシリアルポートの装置がありません。" + checkCable},
      {{.problem = PortProblem::NotATerminal}, "/dev/ttyUSB0 はシリアルポートではありません。"},
      {{.problem = PortProblem::InUse, .holderPid = "4711", .holderName = "minicom"},
       "ポートはプロセス 4711 (minicom) が使用中です。そのプログラムを終了してから、もう一度選んでください。"},
      {{.problem = PortProblem::InUse}, "ポートは他のプログラムが使用中です。"},
      {{.problem = PortProblem::LeftExclusive},
       "ポートは使用中になっていますが、使っているプログラムはありません（強制終了したプログラムが残した可能性があります）。"},
      {{.problem = PortProblem::NotPermitted, .group = "uucp"},
       "ポートを使う権限がありません。ユーザーを uucp グループに追加し（sudo adduser $USER uucp）、ログアウトしてから、"
       "もう一度ログインしてください。"},
      {{.problem = PortProblem::StaleLink},
       "このポートのリンクを作ったシミュレーターは終了しています。zentrix-sim をもう一度起動してください。"},
  };
  for (const auto& c : cases) {
    PortOpenProblem problem = c.problem;
    problem.path = "/dev/ttyUSB0";
    EXPECT_EQ(PortOpenFailureText(5, problem), c.reason.empty() ? tried : tried + "\n" + c.reason);
  }
}

// The reasons come from the real device: a link to nothing, a link to something that is no
// terminal.
TEST(StartupOnAPseudoTerminal, APortThatCannotBeOpenedSaysWhy) {
  TempFolder folder;
  ScopedEnv ports("VOREL_PORTS_DIR", folder.Path().string());
  const std::string nothing = (folder.Path() / "unplugged").string();
  ASSERT_EQ(::symlink(nothing.c_str(), (folder.Path() / "COM3").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", (folder.Path() / "COM4").c_str()), 0);
  RecordingMessageSink messages;
  ScriptedPortChooser chooser;
  chooser.choices = {3, 4, std::nullopt};
  CProgrammerPort port(&messages, std::make_unique<PosixSerialDevice>(50ms));
  EXPECT_FALSE(RunStartup(port, chooser, messages));
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_TRUE(messages.shown[0].text.starts_with("Cannot open " + nothing + ".\nCOM3（" + nothing +
                                                 "）を開けませんでした。\n" + nothing + " はありません。"))
      << messages.shown[0].text;
  EXPECT_EQ(messages.shown[1].text,
            "Cannot open /dev/null.\nCOM4（/dev/null）を開けませんでした。\n/dev/null はシリアルポートではありません。");
}

}  // namespace
}  // namespace vorel::test
