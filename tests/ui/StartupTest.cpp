// The application object: the port dialog loop with a scripted dialog and a fake serial line,
// the About box's firmware line, the demo's command line and its state file.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "app/AboutBoxDlg.h"
#include "app/PortSelDlg.h"
#include "devel/DevelDlg.h"
#include "devel/NumberInput.h"
#include "device/DeviceCatalogue.h"
#include "sim/InProcessSerialDevice.h"
#include "link/Startup.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"
#include "ui/GuiTestSupport.h"

namespace vorel::test {
namespace {

// Opens the paths in `existing`; only `answering` has a programmer behind it, the others swallow
// every byte and never answer.
class FakeLine : public ISerialDevice {
 public:
  std::set<std::string> existing;
  std::string answering;
  std::vector<std::string> opened;

  bool Open(const std::string& path) override {
    opened.push_back(path);
    if (!existing.count(path)) return false;
    current = path;
    if (Answering()) line.Open(path);
    return true;
  }
  bool IsOpen() const override { return !current.empty(); }
  bool Configure(const SerialMode&) override { return IsOpen(); }
  void Purge() override {
    if (Answering()) line.Purge();
  }
  bool WriteByte(std::uint8_t byte) override { return Answering() ? line.WriteByte(byte) : IsOpen(); }
  int Read(std::uint8_t* buffer, std::size_t n) override {
    return Answering() ? line.Read(buffer, n) : IsOpen() ? 0 : -1;
  }
  bool BytesWaiting(std::size_t& count) override {
    if (Answering()) return line.BytesWaiting(count);
    count = 0;
    return IsOpen();
  }
  void Close() override {
    if (Answering()) line.Close();
    current.clear();
  }

 private:
  bool Answering() const { return !current.empty() && current == answering; }

  zentrix::Programmer programmer{zentrix::CreateChip("PIC16F84A")};
  zentrix::InProcessSerialDevice line{programmer};
  std::string current;
};

class StartupTest : public ::testing::Test {
 protected:
  // COMn is /dev/ttyS{n-1} while the ports folder is empty.
  TempFolder ports;
  ScopedEnv portsDir{"VOREL_PORTS_DIR", ports.Path().string()};
  RecordingMessageSink messages;
  ScriptedPortChooser chooser;
  TempFolder settingsFolder;
  CVorelApp app{[this] {
    LaunchOptions options;
    options.settingsFile = SettingsFileIn(settingsFolder);
    return options;
  }()};

  bool Start(std::unique_ptr<FakeLine> fake, FakeLine*& line) {
    line = fake.get();
    return app.InitInstance(chooser, messages, std::move(fake));
  }
};

TEST_F(StartupTest, CancelEndsWithoutAWindowAndWithoutOpening) {
  chooser.choices = {std::nullopt};
  FakeLine* line;
  EXPECT_FALSE(Start(std::make_unique<FakeLine>(), line));
  EXPECT_EQ(app.MainFrame(), nullptr);
  EXPECT_TRUE(line->opened.empty());
  EXPECT_EQ(chooser.preselected, std::vector<int>{5});
}

TEST_F(StartupTest, SilentPortAsksAgainUntilAProgrammerAnswers) {
  auto fake = std::make_unique<FakeLine>();
  fake->existing = {"/dev/ttyS2", "/dev/ttyS4"};
  fake->answering = "/dev/ttyS4";
  chooser.choices = {3, 5};
  FakeLine* line;
  ASSERT_TRUE(Start(std::move(fake), line));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "COM3にZentrixが見つかりません。\n接続を確認してください。");
  EXPECT_EQ(messages.shown[0].caption, "Vorel");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
  EXPECT_EQ(chooser.preselected, (std::vector<int>{5, 3}));
  ASSERT_NE(app.MainFrame(), nullptr);
  EXPECT_TRUE(app.MainFrame()->isVisible());
  EXPECT_TRUE(app.GetProgrammerPort()->IsConnected());
  EXPECT_EQ(app.AboutFirmwareText(), "Firmware Version 1.5QN");

