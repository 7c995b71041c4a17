// Several simulated programmers at once: a gang write where one chip is bad, serial
// numbers handed out once across ports and processes, the production log, and the
// progress of every port on a terminal.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "cli/ChildProcess.h"
#include "cli/CliTestSupport.h"
#include "cli/Sha256.h"
#include "cli/Gang.h"
#include "cli/VorelCli.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

constexpr std::uint32_t kSerialAt = 0x700;
constexpr std::uint32_t kStuckAddress = 0x10;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The number a table of two 14-bit RETLW instructions returns, or -1 when the words are not one.
long RetlwNumber(const zentrix::Chip& chip, std::uint32_t at) {
  const std::uint32_t high = chip.Peek(Area::Program, at);
  const std::uint32_t low = chip.Peek(Area::Program, at + 1);
  if ((high & 0x3F00) != 0x3400 || (low & 0x3F00) != 0x3400) return -1;
  return static_cast<long>((high & 0xFF) << 8 | (low & 0xFF));
}

class GangTest : public testing::Test {
 protected:
  static constexpr const char* kDevice = "PIC16F628A";
  const std::vector<std::string> ports{"COM1", "COM2", "COM3", "COM4"};

  GangTest() : layout(LayoutOf(kDevice)), image(SampleImage(layout)) {
    // The serial number's table is left free in the program file.
    for (std::uint32_t i = kSerialAt; i < kSerialAt + 2; ++i) image.SetProgramAt(i, 0x3FFF);
    program = WriteProgramHex(File("p.hex"), image);
    Seat(ports.size());
  }

  // Fresh chips, the one at `stuck` (if any) with a program bit stuck at one where the file has a zero.
  void Seat(std::size_t count, std::optional<std::size_t> stuck = {}) {
    chips.clear();
    for (std::size_t i = 0; i < count; ++i) {
      zentrix::FirmwareOptions options;
      if (stuck == i) options.faults.stuckCells = {{kStuckAddress, 0x0001}};
      chips.push_back(Simulator(kDevice, options));
    }
    ASSERT_EQ(image.ProgramAt(kStuckAddress) & 1, 0u);
  }

  CliOutcome Run(std::vector<std::string> args, bool terminal = false) {
    std::string list;
    for (std::size_t i = 0; i < chips.size(); ++i) list += (i ? "," : "") + ports[i];
    args.insert(args.begin(), {"--sim", "--ports", list, "--device", kDevice});
    std::vector<zentrix::Programmer*> simulators;
    for (auto& chip : chips) simulators.push_back(chip.get());
    return RunVorelCli(args, {.simulators = simulators, .terminal = terminal, .sleeper = &sleeper});
  }

  std::vector<std::string> WriteWithSerials(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"write", program, "--verify", "--serial", "1000", "--serial-at", "0x700",
                                     "--serial-width", "2", "--serial-file", File("serial.txt"),
                                     "--log-results", File("results.csv")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  void ExpectHoldsTheFile(std::size_t chip) {
    const zentrix::Chip& target = chips[chip]->Target();
    for (std::uint32_t i = 0; i < layout.programWords; ++i) {
      if (i == kSerialAt || i == kSerialAt + 1) continue;
      ASSERT_EQ(target.Peek(Area::Program, i), image.ProgramAt(i)) << ports[chip] << " word " << i;
    }
    EXPECT_EQ(target.Peek(Area::Config, 7), image.ConfigAt(7)) << ports[chip];
  }

  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }

  TempFolder folder;
  InstantSleeper sleeper;
  MemoryLayout layout;
  MemoryImage image;
  std::string program;
  std::vector<std::unique_ptr<zentrix::Programmer>> chips;
};

