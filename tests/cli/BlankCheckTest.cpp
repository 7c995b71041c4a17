// blank-check against the simulated chips: blank after an erase, and after a write the
// area, the first written address and the count, with calibration words and the device
// ID left out.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "link/TextFormat.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class BlankCheckTest : public testing::TestWithParam<std::string> {
 protected:
  CliOutcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--device", GetParam()});
    return RunVorelCli(args, {.simulator = simulator.get(), .sleeper = &sleeper});
  }
  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }

  TempFolder folder;
  InstantSleeper sleeper;
  std::unique_ptr<zentrix::Programmer> simulator = Simulator(GetParam());
  MemoryLayout layout = LayoutOf(GetParam());
};

TEST_P(BlankCheckTest, BlankAfterAnEraseAndNotAfterAWrite) {
  ASSERT_EQ(Run({"erase"}).code, kExitOk);
  const CliOutcome erased = Run({"blank-check"});
  EXPECT_EQ(erased.code, kExitOk) << erased.err;
  EXPECT_EQ(erased.err, "");
  EXPECT_TRUE(Contains(erased.out, "Program memory: blank\n")) << erased.out;
  EXPECT_EQ(Contains(erased.out, "Data memory: blank\n"), layout.dataSize > 0) << erased.out;

  // Two program words and, where the chip has data memory, one data byte.
  MemoryImage image(&layout);
  image.SetProgramAt(0x12, 0x0000);
  image.SetProgramAt(0x40, 0x0001);
  if (layout.dataSize > 0) image.SetDataAt(5, 0x00);
  std::vector<std::string> write = {"write", WriteProgramHex(File("p.hex"), image), "--areas", "program"};
  if (layout.dataSize > 0) write = {"write", File("p.hex"), "--data", WriteDataHex(File("d.hex"), image),
                                    "--areas", "program,data"};
  ASSERT_EQ(Run(write).code, kExitOk);
  const CliOutcome written = Run({"blank-check"});
  EXPECT_EQ(written.code, kExitMismatch);
  EXPECT_EQ(written.out, "");
  EXPECT_TRUE(Contains(written.err, "vorel-cli: Program memory: not blank from 0012H, 2 words not erased\n"))
      << written.err;
  if (layout.dataSize > 0) {
    const std::string data = FormatText("vorel-cli: Data memory: not blank from %04XH, 1 byte not erased\n",
                                        layout.dataBase + 5);
    EXPECT_TRUE(Contains(written.err, data)) << written.err;
  }
  EXPECT_FALSE(Contains(written.err, "Configuration memory")) << written.err;
  const CliOutcome config = Run({"blank-check", "--areas", "config"});
  if (layout.family == Family::DsPic30) {  // the erase writes the registers' default values
    EXPECT_EQ(config.code, kExitUsage);
    EXPECT_TRUE(Contains(config.err, "configuration registers are never erased: config skipped")) << config.err;
  } else {
    EXPECT_EQ(config.code, kExitOk) << config.err;
    EXPECT_EQ(config.out, "Configuration memory: blank\n");
  }
}

INSTANTIATE_TEST_SUITE_P(OneChipOfEachFamily, BlankCheckTest,
                         testing::Values("PIC16F628A", "PIC12F629", "PIC12F508", "PIC16F877A", "PIC16F690",
                                         "PIC18F452", "dsPIC30F4013"));

class BlankCheckCases : public testing::Test {
 protected:
  CliOutcome Run(const std::string& device, zentrix::Programmer& simulator, std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--device", device});
    return RunVorelCli(args, {.simulator = &simulator, .sleeper = &sleeper});
  }
  TempFolder folder;
  InstantSleeper sleeper;
};

TEST_F(BlankCheckCases, CalibrationAndTheDeviceIdDoNotCountButTheConfigurationWordDoes) {
  // A fresh PIC12F629 holds its factory OSCCAL word and band-gap bits: still blank.
  auto chip = Simulator("PIC12F629");
  ASSERT_NE(chip->Target().Peek(Area::Program, 0x3FF), 0x3FFFu);
  EXPECT_EQ(Run("PIC12F629", *chip, {"blank-check"}).code, kExitOk);

  // User IDs and the configuration word count; so does code protection reading zeros.
  auto mid = Simulator("PIC16F877A");
  mid->Target().Poke(Area::Config, 1, 0x0000);
  mid->Target().Poke(Area::Config, 7, 0x3FF1);
  const CliOutcome configured = Run("PIC16F877A", *mid, {"blank-check", "--areas", "config"});
  EXPECT_EQ(configured.code, kExitMismatch);
  EXPECT_EQ(configured.err, "vorel-cli: Configuration memory: not blank from 2001H, 2 words not erased\n");

  auto pic18 = Simulator("PIC18F452");
  pic18->Target().Poke(Area::Config, 8, 0x00);  // CONFIG5L: code protection on
  const CliOutcome protectedChip = Run("PIC18F452", *pic18, {"blank-check", "--areas", "config"});
  EXPECT_EQ(protectedChip.code, kExitMismatch);
  EXPECT_TRUE(Contains(protectedChip.err, "Configuration memory: not blank from 300008H, 1 word not erased"))
      << protectedChip.err;
}