  app.ExitInstance();
  EXPECT_EQ(app.GetProgrammerPort(), nullptr);
}

// The next run's dialog shows the port a programmer answered on; a port that only failed is
// not kept.
TEST_F(StartupTest, ThePortThatAnsweredIsPreselectedNextTime) {
  auto fake = std::make_unique<FakeLine>();
  fake->existing = {"/dev/ttyS2", "/dev/ttyS11"};
  fake->answering = "/dev/ttyS11";
  chooser.choices = {3, 12};
  FakeLine* line;
  ASSERT_TRUE(Start(std::move(fake), line));
  app.ExitInstance();

  const auto nextRun = [this](std::optional<int> choice) {
    LaunchOptions options;
    options.settingsFile = SettingsFileIn(settingsFolder);
    CVorelApp next(options);
    ScriptedPortChooser again;
    again.choices = {choice, std::nullopt};
    next.InitInstance(again, messages, std::make_unique<FakeLine>());
    return again.preselected;
  };
  EXPECT_EQ(nextRun(std::nullopt), std::vector<int>{12});
  EXPECT_EQ(nextRun(4), (std::vector<int>{12, 4}));  // COM4 cannot be opened
  EXPECT_EQ(nextRun(std::nullopt), std::vector<int>{12});
}

TEST_F(StartupTest, PortThatCannotBeOpenedIsExplainedInOneBox) {
  chooser.choices = {7, std::nullopt};
  FakeLine* line;
  EXPECT_FALSE(Start(std::make_unique<FakeLine>(), line));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot open /dev/ttyS6.\nCOM7（/dev/ttyS6）を開けませんでした。");
  EXPECT_EQ(messages.shown[0].caption, "Vorel");
  EXPECT_EQ(chooser.preselected, (std::vector<int>{5, 7}));
}

// The programmer goes away after the start: the command that loses it says so; the next one
// tries the port again, then asks for a port, without a restart and with the lists kept.
TEST_F(StartupTest, ALostProgrammerIsLookedForAgainWithoutARestart) {
  auto fake = std::make_unique<FakeLine>();
  fake->existing = {"/dev/ttyS2", "/dev/ttyS4"};
  fake->answering = "/dev/ttyS4";
  chooser.choices = {5};
  FakeLine* line;
  ASSERT_TRUE(Start(std::move(fake), line));
  CVorelView& view = *app.MainFrame()->View();
  InstantSleeper instant;
  view.SetSleeper(&instant);
  view.SetPlacementPrompt([](const PlacementContent&) { return true; });
  Edit(view, MemoryArea::Program, 0, 1, "0123");

  line->answering = "/dev/ttyS2";  // COM5 is silent now; the programmer is on COM3
  line->existing.erase("/dev/ttyS4");
  view.OnErase();
  EXPECT_EQ(messages.shown.back().text, "イレース失敗\n\n" + LostProgrammerText(5));
  EXPECT_TRUE(view.ProgrammerLost());

  // Cancel in the port dialog: nothing runs.
  chooser.choices = {std::nullopt};
  messages.shown.clear();
  view.OnErase();
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(chooser.preselected.back(), 5);

  // COM3: the erase runs there; the settings keep COM3 for the next start.
  chooser.choices = {3};
  view.OnErase();
  EXPECT_EQ(messages.shown.back().text, "イレース完了");
  EXPECT_FALSE(view.ProgrammerLost());
  EXPECT_EQ(view.PortNumber(), 3);
  EXPECT_EQ(app.Settings().PortNumber(), 3);
  EXPECT_EQ(Cell(view, MemoryArea::Program, 0, 1), QStringLiteral("0123"));
}

// "ポートの選択...": another port; Cancel after a port that failed opens the old one again.
TEST_F(StartupTest, ThePortCanBeChosenAgainFromTheMenu) {
  auto fake = std::make_unique<FakeLine>();
  fake->existing = {"/dev/ttyS2", "/dev/ttyS4"};
  fake->answering = "/dev/ttyS4";
  chooser.choices = {5};
  FakeLine* line;
  ASSERT_TRUE(Start(std::move(fake), line));
  QAction* item = app.MainFrame()->Command(kCmdChoosePort);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QString::fromUtf8("ポートの選択(&P)..."));
  EXPECT_TRUE(item->isEnabled());

