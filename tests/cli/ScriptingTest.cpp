// What scripts and CI jobs rely on: --json documents, exit 4 when stdout or stderr cannot be
// written, progress as whole lines in a log, and the defaults for port and device.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/CliArguments.h"
#include "cli/CliDefaults.h"
#include "cli/CliSeams.h"
#include "cli/CliTestSupport.h"
#include "cli/OutputStreams.h"
#include "cli/VorelCli.h"
#include "device/Checksum.h"
#include "support/DeviceRecorders.h"
#include "support/ScopedLanguage.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using nlohmann::json;
using zentrix::Area;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A descriptor on /dev/full, where every write fails with ENOSPC.
class FullDevice {
 public:
  FullDevice() : fd(::open("/dev/full", O_WRONLY | O_CLOEXEC)) {}
  ~FullDevice() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

TEST(OutputStreamsTest, KeepsTheFirstFailureOfEachStream) {
  FullDevice full;
  ASSERT_GE(full.fd, 0);
  COutputFailure failure(nullptr);
  {
    CDescriptorBuffer buffer(full.fd, StandardStream::Out, failure);
    std::ostream out(&buffer);
    out << "one line\n" << std::flush;
    out.clear();
    out << std::string(10000, 'x') << std::flush;  // more than the buffer holds
  }
  EXPECT_EQ(failure.Error(StandardStream::Out), ENOSPC);
  EXPECT_EQ(failure.FailureText(StandardStream::Out), "cannot write standard output: No space left on device");
  EXPECT_EQ(failure.FailureText(StandardStream::Err), "");

  // A terminal whose other side is gone: EIO, as a pulled USB console gives.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ::close(master);
  {
    CDescriptorBuffer terminal(slave, StandardStream::Err, failure);
    std::ostream toTerminal(&terminal);
    toTerminal << "lost\n" << std::flush;
  }
  ::close(slave);
  EXPECT_EQ(failure.FailureText(StandardStream::Err), "cannot write standard error: Input/output error");

  // A reader that went away is the interrupt's business: kept, but no failure to report.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);
  struct sigaction ignore{}, saved{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &saved);
  COutputFailure piped(nullptr);
  {
    CDescriptorBuffer buffer(pipeEnds[1], StandardStream::Out, piped);
    std::ostream toPipe(&buffer);
    toPipe << "gone\n" << std::flush;
  }
  ::sigaction(SIGPIPE, &saved, nullptr);
  ::close(pipeEnds[1]);
  EXPECT_EQ(piped.Error(StandardStream::Out), EPIPE);
  EXPECT_EQ(piped.FailureText(StandardStream::Out), "");
}

class ScriptingTest : public testing::Test {
 protected:
  CliOutcome Run(std::vector<std::string> args, CliRunOptions options = {}) {
    args.insert(args.begin(), {"--sim", "--device", device});
    options.simulator = simulator.get();
    options.sleeper = &sleeper;
    return RunVorelCli(args, options);
  }
  void Use(const std::string& name) {
    device = name;
    simulator = Simulator(name);
    layout = LayoutOf(name);
  }
  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }

  TempFolder folder;
  InstantSleeper sleeper;
  std::string device = "PIC16F84A";
  std::unique_ptr<zentrix::Programmer> simulator = Simulator(device);
  MemoryLayout layout = LayoutOf(device);
};

