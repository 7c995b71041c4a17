// vorel-cli identify against the in-process simulated programmer: every catalogue chip,
// unknown IDs, an empty socket, no programmer; and the chip is left as it was.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "sim/ChipState.h"
#include "support/DeviceRecorders.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

const std::string kNoIdNote =
    "(PIC12F508, PIC12F509, PIC16F54, PIC16F84 have no device ID and cannot be identified)";

CliOutcome Identify(zentrix::Programmer& simulator, const std::string& device) {
  InstantSleeper sleeper;
  std::vector<std::string> args = {"--sim"};
  if (!device.empty()) args.insert(args.end(), {"--device", device});
  args.push_back("identify");
  return RunVorelCli(args, {.simulator = &simulator, .sleeper = &sleeper});
}

nlohmann::json StateOf(const zentrix::Chip& chip) {
  nlohmann::json state;
  zentrix::SaveState(chip, state);
  return state;
}

TEST(IdentifyTest, NamesEveryCatalogueChipWithItsRevisionAndReadsOnly) {
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    const std::string name(entry.name);
    SCOPED_TRACE(name);
    auto simulator = Simulator(name);
    zentrix::Chip& chip = simulator->Target();
    const bool dspic = entry.family == Family::DsPic30;
    const bool hasId = chip.SetRevision(dspic ? 0x1082 : 3);  // DEVREV: silicon C2
    const nlohmann::json before = StateOf(chip);

    const CliOutcome outcome = Identify(*simulator, name);
    if (hasId) {
      const std::string names = name == "PIC16F636" || name == "PIC16F639" ? "PIC16F636/PIC16F639" : name;
      EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
      EXPECT_EQ(outcome.out, names + (dspic ? " (revision C2)\n" : " (revision 3)\n"));
      EXPECT_EQ(outcome.err, "");
    } else {
      EXPECT_EQ(outcome.code, kExitFailed);
      EXPECT_EQ(outcome.out, "");
      EXPECT_NE(outcome.err.find(kNoIdNote), std::string::npos) << outcome.err;
    }
    EXPECT_EQ(StateOf(chip), before) << "identify only reads";
  }
}

// The PIC16F818/819 revision is bits 4:0 of the ID word (their IDs differ in bit 5): a chip of
// revision 16 or more is still the chip, identified and written.
TEST(IdentifyTest, APic16F819OfRevision20IsIdentifiedAndWritten) {
  auto simulator = Simulator("PIC16F819");
  ASSERT_TRUE(simulator->Target().SetRevision(20));
  const CliOutcome identified = Identify(*simulator, "");
  EXPECT_EQ(identified.code, kExitOk) << identified.err;
  EXPECT_EQ(identified.out, "PIC16F819 (revision 20)\n");

  TempFolder folder;
  const MemoryLayout layout = LayoutOf("PIC16F819");
  MemoryImage image(&layout);
  image.SetProgramAt(0, 0x2805);
  const std::string hex = WriteProgramHex(folder.Path() / "p.hex", image);
  InstantSleeper sleeper;
  const CliOutcome written = RunVorelCli({"--sim", "--device", "PIC16F819", "write", hex, "--erase", "--verify"},
                                         {.simulator = simulator.get(), .sleeper = &sleeper});
  EXPECT_EQ(written.code, kExitOk) << written.err;
  EXPECT_EQ(simulator->Target().Peek(Area::Program, 0), 0x2805u);
}

TEST(IdentifyTest, AnUnknownIdOrNothingSeatedExitsOneWithTheIdRead) {
  const struct {
    const char* what;
    std::uint32_t idWord;  // planted at 0x2006 of a PIC16F877A; 0: an empty socket
    std::string says;
  } cases[] = {
      {"unknown", 0x3D45, "vorel-cli: 12/14-bit device ID 0x3D45 belongs to no catalogue device " + kNoIdNote + "\n"},
      {"all ones", 0x3FFF, "vorel-cli: device ID 0x3FFF: no chip with a device ID answered " + kNoIdNote + "\n"},
      {"empty socket", 0, "vorel-cli: device ID 0x0000: no chip answered " + kNoIdNote + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto simulator = c.idWord != 0 ? Simulator("PIC16F877A") : std::make_unique<zentrix::Programmer>(nullptr);
    if (c.idWord != 0) simulator->Target().Poke(Area::Config, 6, c.idWord);
    const CliOutcome outcome = Identify(*simulator, c.idWord != 0 ? "PIC16F877A" : "");
    EXPECT_EQ(outcome.code, kExitFailed);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.says);
  }
}

TEST(IdentifyTest, NoProgrammerExitsFive) {
  const CliOutcome missing = RunVorelCli({"--port", "/nonexistent/ttyZ9", "identify"});
  EXPECT_EQ(missing.code, kExitNoProgrammer);
  PseudoTerminal silent;
  ASSERT_TRUE(silent.Valid());
  const CliOutcome quiet =
      RunVorelCli({"--port", silent.SlavePath(), "identify"}, {.serialTimeout = std::chrono::milliseconds(20)});
  EXPECT_EQ(quiet.code, kExitNoProgrammer);
  EXPECT_EQ(quiet.out, "");
}

}  // namespace
}  // namespace vorel::test