  chooser.choices = {7, std::nullopt};  // COM7 cannot be opened
  item->trigger();
  EXPECT_EQ(chooser.preselected, (std::vector<int>{5, 5, 7}));
  EXPECT_EQ(messages.shown.back().text, "Cannot open /dev/ttyS6.\nCOM7（/dev/ttyS6）を開けませんでした。");
  EXPECT_TRUE(app.GetProgrammerPort()->IsConnected());
  EXPECT_EQ(line->opened.back(), "/dev/ttyS4");
  EXPECT_EQ(app.AboutFirmwareText(), "Firmware Version 1.5QN");

  line->answering = "/dev/ttyS2";
  chooser.choices = {3};
  item->trigger();
  EXPECT_EQ(app.MainFrame()->View()->PortNumber(), 3);
  EXPECT_EQ(app.AboutFirmwareText(), "Firmware Version 1.5QN");
}

// The demo has no port to choose.
TEST(DemoPortTest, ThePortCannotBeChosenInTheDemo) {
  GuiBench bench;
  ASSERT_TRUE(bench.Started());
  EXPECT_FALSE(bench.Frame().Command(kCmdChoosePort)->isEnabled());
}

TEST(PortDialogTest, ListsCom1ToCom99AndReturnsTheChoice) {
  EnsureQtApplication();
  CPortSelDlg dialog;
  dialog.SetPortNumber(5);
  QComboBox* ports = dialog.PortList();
  ASSERT_EQ(ports->count(), 99);
  EXPECT_EQ(ports->itemText(0), QStringLiteral("COM1"));
  EXPECT_EQ(ports->itemText(98), QStringLiteral("COM99"));
  EXPECT_EQ(ports->currentText(), QStringLiteral("COM5"));
  ports->setCurrentIndex(2);
  dialog.accept();
  EXPECT_EQ(dialog.GetPortNumber(), 3);
  ports->setEditText(QStringLiteral("com12"));
  dialog.accept();
  EXPECT_EQ(dialog.GetPortNumber(), 12);
  ports->setEditText(QStringLiteral("nothing"));
  dialog.accept();
  EXPECT_EQ(dialog.GetPortNumber(), 0);
}

TEST(AboutBoxTest, ShowsTheVersionAndTheFirmwareLine) {
  EnsureQtApplication();
  CAboutBoxDlg about;
  EXPECT_EQ(about.VersionLine(), QStringLiteral("Vorel Version 1.04"));
  EXPECT_EQ(about.FirmwareLine(), QStringLiteral("FirmwareVersion"));
  about.SetFirmwareText(QString());
  EXPECT_EQ(about.FirmwareLine(), QString());
}

TEST(LaunchOptionsTest, CommandLine) {
  const struct {
    QStringList arguments;
    bool ok;
    bool sim;
    std::string state;
    std::string device;
  } cases[] = {
      {{}, true, false, "", ""},
      {{"--sim"}, true, true, "", ""},
      {{"--sim=chip.json", "--device", "pic16f877a"}, true, true, "chip.json", "pic16f877a"},
      {{"--device=PIC12F675"}, true, false, "", "PIC12F675"},
      {{"--sim="}, false, false, "", ""},
      {{"--device"}, false, false, "", ""},
      {{"--device", "PIC99X"}, false, false, "", ""},
      {{"--device", "dsPIC30F4013"}, true, false, "", "dsPIC30F4013"},
      {{"file.hex"}, false, false, "", ""},
  };
  for (const auto& c : cases) {
    LaunchOptions options;
    std::string error;
    EXPECT_EQ(ParseLaunchOptions(c.arguments, options, error), c.ok) << c.arguments.join(' ').toStdString();
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(options.sim, c.sim);
    EXPECT_EQ(options.stateFile, c.state);
    EXPECT_EQ(options.device, c.device);
  }
}