TEST_F(ScriptingTest, EveryCommandWhoseOutputCannotBeWrittenExitsFour) {
  const std::string program = WriteProgramHex(File("p.hex"), SampleImage(layout));
  const std::vector<std::vector<std::string>> commands = {
      {"devices"}, {"--help"}, {"--version"}, {"--sim", "version"},
      {"--sim", "--device", "PIC16F84A", "identify"}, {"--sim", "--device", "PIC16F84A", "blank-check"},
      {"--sim", "--device", "PIC16F84A", "erase"}, {"--sim", "--device", "PIC16F84A", "write", program},
      {"--sim", "--device", "PIC16F84A", "read"}, {"devices", "--json"},
  };
  for (const auto& args : commands) {
    FullDevice full;
    const CliOutcome outcome = RunVorelCli(args, {.sleeper = &sleeper, .outFd = full.fd});
    EXPECT_EQ(outcome.code, kExitFileError) << args[0] << " " << args.back();
    EXPECT_TRUE(Contains(outcome.err, "vorel-cli: cannot write standard output: No space left on device\n"))
        << outcome.err;
  }

  // Standard error full: the message goes to standard output, the one place left.
  Use("PIC16F54");
  FullDevice full;
  const CliOutcome noData = Run({"blank-check", "--areas", "program,data"}, {.errFd = full.fd});
  EXPECT_EQ(noData.code, kExitFileError);
  EXPECT_EQ(noData.out, "Program memory: blank\nvorel-cli: cannot write standard error: No space left on device\n");

  // A run that failed keeps its own code, the more telling one.
  FullDevice alsoFull;
  simulator->Target().Poke(Area::Program, 0, 0x0000);
  EXPECT_EQ(Run({"blank-check"}, {.outFd = alsoFull.fd}).code, kExitMismatch);
}

TEST_F(ScriptingTest, JsonDocumentsOfTheChipCommands) {
  MemoryImage image = SampleImage(layout);
  image.SetProgramAt(0x3F0, 0x3FFF);  // blank: the serial number's place
  const std::string program = WriteProgramHex(File("p.hex"), image);

  const CliOutcome written = Run({"write", program, "--erase", "--verify", "--json", "--serial", "7", "--serial-at",
                                  "0x3F0", "--serial-width", "1"});
  ASSERT_EQ(written.code, kExitOk) << written.err;
  const json write = json::parse(written.out);
  EXPECT_EQ(write["command"], "write");
  EXPECT_EQ(write["exitCode"], 0);
  EXPECT_EQ(write["result"], "ok");
  EXPECT_EQ(write["device"], "PIC16F84A");
  EXPECT_EQ(write["checksum"], ProgramChecksum(image));
  ASSERT_EQ(write["ports"].size(), 1u);
  const json& port = write["ports"][0];
  EXPECT_EQ(port["port"], "simulator");
  EXPECT_EQ(port["status"], "done");
  EXPECT_EQ(port["serial"], 7);
  EXPECT_EQ(port["deviceId"]["verdict"], "matches");
  EXPECT_EQ(port["firstError"], nullptr);
  ASSERT_FALSE(port["areas"].empty());
  for (const json& area : port["areas"]) EXPECT_EQ(area["result"], "done") << area;
  // The texts still reach a person, on stderr.
  EXPECT_TRUE(Contains(written.err, "serial number 7")) << written.err;

  // The compare's first mismatch: where, what was read, what the file says.
  simulator->Target().Poke(Area::Program, 5, image.ProgramAt(5) & 0x0F00);
  const CliOutcome compared = Run({"verify", program, "--json"});
  EXPECT_EQ(compared.code, kExitMismatch);
  const json verify = json::parse(compared.out);
  EXPECT_EQ(verify["exitCode"], 3);
  EXPECT_EQ(verify["result"], "mismatch");
  const json& areas = verify["ports"][0]["areas"];
  ASSERT_EQ(areas[0]["area"], "program");
  EXPECT_EQ(areas[0]["result"], "mismatch");
  EXPECT_EQ(areas[0]["mismatch"], (json{{"address", 5}, {"read", image.ProgramAt(5) & 0x0F00},
                                        {"expected", image.ProgramAt(5)}}));

  const CliOutcome blank = Run({"blank-check", "--json"});
  EXPECT_EQ(blank.code, kExitMismatch);
  const json check = json::parse(blank.out)["ports"][0];
  EXPECT_EQ(check["areas"][0], (json{{"area", "program"}, {"result", "not-blank"}, {"firstAddress", 0},
                                     {"count", check["areas"][0]["count"]}}));
  EXPECT_GT(check["areas"][0]["count"], 0);
  EXPECT_EQ(check["firstError"], "Program memory: not blank from 0000H, " +
                                     std::to_string(check["areas"][0]["count"].get<int>()) + " words not erased");

  const json identified = json::parse(Run({"identify", "--json"}).out)["ports"][0]["identity"];
  EXPECT_EQ(identified["outcome"], "identified");
  EXPECT_EQ(identified["devices"], json::array({"PIC16F84A"}));
  EXPECT_EQ(identified["family"], "12/14-bit");

  const json read = json::parse(Run({"read", "-o", File("back.hex"), "--json"}).out);
  EXPECT_EQ(read["exitCode"], 0);
  EXPECT_EQ(read["ports"][0]["areas"][0], (json{{"area", "program"}, {"result", "done"}}));

  // The document's words are the same in every language; only its messages are translated.
  ScopedLanguage japanese(Language::Japanese);
  const json checkedInJapanese = json::parse(Run({"blank-check", "--json"}).out)["ports"][0];
  EXPECT_EQ(checkedInJapanese["areas"][0]["result"], "not-blank");
  EXPECT_EQ(checkedInJapanese["areas"][0]["count"], check["areas"][0]["count"]);
  EXPECT_EQ(json::parse(Run({"identify", "--json"}).out)["ports"][0]["identity"]["family"], "12/14-bit");
}