// An erased chip's configuration is what the documents give it, not all ones: the Erase command
// leaves it so on every chip of the catalogue, and blank-check takes it for blank.
TEST_F(BlankCheckCases, EveryChipHoldsItsDocumentedErasedConfigurationAndIsBlankAfterAnErase) {
  // Erased values as the chips' documents list them, byte for byte (gputils' defaults).
  const std::map<std::string, std::vector<std::uint32_t>> documented = {
      {"PIC18F4550", {0x00, 0x05, 0x1F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}},
      {"PIC18F2550", {0x00, 0x05, 0x1F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}},
      {"PIC18F452", {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}},
      {"PIC18F242", {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}},
      {"PIC18F1220", {0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x80, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40}},
      {"PIC18F2431", {0x00, 0xCF, 0x0F, 0x3F, 0x3C, 0x9D, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}},
  };
  const std::map<std::string, std::uint32_t> documentedWord = {
      {"PIC16F877", 0x3FFF}, {"PIC16F877A", 0x3FFF}, {"PIC16F84A", 0x3FFF}, {"PIC16F716", 0x3FFF},
      {"PIC16F690", 0x3FFF}, {"PIC12F508", 0x0FFF}, {"PIC16F54", 0x0FFF}, {"PIC16F628A", 0x3FFF}};
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    const std::string name(entry.name);
    SCOPED_TRACE(name);
    auto simulator = Simulator(name);
    zentrix::Chip& chip = simulator->Target();
    const MemoryLayout layout = CatalogueLayout(entry);
    // Something other than erased in the configuration, leaving the code unprotected.
    const std::uint32_t word = layout.programWordBits == 12 ? 0 : 7;  // the configuration word
    if (entry.family == Family::Pic16) chip.Poke(Area::Config, word, ErasedConfig(entry, word) & ~1u);
    if (entry.family == Family::Pic18)
      for (std::uint32_t i = 0; i < 8; ++i) chip.Poke(Area::Config, i, 0x00);
    if (entry.family == Family::DsPic30) chip.Poke(Area::Config, 0, 0x0000);

    ASSERT_EQ(Run(name, *simulator, {"erase"}).code, kExitOk);
    if (entry.family == Family::Pic16) {
      // The calibration classes put the chip's band-gap bits back.
      const std::uint32_t calibration = entry.deviceClass == DeviceClass::Pic12F629 ? 0x3000 : 0;
      EXPECT_EQ(chip.Peek(Area::Config, word) & ~calibration, ErasedConfig(entry, word) & ~calibration);
      if (documentedWord.contains(name)) {
        EXPECT_EQ(ErasedConfig(entry, word), documentedWord.at(name));
      }
    } else {
      for (std::uint32_t i = 0; i < layout.configWords; ++i)
        EXPECT_EQ(chip.Peek(Area::Config, i), ErasedConfig(entry, i)) << "configuration element " << i;
    }
    if (documented.contains(name)) {
      for (std::uint32_t i = 0; i < layout.configWords; ++i)
        EXPECT_EQ(ErasedConfig(entry, i), documented.at(name)[i]) << "configuration element " << i;
    }

    const CliOutcome blank = Run(name, *simulator, {"blank-check"});
    EXPECT_EQ(blank.code, kExitOk) << blank.err;
    EXPECT_TRUE(Contains(blank.out, "program memory: blank\n")) << blank.out;
    if (entry.family != Family::DsPic30) {  // the dsPIC30F registers are never erased: not checked
      EXPECT_TRUE(Contains(blank.out, "configuration memory: blank\n")) << blank.out;
    }
  }
}

TEST_F(BlankCheckCases, AChipThatDoesNotAnswerFailsTheCheck) {
  zentrix::FirmwareOptions options;
  options.faults.silenceAfterHostByte = 3;
  auto chip = Simulator("PIC16F84A", options);
  const CliOutcome outcome = Run("PIC16F84A", *chip, {"blank-check"});
  EXPECT_EQ(outcome.code, kExitFailed);
  EXPECT_EQ(outcome.err, "vorel-cli: Read failed\n");
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace vorel::test