TEST_F(GangTest, OneBadChipFailsItsPortOnlyAndTheGangExitsOne) {
  Seat(4, /*stuck=*/2);
  const CliOutcome outcome = Run({"write", program, "--verify"});
  EXPECT_EQ(outcome.code, kExitFailed) << outcome.out << outcome.err;
  for (const std::string port : {"COM1", "COM2", "COM4"}) EXPECT_TRUE(Contains(outcome.out, port + ": ok in ")) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, "COM3: failed (1) in ")) << outcome.out;
  EXPECT_EQ(CountOf(outcome.out, ": ok in "), 3u);
  // The table: a header, one row per port in port order, the count.
  const std::regex table("port +result +time[^\n]*\nCOM1 +ok [^\n]*\nCOM2 +ok [^\n]*\nCOM3 +failed \\(1\\) [^\n]*"
                         "\nCOM4 +ok [^\n]*\n3 of 4 ports succeeded\n$");
  EXPECT_TRUE(std::regex_search(outcome.out, table)) << outcome.out;
  // The failing port's own messages, with its name.
  EXPECT_TRUE(Contains(outcome.err, "vorel-cli: COM3: ")) << outcome.err;
  EXPECT_FALSE(Contains(outcome.err, "COM1")) << outcome.err;
  for (const std::size_t good : {0u, 1u, 3u}) ExpectHoldsTheFile(good);
}

TEST_F(GangTest, IdentifyNamesEachChipAndAFailedPortsReasonOnItsLine) {
  chips[2]->Target().Poke(Area::Config, 6, 0x3D45);  // an ID no catalogue device owns
  const CliOutcome outcome = Run({"identify"});
  EXPECT_EQ(outcome.code, kExitFailed) << outcome.out << outcome.err;
  EXPECT_EQ(CountOf(outcome.out, ": ok in "), 3u) << outcome.out;
  EXPECT_TRUE(std::regex_search(outcome.out, std::regex("COM1: ok in [^\n]*, PIC16F628A \\(revision"))) << outcome.out;
  EXPECT_TRUE(std::regex_search(
      outcome.out, std::regex("COM3: failed \\(1\\) in [^\n]*: 12/14-bit device ID 0x3D45 belongs to no catalogue")))
      << outcome.out;
}

TEST_F(GangTest, EachChipGetsTheNextSerialNumberAndTheFileKeepsTheOneAfter) {
  const CliOutcome outcome = Run(WriteWithSerials());
  ASSERT_EQ(outcome.code, kExitOk) << outcome.out << outcome.err;
  std::set<long> numbers;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    numbers.insert(RetlwNumber(chips[i]->Target(), kSerialAt));
    ExpectHoldsTheFile(i);
  }
  EXPECT_EQ(numbers, (std::set<long>{1000, 1001, 1002, 1003}));
  EXPECT_EQ(ReadText(File("serial.txt")), "1004\n");

  // Next round: a chip of another type takes no number (nothing was written to it); a chip
  // that fails after its write began gives its number back, and only the two good chips
  // advance the counter.
  Seat(4, /*stuck=*/1);
  chips[3]->Target().Poke(Area::Config, 6, 0x0E20);
  const CliOutcome second = Run(WriteWithSerials());
  EXPECT_EQ(second.code, kExitFailed);
  EXPECT_EQ(chips[3]->Target().Peek(Area::Program, kSerialAt), 0x3FFFu);
  // The failed chip's number may already have gone to a port that started later; either
  // way the good chips and the numbers given back are 1004 up to the counter, each once.
  std::set<long> good;
  for (const std::size_t i : {0u, 2u}) good.insert(RetlwNumber(chips[i]->Target(), kSerialAt));
  ASSERT_EQ(good.size(), 2u);
  std::istringstream counter(ReadText(File("serial.txt")));
  long next = 0;
  counter >> next;
  std::set<long> givenBack;
  for (long n; counter >> n;) givenBack.insert(n);
  EXPECT_EQ(next, 1006 + static_cast<long>(givenBack.size()));
  EXPECT_LE(givenBack.size(), 1u);
  std::set<long> used = good;
  used.insert(givenBack.begin(), givenBack.end());
  EXPECT_EQ(used.size(), good.size() + givenBack.size());
  EXPECT_EQ(*used.begin(), 1004);
  EXPECT_EQ(*used.rbegin(), next - 1);

  // A number given back goes to the next chip written, before the counter moves on.
  Seat(4);
  ASSERT_EQ(Run(WriteWithSerials()).code, kExitOk);
  numbers.clear();
  for (std::size_t i = 0; i < chips.size(); ++i) numbers.insert(RetlwNumber(chips[i]->Target(), kSerialAt));
  std::set<long> expected = givenBack;
  for (long n = next; expected.size() < 4; ++n) expected.insert(n);
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(ReadText(File("serial.txt")), std::to_string(*expected.rbegin() + 1) + "\n");
}

