// The fault matrix: every device class × read, erase, write --verify, verify × a programmer
// that falls silent, refuses an acknowledge, hangs up, or has a program bit stuck at one ×
// at the operation's first, a middle and its last exchange. All in-process: the simulated
// line answers at once or never, so nothing waits for a time-out, and the host pauses are
// instant. No cell may report success for work that was not done or data that is wrong.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "link/TextFormat.h"
#include "support/ClassDevices.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

namespace fs = std::filesystem;

enum class Command { Read, Erase, WriteVerify, Verify };
enum class Fault { Silence, WrongAcknowledge, HangUp, StuckBit };
enum class Position { First, Middle, Last };

const char* NameOf(Command c) {
  constexpr const char* kNames[] = {"read", "erase", "write --verify", "verify"};
  return kNames[static_cast<int>(c)];
}
const char* NameOf(Fault f) {
  constexpr const char* kNames[] = {"silence", "wrong acknowledge", "hang-up", "stuck bit"};
  return kNames[static_cast<int>(f)];
}
const char* NameOf(Position p) {
  constexpr const char* kNames[] = {"first", "middle", "last"};
  return kNames[static_cast<int>(p)];
}

// What a run with a fault must end in.
enum class Expect {
  Failure,        // any exit but success
  CorrectResult,  // success, and what it reports is the chip as it is
  Mismatch,       // exit 3, naming the stuck word
};

struct MatrixRow {
  Command command;
  Fault fault;
  Expect expect;
};

// The line faults must fail every command. A stuck bit is the chip's truth: a read shows it,
// an erase (to ones) is not disturbed by it, a write must not pass its verify, and a verify
// of the file meant for the chip names it.
constexpr MatrixRow kMatrix[] = {
    {Command::Read, Fault::Silence, Expect::Failure},
    {Command::Read, Fault::WrongAcknowledge, Expect::Failure},
    {Command::Read, Fault::HangUp, Expect::Failure},
    {Command::Read, Fault::StuckBit, Expect::CorrectResult},
    {Command::Erase, Fault::Silence, Expect::Failure},
    {Command::Erase, Fault::WrongAcknowledge, Expect::Failure},
    {Command::Erase, Fault::HangUp, Expect::Failure},
    {Command::Erase, Fault::StuckBit, Expect::CorrectResult},
    {Command::WriteVerify, Fault::Silence, Expect::Failure},
    {Command::WriteVerify, Fault::WrongAcknowledge, Expect::Failure},
    {Command::WriteVerify, Fault::HangUp, Expect::Failure},
    {Command::WriteVerify, Fault::StuckBit, Expect::Failure},
    {Command::Verify, Fault::Silence, Expect::Failure},
    {Command::Verify, Fault::WrongAcknowledge, Expect::Failure},
    {Command::Verify, Fault::HangUp, Expect::Failure},
    {Command::Verify, Fault::StuckBit, Expect::Mismatch},
};

constexpr Position kPositions[] = {Position::First, Position::Middle, Position::Last};

// The files and the chip states one device's cells start from.
struct DeviceFiles {
  DeviceFiles(const std::string& device, const fs::path& dir)
      : device(device), layout(LayoutOf(device)), image(SampleImage(layout)), dir(dir) {
    program = WriteProgramHex(dir / "program.hex", image);
    if (layout.dataSize > 0) data = WriteDataHex(dir / "data.hex", image);
  }

  // The command line of `command`, reading the chip state `state` (empty: a fresh chip).
  std::vector<std::string> Args(Command command, const std::string& state) const {
    std::vector<std::string> args = {state.empty() ? "--sim" : "--sim=" + state, "--device", device};
    const auto withData = [&](std::vector<std::string> more) {
      args.insert(args.end(), more.begin(), more.end());
      if (!data.empty()) args.insert(args.end(), {"--data", data});
    };
    switch (command) {
      case Command::Read:
        args.insert(args.end(), {"read", "-o", Out()});
        if (!data.empty()) args.insert(args.end(), {"--data-out", DataOut()});
        break;
      case Command::Erase: args.push_back("erase"); break;
      case Command::WriteVerify: withData({"write", program, "--verify"}); break;
      // The calibration word is the chip's own and was kept by the write.
      case Command::Verify: withData({"verify", program, "--skip-calibration-compare"}); break;
    }
    return args;
  }
  std::string Out() const { return (dir / "out.hex").string(); }
  std::string DataOut() const { return (dir / "out-data.hex").string(); }

  std::string device;
  MemoryLayout layout;
  MemoryImage image;
  fs::path dir;
  std::string program, data;
};

// A copy of the written chip for one run: the CLI saves the state it ends with.
std::string FreshCopy(const std::string& written, const fs::path& dir) {
  const fs::path copy = dir / "run.json";
  fs::copy_file(written, copy, fs::copy_options::overwrite_existing);
  return copy.string();
}

