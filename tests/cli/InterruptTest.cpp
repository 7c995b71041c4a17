// A vorel-cli run interrupted by SIGINT, SIGTERM or SIGHUP: in-process with the interrupt
// raised by the test, and the real executable on zentrix-sim's pseudo-terminal with a real
// signal in the middle of a write. Exit 130, the target switched off, the port given back
// as it was found, the log written, and the next run works at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "cli/ChildProcess.h"
#include "cli/CliTestSupport.h"
#include "cli/RunInterrupt.h"
#include "cli/VorelCli.h"
#include "device/OperationSeams.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using namespace std::chrono_literals;

// The devices' host pauses, with a hook: the PIC18F pause before each power-up that follows
// a power-down comes between two operations, once the commands of the first are all done.
class HookSleeper : public ISleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {
    if (hook) hook();
  }
  std::function<void()> hook;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ThreadSanitizer's runtime holds signals back until a thread calls into it again, here up
// to a read time-out: no time bounds on signals under it.
#if defined(__SANITIZE_THREAD__)
constexpr bool kSignalsAreDeferred = true;
#elif defined(__has_feature)
constexpr bool kSignalsAreDeferred = __has_feature(thread_sanitizer);
#else
constexpr bool kSignalsAreDeferred = false;
#endif

TEST(InterruptTest, InterruptedBeforeTheProgrammerOrAtTheEndOfAnOperation) {
  TempFolder folder;
  const std::filesystem::path dir = folder.Path();
  {
    SCOPED_TRACE("a signal while the files are read: nothing reaches the programmer");
    auto simulator = Simulator("PIC16F84A");
    const MemoryLayout layout = LayoutOf("PIC16F84A");
    const std::string hex = WriteProgramHex(dir / "p.hex", SampleImage(layout));
    CRunInterrupt interrupt;
    interrupt.Raise(SIGTERM);
    const CliOutcome outcome =
        RunVorelCli({"--sim", "--device", "PIC16F84A", "write", hex}, {.simulator = simulator.get(), .interrupt = &interrupt});
    EXPECT_EQ(outcome.code, kExitInterrupted);
    EXPECT_EQ(outcome.err, "vorel-cli: write interrupted by SIGTERM; nothing was sent to the programmer\n");
    EXPECT_EQ(simulator->Stats().hostBytes, 0u);
  }
  {
    SCOPED_TRACE("a signal once the program memory is read, in the pause before the next power-up: no file");
    auto simulator = Simulator("PIC18F452");
    CRunInterrupt interrupt;
    HookSleeper sleeper;
    sleeper.hook = [&] { interrupt.Raise(SIGINT); };
    const std::string out = (dir / "read.hex").string();
    const std::string log = (dir / "read.log").string();
    const CliOutcome outcome = RunVorelCli({"--sim", "--device", "PIC18F452", "read", "-o", out, "--log", log},
                                           {.simulator = simulator.get(), .sleeper = &sleeper, .interrupt = &interrupt});
    EXPECT_EQ(outcome.code, kExitInterrupted);
    EXPECT_EQ(outcome.err,
              "vorel-cli: Read failed\nvorel-cli: read interrupted by SIGINT (Reading configuration memory...); the "
              "command in flight was finished, the target switched off and the port closed\n");
    EXPECT_FALSE(std::filesystem::exists(out));
    const std::string traffic = ReadText(log);
    EXPECT_TRUE(traffic.ends_with("\nTx: 06 \nRx: A5 \n")) << traffic.substr(traffic.size() - 60);
    EXPECT_FALSE(simulator->InProgramMode());
  }
}

// identify is no device operation, and used to run its 2-3 s to the end.
TEST(InterruptTest, ASignalStopsAnIdentifyAtItsNextCommand) {
  auto simulator = Simulator("dsPIC30F4013");  // the family read last
  CRunInterrupt interrupt;
  HookSleeper sleeper;
  int pauses = 0;
  sleeper.hook = [&] {
    ++pauses;
    interrupt.Raise(SIGINT);
  };
  const CliOutcome outcome = RunVorelCli({"--sim", "identify"},
                                         {.simulator = simulator.get(), .sleeper = &sleeper, .interrupt = &interrupt});
  EXPECT_EQ(outcome.code, kExitInterrupted);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "vorel-cli: identify interrupted by SIGINT; the command in flight was finished, the target "
                         "switched off and the port closed\n");
  EXPECT_EQ(pauses, 1);
  EXPECT_FALSE(simulator->InProgramMode());
}