TEST_F(GangTest, TheResultsLogHasOneCsvLinePerChipWithTheHeaderOnce) {
  for (std::size_t i = 0; i < chips.size(); ++i) ASSERT_TRUE(chips[i]->Target().SetRevision(static_cast<std::uint32_t>(i + 2)));
  ASSERT_EQ(Run(WriteWithSerials()).code, kExitOk);
  Seat(4, /*stuck=*/1);
  chips[3]->Target().Poke(Area::Config, 6, 0x0E20);
  ASSERT_EQ(Run(WriteWithSerials({"--erase"})).code, kExitFailed);

  bool complete = false;
  const auto records = CsvRecords(ReadText(File("results.csv")), &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"utc_time", "port", "device", "device_id", "revision",
                                                  "program_sha256", "data_sha256", "serial", "operations", "result",
                                                  "exit_code", "duration_ms", "first_error"}));
  const std::regex utc("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z");
  const std::string sha = Sha256Hex(ReadText(program));
  std::set<std::string> serials;
  for (std::size_t r = 1; r < records.size(); ++r) {
    const std::vector<std::string>& f = records[r];
    ASSERT_EQ(f.size(), records[0].size()) << r;
    SCOPED_TRACE(f[1] + " " + f[9]);
    EXPECT_TRUE(std::regex_match(f[0], utc)) << f[0];
    EXPECT_TRUE(f[1].size() == 4 && f[1].starts_with("COM")) << f[1];
    EXPECT_EQ(f[2], kDevice);
    EXPECT_EQ(f[5], sha);
    EXPECT_EQ(f[6], "");  // no data file
    EXPECT_EQ(f[8], r < 5 ? "write+verify" : "erase+write+verify");
    EXPECT_TRUE(std::regex_match(f[11], std::regex("\\d+"))) << f[11];
    if (f[9] == "ok") {
      EXPECT_EQ(f[10], "0");
      EXPECT_EQ(f[3], "0x1060");
      if (r < 5) {
        EXPECT_EQ(f[4], std::to_string(f[1][3] - '1' + 2)) << "the revision of that port's chip";
      }
      EXPECT_EQ(f[12], "");
    } else {
      EXPECT_EQ(f[10], "1");
      EXPECT_NE(f[12], "");
    }
    // A failed chip gives its number back for a later chip: only good chips' numbers are unique.
    if (f[9] == "ok") {
      EXPECT_TRUE(serials.insert(f[7]).second) << "serial " << f[7] << " twice";
    } else if (f[3] != "0x0E20") {
      EXPECT_NE(f[7], "") << "the failed chip is logged with the number it was given";
    }
  }
  // The chip of another type: its ID is logged, with the reason and no serial number.
  const auto other = std::find_if(records.begin(), records.end(), [](const auto& f) { return f[3] == "0x0E20"; });
  ASSERT_NE(other, records.end());
  EXPECT_EQ((*other)[7], "");
  EXPECT_TRUE(Contains((*other)[12], "device ID 0x0E20 in the socket")) << (*other)[12];
  EXPECT_EQ(serials.size(), 6u);
}

TEST_F(GangTest, ProcessesSharingTheSerialFileNeverHandOutOneNumberTwice) {
  constexpr std::size_t kProcesses = 3;
  constexpr std::size_t kPorts = 8;
  constexpr int kRounds = 4;
  const std::vector<std::string> args = {VOREL_CLI_EXECUTABLE, "--sim", "--ports", "A,B,C,D,E,F,G,H", "--device", kDevice,
                                         "write", program, "--serial", "1", "--serial-at", "0x700", "--serial-width", "2",
                                         "--serial-file", File("serial.txt"), "--log-results", File("results.csv")};
  for (int round = 0; round < kRounds; ++round) {
    ChildProcess children[kProcesses];
    for (ChildProcess& child : children) ASSERT_TRUE(child.Start(args));
    for (ChildProcess& child : children) EXPECT_EQ(child.Wait(), 0);
  }
  bool complete = false;
  const auto records = CsvRecords(ReadText(File("results.csv")), &complete);
  EXPECT_TRUE(complete);
  const std::size_t chipsWritten = kProcesses * kPorts * kRounds;
  ASSERT_EQ(records.size(), 1 + chipsWritten);
  std::set<std::string> serials;
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r][9], "ok");
    EXPECT_TRUE(serials.insert(records[r][7]).second) << "serial " << records[r][7] << " twice";
  }
  EXPECT_EQ(serials.size(), chipsWritten);
  EXPECT_EQ(ReadText(File("serial.txt")), std::to_string(1 + chipsWritten) + "\n");
}

