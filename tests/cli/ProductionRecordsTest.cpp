// Production records that never disagree with the chip: a serial number that does not fit
// is refused before anything is written, an output that cannot be written is found before
// the first command, a failed results-log append leaves no half record, and what a CSV
// cell or the first_error field holds is safe to open in a spreadsheet.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <optional>

#include "cli/CliTestSupport.h"
#include "cli/ResultsLog.h"
#include "cli/VorelCli.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;
using zentrix::Area;

constexpr const char* kDevice = "PIC16F628A";
constexpr std::uint32_t kSerialAt = 0x700;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The number a RETLW table of `width` 14-bit words returns, or nullopt when one is not RETLW.
std::optional<std::uint64_t> RetlwNumber(const zentrix::Chip& chip, int width) {
  std::uint64_t number = 0;
  for (int i = 0; i < width; ++i) {
    const std::uint32_t word = chip.Peek(Area::Program, kSerialAt + static_cast<std::uint32_t>(i));
    if ((word & 0x3F00) != 0x3400) return std::nullopt;
    number = number << 8 | (word & 0xFF);
  }
  return number;
}

class ProductionRecordsTest : public testing::Test {
 protected:
  ProductionRecordsTest() : layout(LayoutOf(kDevice)), image(SampleImage(layout)) {
    for (std::uint32_t i = kSerialAt; i < kSerialAt + 8; ++i) image.SetProgramAt(i, 0x3FFF);
    program = WriteProgramHex(File("p.hex"), image);
  }

  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }
  bool ChipUntouched(const zentrix::Programmer& chip) const {
    return chip.Target().Peek(Area::Program, 0) == BlankValue(layout.programWordBits);
  }

  TempFolder folder;
  MemoryLayout layout;
  MemoryImage image;
  std::string program;
};

// Counter-file contents x widths, from outside: the exit code, the counter file afterwards,
// the chip, and the CSV line.
TEST_F(ProductionRecordsTest, ASerialNumberFitsOrIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::optional<std::string> counter;  // nullopt: no file yet (START 7)
    int width;
    int code;
    std::string counterAfter;             // the same text when refused
    std::optional<std::uint64_t> placed;  // the number the chip holds
  } cases[] = {
      // Given back, too wide: it used to be placed cut down (1000 & 0xFF = 232) with exit 0.
      {"1001\n1000\n", 1, kExitUsage, "1001\n1000\n", {}},
      {"300\n254\n", 1, kExitOk, "300\n", 254},
      {"255\n", 1, kExitOk, "256\n", 255},
      {"256\n", 1, kExitUsage, "256\n", {}},
      {std::nullopt, 1, kExitOk, "8\n", 7},
      {"65536\n", 2, kExitUsage, "65536\n", {}},
      {"70000\n65535\n", 2, kExitOk, "70000\n", 65535},
      {"70000\n65536\n65535\n", 2, kExitOk, "70000\n65536\n", 65535},
      {"4294967295\n", 4, kExitOk, "4294967296\n", 4294967295u},
      {"4294967296\n", 4, kExitUsage, "4294967296\n", {}},
      {"4294967296\n4294967295\n", 4, kExitOk, "4294967296\n", 4294967295u},
      {"18446744073709551614\n", 8, kExitOk, "18446744073709551615\n", 18446744073709551614u},
      {"18446744073709551615\n", 8, kExitUsage, "18446744073709551615\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.counter ? *c.counter : std::string("no file")) + " width " + std::to_string(c.width));
    const std::string counter = File("serial.txt");
    const std::string results = File("results.csv");
    fs::remove(counter);
    fs::remove(results);
    if (c.counter) WriteText(counter, *c.counter);
    auto chip = Simulator(kDevice);
    const CliOutcome run = RunVorelCli({"--sim", "--device", kDevice, "write", program, "--erase", "--verify",
                                        "--serial", "7", "--serial-at", "0x700", "--serial-width",
                                        std::to_string(c.width), "--serial-file", counter, "--log-results", results},
                                       {.simulator = chip.get()});
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(ReadText(counter), c.counterAfter);
    if (!c.placed) {
      EXPECT_TRUE(Contains(run.err, "does not fit in " + std::to_string(c.width) + " byte")) << run.err;
      EXPECT_TRUE(ChipUntouched(*chip)) << "nothing written, nothing erased";
      EXPECT_FALSE(fs::exists(results)) << "no chip, no record";
      continue;
    }
    EXPECT_EQ(RetlwNumber(chip->Target(), c.width), c.placed);
    const auto records = CsvRecords(ReadText(results));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1][7], std::to_string(*c.placed)) << "the record says what the chip holds";
    EXPECT_EQ(records[1][9], "ok");
  }
}

// A gang needs a number per port: one that fits only some of them is refused as a whole.
TEST_F(ProductionRecordsTest, AGangIsRefusedWhenItsPortsCannotAllHaveANumber) {
  const std::string counter = File("serial.txt");
  WriteText(counter, "255\n");
  auto first = Simulator(kDevice);
  auto second = Simulator(kDevice);
  const CliOutcome run = RunVorelCli({"--sim", "--ports", "COM1,COM2", "--device", kDevice, "write", program,
                                      "--serial", "1", "--serial-at", "0x700", "--serial-width", "1", "--serial-file",
                                      counter},
                                     {.simulators = {first.get(), second.get()}});
  EXPECT_EQ(run.code, kExitUsage);
  EXPECT_TRUE(Contains(run.err, "2 ports need one each, and 1 is left")) << run.err;
  EXPECT_EQ(ReadText(counter), "255\n");
  EXPECT_TRUE(ChipUntouched(*first));
  EXPECT_TRUE(ChipUntouched(*second));
}