TEST_F(ScriptingTest, JsonOfDevicesUsageErrorsAndTheGang) {
  const CliOutcome devices = RunVorelCli({"devices", "--json"});
  ASSERT_EQ(devices.code, kExitOk);
  const json list = json::parse(devices.out);
  ASSERT_EQ(list["devices"].size(), static_cast<std::size_t>(kDeviceCount));
  const int index = FindDevice("PIC16F877A");
  EXPECT_EQ(list["devices"][index], (json{{"index", index}, {"name", "PIC16F877A"}, {"family", "12/14-bit"},
                                          {"pins", 40}, {"programWords", 8192}, {"configWords", 8},
                                          {"dataBytes", 256}}));
  EXPECT_EQ(devices.err, "");

  // Refused before a port is tried: still one document, with the reason.
  const json usage = json::parse(RunVorelCli({"--json", "--device", "PIC99", "erase"}).out);
  EXPECT_EQ(usage["exitCode"], 2);
  EXPECT_EQ(usage["result"], "usage");
  EXPECT_EQ(usage["messages"][0], "unknown device 'PIC99'; 'vorel-cli devices' lists the names");
  EXPECT_EQ(json::parse(RunVorelCli({"--json", "frobnicate"}).out)["exitCode"], 2);
  const CliOutcome toStdout = Run({"read", "--json"});
  EXPECT_EQ(toStdout.code, kExitUsage);
  EXPECT_TRUE(Contains(toStdout.err, "read --json needs -o FILE")) << toStdout.err;

  auto first = Simulator("PIC16F84A"), second = Simulator("PIC16F628A");
  const CliOutcome gang =
      RunVorelCli({"--sim", "--ports", "A,B", "--device", "PIC16F84A", "version", "--json"},
                  {.simulators = {first.get(), second.get()}, .sleeper = &sleeper});
  const json ports = json::parse(gang.out);
  EXPECT_EQ(ports["exitCode"], 0);
  ASSERT_EQ(ports["ports"].size(), 2u);
  EXPECT_EQ(ports["ports"][1]["port"], "B");
  EXPECT_EQ(ports["ports"][1]["firmware"], "Firmware Version 1.5QN");
  EXPECT_TRUE(Contains(gang.err, "2 of 2 ports succeeded")) << gang.err;  // the table goes to stderr
}