TEST_F(GangTest, ATerminalShowsOneBarPerPort) {
  const CliOutcome outcome = Run({"verify", program}, /*terminal=*/true);
  EXPECT_EQ(outcome.code, kExitMismatch);
  for (const std::string& port : ports) {
    EXPECT_TRUE(
        std::regex_search(outcome.err, std::regex(port + "  Comparing program memory\\.\\.\\. \\[[-#]{30}\\] \\d+%")))
        << port;
  }
  EXPECT_TRUE(Contains(outcome.err, "\x1b[4A")) << "the bars are redrawn in place";
  EXPECT_EQ(outcome.err.substr(outcome.err.size() - 4), "\r\x1b[J") << "and taken off at the end";
  EXPECT_EQ(Run({"verify", program, "--quiet"}, true).err.find("\x1b["), std::string::npos);
}

TEST_F(GangTest, EachPortKeepsItsOwnStateAndTrafficFiles) {
  const std::vector<std::string> gang = {"--sim=" + File("chip.json"), "--ports", "COM1,COM2", "--device", kDevice};
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), gang.begin(), gang.end());
    return RunVorelCli(args, {.sleeper = &sleeper});
  };
  const CliOutcome written = run({"write", program, "--log", File("traffic.log")});
  ASSERT_EQ(written.code, kExitOk) << written.err;
  for (const char* port : {"COM1", "COM2"}) {
    EXPECT_TRUE(std::filesystem::exists(File(std::string("chip.") + port + ".json"))) << port;
    EXPECT_TRUE(ReadText(File(std::string("traffic.") + port + ".log")).starts_with("\nTx: 00 \nRx: A5 ")) << port;
  }
  EXPECT_EQ(run({"verify", program}).code, kExitOk);
  // Each chip is checked by itself: one planted difference fails one port.
  const CliOutcome single = RunVorelCli({"--sim=" + File("chip.COM2.json"), "--device", kDevice, "erase"});
  ASSERT_EQ(single.code, kExitOk);
  const CliOutcome after = run({"verify", program});
  EXPECT_EQ(after.code, kExitMismatch);
  EXPECT_TRUE(Contains(after.out, "COM1: ok")) << after.out;
  EXPECT_TRUE(Contains(after.out, "COM2: mismatch (3)")) << after.out;
}

TEST(GangExitCode, TheWorstCodeOfThePortsIsTheGangs) {
  struct Case {
    std::vector<int> codes;
    int gang;
  } cases[] = {
      {{0, 0, 0}, kExitOk},
      {{0, 3, 0}, kExitMismatch},
      {{3, 4, 0}, kExitFileError},
      {{4, 1, 3}, kExitFailed},
      {{1, 5, 4}, kExitNoProgrammer},
      {{5, 2, 1}, kExitUsage},
  };
  for (const Case& c : cases) EXPECT_EQ(WorstExitCode(c.codes), c.gang) << ::testing::PrintToString(c.codes);

  // Real ports that do not open: every port is tried and reported.
  TempFolder folder;
  const std::string gone1 = (folder.Path() / "gone1").string();
  const std::string gone2 = (folder.Path() / "gone2").string();
  const CliOutcome outcome = RunVorelCli({"--port", gone1, "--port", gone2, "--device", "PIC16F84A", "erase"});
  EXPECT_EQ(outcome.code, kExitNoProgrammer);
  EXPECT_TRUE(Contains(outcome.out, gone1 + ": no programmer (5) in ")) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, gone2 + ": no programmer (5) in ")) << outcome.out;
  EXPECT_TRUE(Contains(outcome.err, "vorel-cli: " + gone2 + ": Cannot open " + gone2 + ".")) << outcome.err;
  EXPECT_TRUE(Contains(outcome.out, "0 of 2 ports succeeded\n")) << outcome.out;
}

}  // namespace
}  // namespace vorel::test