TEST(InterruptTest, ASignalStopsEveryPortOfAGang) {
  std::vector<std::unique_ptr<zentrix::Programmer>> chips;
  std::vector<zentrix::Programmer*> simulators;
  for (int i = 0; i < 3; ++i) {
    chips.push_back(Simulator("PIC18F452"));
    simulators.push_back(chips.back().get());
  }
  CRunInterrupt interrupt;
  HookSleeper sleeper;  // the first port to end an operation raises it; the others stop where they are
  sleeper.hook = [&] { interrupt.Raise(SIGTERM); };
  TempFolder folder;
  const std::string out = (folder.Path() / "read.hex").string();
  const CliOutcome outcome = RunVorelCli({"--sim", "--ports", "A,B,C", "--device", "PIC18F452", "read", "-o", out},
                                         {.simulators = simulators, .sleeper = &sleeper, .interrupt = &interrupt});
  EXPECT_EQ(outcome.code, kExitInterrupted) << outcome.out << outcome.err;
  for (const char* port : {"A: interrupted (130)", "B: interrupted (130)", "C: interrupted (130)"})
    EXPECT_TRUE(Contains(outcome.out, port)) << outcome.out;
  for (const auto& chip : chips) EXPECT_FALSE(chip->InProgramMode());
}

// Polls a condition the other process fulfils soon; false after `limit`.
bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

std::uintmax_t FileSize(const std::filesystem::path& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : size;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

class InterruptOverPseudoTerminal : public testing::Test {
 protected:
  void SetUp() override {
    // Paced as a real line: a whole PIC16F877A program takes half a minute to write.
    ASSERT_TRUE(sim.Start({ZENTRIX_SIM_EXECUTABLE, "--device", "PIC16F877A", "--link", Link(), "--timing",
                           "--state", (dir / "chip.json").string()}));
    std::string ready;
    ASSERT_TRUE(sim.ReadLine(ready, 10s));
    ASSERT_EQ(ready, "ready " + Link());
    terminal = std::filesystem::read_symlink(Link()).string();
    probe = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(tcgetattr(probe, &found), 0);
    const MemoryLayout layout = LayoutOf("PIC16F877A");
    hex = WriteProgramHex(dir / "program.hex", SampleImage(layout));
  }
  void TearDown() override {
    if (probe >= 0) ::close(probe);
  }
  std::string Link() const { return (dir / "COM9").string(); }
  std::string Path(const char* name) const { return (dir / name).string(); }

  // Starts `vorel-cli --port COM9 --device PIC16F877A ARGS` and waits until the traffic log
  // shows the write under way.
  void StartWriteAndWaitForTraffic(ChildProcess& cli, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv = {VOREL_CLI_EXECUTABLE, "--port", "COM9", "--device", "PIC16F877A", "--log",
                                     Path("traffic.log"), "write", hex};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ASSERT_TRUE(cli.Start(argv, Path("err.txt")));
    ASSERT_TRUE(Eventually([&] { return FileSize(Path("traffic.log")) > 2000; }, 20s)) << ReadText(Path("err.txt"));
  }

  TempFolder folder;
  const std::filesystem::path dir = folder.Path();
  ScopedEnv ports{"VOREL_PORTS_DIR", dir.string()};
  ChildProcess sim;
  std::string terminal;
  int probe = -1;
  termios found{};
  std::string hex;
};

TEST_F(InterruptOverPseudoTerminal, ASignalInTheMiddleOfAWriteEndsItCleanlyAndTheNextRunWorks) {
  ChildProcess cli;
  StartWriteAndWaitForTraffic(cli);
  cli.Signal(SIGINT);
  ASSERT_EQ(cli.Wait(10s), kExitInterrupted);

  const std::string err = ReadText(Path("err.txt"));
  EXPECT_TRUE(Contains(err, "vorel-cli: SIGINT: stopping after the command in flight (a second signal ends at once)\n"));
  EXPECT_TRUE(Contains(err, "vorel-cli: write interrupted by SIGINT (Writing program memory...); the command "
                            "in flight was finished, the target switched off and the port closed\n"))
      << err;
  const std::string traffic = ReadText(Path("traffic.log"));
  EXPECT_TRUE(traffic.ends_with("\nTx: 06 \nRx: A5 \n")) << "the log ends with the power-down: "
                                                          << traffic.substr(traffic.size() - 80);
  termios now{};
  ASSERT_EQ(tcgetattr(probe, &now), 0);
  EXPECT_TRUE(SameSettings(now, found)) << "the terminal's settings are given back";
  int exclusive = 1;
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the exclusive flag is cleared";

  // The next run finds the programmer at the first ping: a retry would take a read time-out.
  const auto start = std::chrono::steady_clock::now();
  const CliOutcome version = RunVorelCli({"--port", "COM9", "--device", "PIC16F877A", "version"});
  EXPECT_EQ(version.code, kExitOk) << version.err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, 900ms);
}