// The bar's cursor codes, and the interrupt notice's, go only where a terminal can take them.
TEST(LineProgressTest, OnlyATerminalWithACapableTermRedrawsLines) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const char* set = std::getenv("TERM");
  const std::optional<std::string> before = set ? std::optional<std::string>(set) : std::nullopt;
  const struct {
    const char* term;
    bool redraws;
  } cases[] = {{"xterm-256color", true}, {"dumb", false}, {"", false}, {nullptr, false}};
  for (const auto& c : cases) {
    if (c.term) ::setenv("TERM", c.term, 1);
    else ::unsetenv("TERM");
    EXPECT_EQ(CanRedrawLines(terminal), c.redraws) << (c.term ? c.term : "no TERM");
  }
  ::setenv("TERM", "xterm", 1);
  EXPECT_FALSE(CanRedrawLines(pipeEnds[1]));
  if (before) ::setenv("TERM", before->c_str(), 1);
  else ::unsetenv("TERM");
  for (const int fd : {master, terminal, pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

TEST(LineProgressTest, ALineWhenAStepBeginsThenAtMostOneASecond) {
  std::vector<std::string> lines;
  auto now = std::chrono::steady_clock::time_point{};
  CLineProgress progress([&](const std::string& line) { lines.push_back(line); }, [&] { return now; });
  progress.SetRange(100);
  progress.Open();
  progress.SetPos(0);
  progress.SetText("プログラムメモリー書き込み中...");
  for (int percent = 1; percent <= 40; ++percent) {
    now += std::chrono::milliseconds(100);
    progress.SetPos(percent);
  }
  progress.Close();
  progress.Open();
  progress.SetPos(0);
  progress.SetText("データメモリー書き込み中...");
  progress.SetText("データメモリー書き込み中...");  // the same text again is no new step
  EXPECT_EQ(lines, (std::vector<std::string>{"プログラムメモリー書き込み中... 0%", "プログラムメモリー書き込み中... 10%",
                                             "プログラムメモリー書き込み中... 20%", "プログラムメモリー書き込み中... 30%",
                                             "プログラムメモリー書き込み中... 40%", "データメモリー書き込み中... 0%"}));
}

TEST_F(ScriptingTest, ProgressLinesInALogAndNoneWithQuiet) {
  const std::string program = WriteProgramHex(File("p.hex"), SampleImage(layout));
  const CliOutcome logged = Run({"write", program}, {.progressLines = true});
  ASSERT_EQ(logged.code, kExitOk) << logged.err;
  EXPECT_TRUE(Contains(logged.err, "Writing program memory... 0%\n")) << logged.err;
  EXPECT_FALSE(Contains(logged.err, "\x1b")) << logged.err;
  EXPECT_FALSE(Contains(logged.err, "\r")) << logged.err;
  EXPECT_EQ(Run({"write", program, "--quiet"}, {.progressLines = true}).err, "");

  auto first = Simulator("PIC16F84A"), second = Simulator("PIC16F84A");
  const CliOutcome gang = RunVorelCli({"--sim", "--ports", "A,B", "--device", "PIC16F84A", "write", program},
                                      {.simulators = {first.get(), second.get()}, .sleeper = &sleeper,
                                       .progressLines = true});
  EXPECT_TRUE(Contains(gang.err, "A: Writing program memory... 0%\n")) << gang.err;
  EXPECT_TRUE(Contains(gang.err, "B: Writing program memory... 0%\n")) << gang.err;
}

TEST(CliDefaultsTest, TheDefaultsFileAndItsMistakes) {
  const struct {
    std::string text;
    std::string port, device, error;
  } cases[] = {
      {"# the line's programmer\nport = COM3\n\n  device=PIC16F628A  \n", "COM3", "PIC16F628A", ""},
      {"port = /dev/serial/by-id/usb-x\nport = COM4\n", "COM4", "", ""},  // the last one counts
      {"prot = COM3\n", "", "", "f.conf:1: unknown key 'prot' (port = COMn|PATH, device = NAME)"},
      {"\ndevice =\n", "", "", "f.conf:2: device needs a value (device = ...)"},
      {"port COM3\n", "", "", "f.conf:1: unknown key 'port COM3' (port = COMn|PATH, device = NAME)"},
  };
  for (const auto& c : cases) {
    CliDefaults defaults;
    std::string error;
    EXPECT_EQ(ParseDefaultsFile(c.text, "f.conf", defaults, error), c.error.empty()) << c.text;
    EXPECT_EQ(error, c.error);
    if (!c.error.empty()) continue;
    EXPECT_EQ(defaults.port, c.port);
    EXPECT_EQ(defaults.device, c.device);
  }
}

TEST(CliDefaultsTest, TheCommandLineAlwaysWins) {
  const CliDefaults defaults{.port = "COM3", .device = "PIC16F628A", .deviceFrom = "VOREL_DEVICE"};
  const auto parse = [&](const std::vector<std::string>& args) {
    CliArguments parsed;
    std::string error;
    EXPECT_TRUE(ParseCliArguments(args, defaults, parsed, error)) << error;
    return parsed;
  };
  CliArguments erase = parse({"erase"});
  EXPECT_EQ(erase.ports, std::vector<std::string>{"COM3"});
  EXPECT_EQ(erase.device, "PIC16F628A");
  erase = parse({"--port", "COM4", "--device", "PIC16F84A", "erase"});
  EXPECT_EQ(erase.ports, std::vector<std::string>{"COM4"});
  EXPECT_EQ(erase.device, "PIC16F84A");
  EXPECT_TRUE(parse({"--sim", "erase"}).ports.empty());  // --sim is no port
  EXPECT_EQ(parse({"--ports", "COM7,COM8", "erase"}).ports, (std::vector<std::string>{"COM7", "COM8"}));
  EXPECT_EQ(parse({"identify"}).device, "");  // identify finds the chip; the default is no --device
  EXPECT_EQ(parse({"--sim", "identify"}).device, "PIC16F628A");
  EXPECT_TRUE(parse({"ports"}).ports.empty());
}

TEST(CliDefaultsTest, EnvironmentOverTheFileAndTheSourceOfABadName) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "Vorel");
  WriteText(folder.Path() / "Vorel" / "vorel-cli.conf", "device = PIC16F84A\nport = COM9\n");
  ScopedEnv config("XDG_CONFIG_HOME", folder.Path().string());
  ScopedEnv noPort("VOREL_PORT", std::nullopt);
  {
    ScopedEnv device("VOREL_DEVICE", "PIC18F452");
    CliDefaults defaults;
    std::string error;
    ASSERT_TRUE(LoadCliDefaults(defaults, error)) << error;
    EXPECT_EQ(defaults.device, "PIC18F452");
    EXPECT_EQ(defaults.port, "COM9");
  }
  WriteText(folder.Path() / "Vorel" / "vorel-cli.conf", "device = PIC99\n");
  ScopedEnv noDevice("VOREL_DEVICE", std::nullopt);
  const std::string conf = (folder.Path() / "Vorel" / "vorel-cli.conf").string();
  const CliOutcome unknown = RunVorelCli({"--sim", "erase"}, {.useDefaults = true});
  EXPECT_EQ(unknown.code, kExitUsage);
  EXPECT_EQ(unknown.err, "vorel-cli: unknown device 'PIC99' (from " + conf + ":1); 'vorel-cli devices' lists the names\n");
  WriteText(conf, "colour = blue\n");
  EXPECT_EQ(RunVorelCli({"devices"}, {.useDefaults = true}).code, kExitUsage);
  EXPECT_EQ(RunVorelCli({"--help"}, {.useDefaults = true}).code, kExitOk);  // help works whatever the file says
}

}  // namespace
}  // namespace vorel::test