TEST(DemoStateTest, TheChipOutlivesTheProgramInItsStateFile) {
  TempFolder folder;
  const std::string state = (folder.Path() / "chip.json").string();
  {
    GuiBench first("PIC16F877A", state);
    ASSERT_TRUE(first.Started());
    CHexListModel& model = first.View().List(MemoryArea::Program).Model();
    model.setData(model.index(0, 1), QStringLiteral("2ABC"), Qt::EditRole);
    first.View().OnWrite();
  }
  {
    GuiBench second("", state);
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.View().Device()->Layout().name, "PIC16F877A");
    EXPECT_EQ(second.Chip().Peek(zentrix::Area::Program, 0), 0x2ABCu);
  }
  GuiBench wrong("PIC16F84A", state);
  EXPECT_FALSE(wrong.Started());
  EXPECT_NE(wrong.App().StartupError().find("PIC16F877A"), std::string::npos);
}

TEST(NumberInputTest, HexAndDecimalFields) {
  const struct {
    const char* text;
    std::uint32_t hex;
    std::uint32_t decimal;
  } cases[] = {
      {"100", 0x100, 100}, {"  0x1f", 0x1F, 0}, {"0XAbz", 0xAB, 0}, {"", 0, 0},
      {"zz", 0, 0},        {"300000", 0x300000, 300000},           {" 42 7", 0x42, 42},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadHexField(QString::fromUtf8(c.text)), c.hex) << c.text;
    EXPECT_EQ(ReadDecimalField(QString::fromUtf8(c.text)), c.decimal) << c.text;
  }
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.Started());
    bench.View().OnDevelDlg();
    console = bench.View().DevelDlg();
    ASSERT_NE(console, nullptr);
  }
  void Click(int id) { console->Control<QPushButton>(id)->click(); }
  QString Log() {
    console->DrainLog();
    return console->LogText();
  }

  GuiBench bench;
  CDevelDlg* console = nullptr;
};

TEST_F(ConsoleTest, ButtonsTalkToTheProgrammerAndTheLogShowsTheBytes) {
  Click(1007);
  EXPECT_EQ(console->Control<QLineEdit>(1008)->text(), QStringLiteral(" 00  01  05  00 "));
  EXPECT_TRUE(Log().contains(QStringLiteral("Tx: 02 \nRx: A5 00 01 05 00 ")));

  Click(1025);
  EXPECT_EQ(Log(), QString());
  // The default wait text "100" is hexadecimal: the wait byte is 0x00.
  Click(1076);
  EXPECT_EQ(Log(), QStringLiteral("\nTx: 01 \nRx: A5 \nTx: 00 \nRx: A5 "));

  Click(1025);
  console->Control<QComboBox>(1023)->setCurrentIndex(0);  // "Bulk 12F" sends nothing
  Click(1012);
  EXPECT_EQ(Log(), QString());

  console->Control<QLineEdit>(1032)->setText(QStringLiteral("0"));
  Click(1030);
  EXPECT_EQ(console->Control<QLineEdit>(1033)->text(), QString());
  EXPECT_TRUE(Log().contains(QStringLiteral("Tx: 13 ")));
}

TEST_F(ConsoleTest, HiddenConsoleKeepsLoggingTheOperations) {
  console->hide();
  bench.View().OnErase();
  EXPECT_FALSE(Log().isEmpty());
  bench.View().OnDevelDlg();
  EXPECT_EQ(bench.View().DevelDlg(), console);
  EXPECT_TRUE(console->isVisible());
}

}  // namespace
}  // namespace vorel::test