// The program word a stuck bit goes into near `position`, and a bit the file clears there;
// never a calibration word, which the host keeps and does not write.
zentrix::Faults::StuckCell StuckCellAt(const DeviceFiles& files, Position position) {
  const DeviceEntry& entry = *FindDeviceEntry(FindDevice(files.device));
  const std::uint32_t words = files.layout.programWords;
  std::uint32_t address = position == Position::First ? 0 : position == Position::Middle ? words / 2 : words - 1;
  const std::uint32_t mask = BlankValue(files.layout.programWordBits);
  const auto usable = [&](std::uint32_t a) {
    const bool calibration = (entry.midRange.oscCalAddress != 0 && a == entry.midRange.oscCalAddress) ||
                             (entry.midRange.backupOscCalAddress != 0 && a == entry.midRange.backupOscCalAddress);
    return !calibration && (files.image.ProgramAt(a) & mask) != mask;
  };
  while (!usable(address)) address = position == Position::Last ? address - 1 : address + 1;
  const std::uint32_t word = files.image.ProgramAt(address) & mask;
  return {address, ~word & (word + 1) & mask};  // the lowest bit the file clears
}

struct CleanRun {
  std::uint64_t hostBytes = 0;
  std::uint64_t acknowledges = 0;
};

zentrix::Faults LineFault(Fault fault, Position position, const CleanRun& clean, const MemoryLayout& layout) {
  // Before the first operation come the presence check's ping and, for a dsPIC30F, the
  // power-down at selection (whose answer is not needed), one host byte and one acknowledge
  // each. The last host byte is the power-down that ends the last operation (its answer is
  // not needed either), so the last exchange that counts is the one before it.
  const std::uint64_t first = layout.family == Family::DsPic30 ? 3 : 2;
  const bool acks = fault == Fault::WrongAcknowledge;
  const std::uint64_t n = acks ? clean.acknowledges : clean.hostBytes;
  const std::uint64_t at = position == Position::First ? first : position == Position::Middle ? n / 2 : n - 1;
  zentrix::Faults faults;
  switch (fault) {
    case Fault::Silence: faults.silenceAfterHostByte = at; break;
    case Fault::WrongAcknowledge: faults.nakAcknowledge = at; break;
    case Fault::HangUp: faults.hangUpAfterHostByte = at; break;
    case Fault::StuckBit: break;
  }
  return faults;
}

class FaultMatrixTest : public testing::TestWithParam<std::string> {};

TEST(FaultMatrixClasses, TheMatrixHasOneDeviceOfEveryClass) {
  std::set<DeviceClass> classes;
  for (const std::string& name : kOneDeviceOfEachClass) classes.insert(FindDeviceEntry(FindDevice(name))->deviceClass);
  EXPECT_EQ(classes.size(), static_cast<std::size_t>(DeviceClass::DsPic30F4012) + 1);
}

TEST_P(FaultMatrixTest, NoFaultEndsInAFalseSuccess) {
  TempFolder folder;
  const DeviceFiles files(GetParam(), folder.Path());
  InstantSleeper sleeper;

  // The chip the read, erase and verify cells start from: the files written to a fresh chip.
  const std::string written = (folder.Path() / "written.json").string();
  {
    auto simulator = Simulator(files.device);
    std::vector<std::string> args = files.Args(Command::WriteVerify, "");
    args[0] = "--sim=" + written;
    const CliOutcome outcome = RunVorelCli(args, {.simulator = simulator.get(), .sleeper = &sleeper});
    ASSERT_EQ(outcome.code, kExitOk) << outcome.err;
  }
  const auto run = [&](Command command, const zentrix::Faults& faults) {
    zentrix::FirmwareOptions options;
    options.faults = faults;
    auto simulator = Simulator(files.device, options);
    fs::remove(files.Out());
    const std::string state = command == Command::WriteVerify ? "" : FreshCopy(written, folder.Path());
    const CliOutcome outcome = RunVorelCli(files.Args(command, state), {.simulator = simulator.get(), .sleeper = &sleeper});
    return std::make_pair(outcome, CleanRun{simulator->Stats().hostBytes, simulator->Stats().acknowledges});
  };

  for (const MatrixRow& row : kMatrix) {
    const auto [cleanOutcome, clean] = run(row.command, {});
    ASSERT_EQ(cleanOutcome.code, kExitOk) << NameOf(row.command) << ": " << cleanOutcome.err;
    for (const Position position : kPositions) {
      SCOPED_TRACE(std::string(NameOf(row.command)) + ", " + NameOf(row.fault) + " at the " + NameOf(position) +
                   " exchange");
      zentrix::Faults faults = LineFault(row.fault, position, clean, files.layout);
      if (row.fault == Fault::StuckBit) faults.stuckCells.push_back(StuckCellAt(files, position));
      const auto [outcome, counts] = run(row.command, faults);
      switch (row.expect) {
        case Expect::Failure:
          EXPECT_NE(outcome.code, kExitOk) << outcome.out;
          if (row.command == Command::Read) {
            EXPECT_FALSE(fs::exists(files.Out())) << "a failed read writes no file";
          }
          break;
        case Expect::Mismatch:
          EXPECT_EQ(outcome.code, kExitMismatch) << outcome.err;
          EXPECT_NE(outcome.err.find(FormatText("\t%04XH\n", faults.stuckCells[0].address)), std::string::npos)
              << outcome.err;
          break;
        case Expect::CorrectResult:
          EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
          if (row.command == Command::Read) {
            MemoryImage back(&files.layout);
            ASSERT_TRUE(LoadHex(files.Out(), back));
            const auto& cell = faults.stuckCells[0];
            EXPECT_EQ(back.ProgramAt(cell.address), files.image.ProgramAt(cell.address) | cell.mask)
                << "the read shows the stuck bit";
          }
          break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClassAndClassicChip, FaultMatrixTest, testing::ValuesIn(ClassDevicesAndClassicChips()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vorel::test