// `vorel-cli write ... | head -1`: the reader goes once it has the first line. The write used to
// die of SIGPIPE (141) with the target on, the number used and no CSV line. Whether the closed
// output is met before the chip is written (the "serial number" line) or only after (the
// report), the record, the counter and the chip agree.
TEST_F(InterruptOverPseudoTerminal, AClosedOutputStopsTheWriteAsASignalDoesAndTheRecordsAgreeWithTheChip) {
  const MemoryLayout layout = LayoutOf("PIC16F877A");
  MemoryImage small(&layout);
  for (std::uint32_t i = 0; i < 32; ++i) small.SetProgramAt(i, 0x0100 + i);
  const std::string program = WriteProgramHex(dir / "small.hex", small);
  ChildProcess cli;
  ASSERT_TRUE(cli.Start({VOREL_CLI_EXECUTABLE, "--port", "COM9", "--device", "PIC16F877A", "--log", Path("traffic.log"),
                         "--log-results", Path("results.csv"), "write", program, "--erase", "--verify", "--serial",
                         "1000", "--serial-at", "0x700", "--serial-width", "2", "--serial-file", Path("serial.txt")},
                        Path("err.txt")));
  std::string line;
  ASSERT_TRUE(cli.ReadLine(line, 10s)) << ReadText(Path("err.txt"));
  EXPECT_TRUE(line.starts_with("Checksum")) << line;
  cli.CloseOutput();
  ASSERT_EQ(cli.Wait(20s), kExitOutputClosed) << ReadText(Path("err.txt"));
  ASSERT_EQ(sim.Stop(), 0);

  const std::string err = ReadText(Path("err.txt"));
  EXPECT_TRUE(Contains(err, "vorel-cli: the output was closed (EPIPE): stopping after the command in flight\n")) << err;
  EXPECT_TRUE(Contains(err, "vorel-cli: write interrupted by a closed output (EPIPE)")) << err;
  EXPECT_TRUE(ReadText(Path("traffic.log")).ends_with("\nTx: 06 \nRx: A5 \n")) << "the target is switched off";
  const auto records = CsvRecords(ReadText(Path("results.csv")));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1][9], "interrupted");
  EXPECT_EQ(records[1][10], "141");
  EXPECT_EQ(records[1][7], "1000");
  const nlohmann::json chip = nlohmann::json::parse(ReadText(dir / "chip.json"));
  const bool written = chip["program"][0x700] == 0x3403 && chip["program"][0x701] == 0x34E8;
  SCOPED_TRACE(written ? "met after the write" : "met before the write");
  EXPECT_EQ(ReadText(Path("serial.txt")), written ? "1001\n" : "1001\n1000\n")
      << "a number the chip lacks is given back";
  if (!written) {
    EXPECT_EQ(chip["program"][0x700], 0x3FFF);
  }
}

// With the programmer fallen silent the stop takes two read time-outs (the command in flight,
// then the power-down); a second signal does not wait for them.
TEST_F(InterruptOverPseudoTerminal, ASecondSignalEndsAtOnce) {
  ChildProcess cli;
  StartWriteAndWaitForTraffic(cli);
  sim.Signal(SIGSTOP);  // the programmer stops answering
  const auto start = std::chrono::steady_clock::now();
  cli.Signal(SIGTERM);
  cli.Signal(SIGHUP);
  EXPECT_EQ(cli.Wait(5s), kExitInterrupted);
  if (!kSignalsAreDeferred) {
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  }
  sim.Signal(SIGCONT);
  EXPECT_TRUE(Contains(ReadText(Path("err.txt")), "vorel-cli: interrupted again: ending at once\n"));
}

}  // namespace
}  // namespace vorel::test