// Each output a run will write, made unwritable: exit 4 before the programmer hears a byte,
// no serial number taken, no file made.
TEST_F(ProductionRecordsTest, AnOutputThatCannotBeWrittenIsFoundBeforeTheFirstCommand) {
  fs::create_directory(File("folder"));
  const std::vector<std::string> write = {"write", program, "--serial", "5", "--serial-at", "0x700",
                                          "--serial-file", File("serial.txt")};
  const std::vector<std::string> read = {"read", "-o", File("out.hex"), "--data-out", File("data.hex")};
  struct Case {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::string> options;
    std::string says;
  } cases[] = {
      {"results log in a missing folder", write, {"--log-results", File("none/r.csv")},
       "cannot write the results log " + File("none/r.csv") + ": No such file or directory"},
      {"results log is a directory", write, {"--log-results", File("folder")},
       "cannot write the results log " + File("folder") + ": a directory"},
      {"traffic log in a missing folder", write, {"--log", File("none/t.log")},
       "cannot write the log " + File("none/t.log") + ": No such file or directory"},
      {"-o in a missing folder", {"read", "-o", File("none/p.hex")}, {},
       "cannot write " + File("none/p.hex") + ": No such file or directory"},
      {"--data-out is a directory", {"read", "-o", File("out.hex"), "--data-out", File("folder")}, {},
       "cannot write " + File("folder") + ": a directory"},
      {"serial file in a missing folder", {"write", program, "--serial", "5", "--serial-at", "0x700",
                                           "--serial-file", File("none/serial.txt")},
       {}, "cannot write the serial number file " + File("none/serial.txt") + ": No such file or directory"},
      {"one gang port's log", write, {"--ports", "COM1,COM2", "--log", File("t.log")},
       "cannot write the log " + File("t.COM2.log") + ": a directory"},
  };
  fs::create_directory(File("t.COM2.log"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = Simulator(kDevice);
    auto second = Simulator(kDevice);
    std::vector<std::string> args = {"--sim", "--device", kDevice};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), c.command.begin(), c.command.end());
    const CliOutcome run = RunVorelCli(args, {.simulator = first.get(), .simulators = {first.get(), second.get()}});
    EXPECT_EQ(run.code, kExitFileError);
    EXPECT_EQ(run.err, "vorel-cli: " + c.says + "\n");
    EXPECT_EQ(first->Stats().hostBytes, 0u) << "the programmer heard nothing";
    EXPECT_EQ(second->Stats().hostBytes, 0u);
    for (const char* made : {"serial.txt", "t.log", "t.COM1.log", "out.hex", "data.hex"})
      EXPECT_FALSE(fs::exists(File(made))) << made;
  }
}

// A full disk (here the file-size limit) cuts an append short: the log goes back to its old
// size, and the next record starts a line of its own instead of being glued onto the part.
TEST(ResultsLogAppend, AFailedAppendLeavesTheLogAsItWas) {
  TempFolder folder;
  const ResultsLog log((folder.Path() / "results.csv").string());
  ChipRecord record;
  record.port = "COM1";
  record.device = "PIC16F628A";
  record.serial = 1000;
  std::string error;
  ASSERT_TRUE(log.Append(record, error)) << error;
  const std::string before = ReadText(log.Path());

  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tight = saved;
  tight.rlim_cur = before.size() + 20;  // room for part of the next record
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
  record.firstError = std::string(200, 'x');
  const bool appended = log.Append(record, error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(appended);
  EXPECT_TRUE(Contains(error, "cannot write the results log " + log.Path() + ": File too large")) << error;
  EXPECT_TRUE(Contains(error, "this chip's record is not in it, the log is as it was")) << error;
  EXPECT_EQ(ReadText(log.Path()), before);

  record.device = "PIC16F84A";
  ASSERT_TRUE(log.Append(record, error)) << error;
  bool complete = false;
  const auto records = CsvRecords(ReadText(log.Path()), &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2].size(), records[0].size());
  EXPECT_EQ(records[2][2], "PIC16F84A");
}

// A port name a spreadsheet would run as a formula, and a CR in an error: from outside, the
// CSV holds text only and first_error one line.
TEST_F(ProductionRecordsTest, TheCsvHoldsNoFormulaAndFirstErrorHasNoLineBreak) {
  const std::string results = File("results.csv");
  const std::string port = "=HYPERLINK(\"http://x\")\r" + File("no-such-port");
  const CliOutcome run = RunVorelCli({"--port", port, "--device", kDevice, "write", program, "--log-results", results},
                                     {.serialTimeout = std::chrono::milliseconds(50)});
  EXPECT_EQ(run.code, kExitNoProgrammer) << run.err;
  const std::string text = ReadText(results);
  const auto records = CsvRecords(text);
  ASSERT_EQ(records.size(), 2u) << text;
  EXPECT_EQ(records[1][1], "'" + port);
  const std::string& firstError = records[1][12];
  EXPECT_FALSE(firstError.empty());
  EXPECT_EQ(firstError.find_first_of("\r\n"), std::string::npos) << firstError;
  EXPECT_NE(firstError[0], '=');
}

}  // namespace
}  // namespace vorel::test
