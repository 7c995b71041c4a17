// vorel-cli against chips configured the way products configure them: the internal
// oscillator with MCLR off, code protection on, and gpasm __CONFIG words that set bits
// the chip does not implement. Every family-0 and PIC18F chip erases, writes with
// --verify, compares, reads back and writes again, with the documented exit codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "hexfile/ExternalTools.h"
#include "link/TextFormat.h"
#include "sim/IcspChipTable.h"
#include "sim/Pic18ChipTable.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Devices(bool (*wanted)(const DeviceEntry&)) {
  std::vector<std::string> names;
  for (const DeviceEntry& entry : kDeviceCatalogue)
    if (wanted(entry)) names.emplace_back(entry.name);
  return names;
}

bool FamilyZeroOrPic18(const DeviceEntry& entry) { return entry.family == Family::Pic16 || entry.family == Family::Pic18; }

// The chips whose datasheets offer the internal oscillator with MCLR off.
bool RunsItsOwnCode(const DeviceEntry& entry) {
  switch (entry.deviceClass) {
    case DeviceClass::Pic12F629:
    case DeviceClass::Pic16F62xA:
    case DeviceClass::Pic16F91x:
    case DeviceClass::Pic16F818:
    case DeviceClass::Pic18F1220:
    case DeviceClass::Pic18F2431:
    case DeviceClass::Pic18F2550: return true;
    default: return false;
  }
}

class ProductTest : public testing::Test {
 protected:
  void Use(const std::string& name) {
    device = name;
    simulator = Simulator(device);
    layout = LayoutOf(device);
  }
  CliOutcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--device", device});
    return RunVorelCli(args, {.simulator = simulator.get(), .sleeper = &sleeper});
  }
  // Runs the command and expects its exit code; the output becomes the failure message.
  void Expect(int code, const std::vector<std::string>& args) {
    const CliOutcome outcome = Run(args);
    std::string command;
    for (const std::string& arg : args) command += " " + arg;
    EXPECT_EQ(outcome.code, code) << command << "\n" << outcome.out << outcome.err;
  }
  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }
  zentrix::Chip& Chip() { return simulator->Target(); }
  bool Pic18() const { return layout.family == Family::Pic18; }
  const zentrix::ConfigWordRules& WordRules() const { return *zentrix::FindIcspChipRow(device)->configWord; }
  std::uint32_t ConfigWordIndex() const { return layout.configWords > 1 ? 7 : 0; }

  // The program and data files of a varied image with the given configuration.
  std::vector<std::string> Files(MemoryImage& image) {
    std::vector<std::string> files = {WriteProgramHex(File("p.hex"), image)};
    if (layout.dataSize > 0) files.insert(files.end(), {"--data", WriteDataHex(File("d.hex"), image)});
    return files;
  }
  static std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  TempFolder folder;
  InstantSleeper sleeper;
  std::string device;
  std::unique_ptr<zentrix::Programmer> simulator;
  MemoryLayout layout;
};

// One chip per test, the parameter.
class EveryChipTest : public ProductTest, public testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override { Use(GetParam()); }
};

using MclrOffTest = EveryChipTest;

// Written with MCLR off and the internal oscillator, the chip runs its code when Vdd comes
// up first; every later operation must enter Vpp first to reach it.
TEST_P(MclrOffTest, EveryOperationReachesTheChipAfterItsConfigurationTurnedMclrOff) {
  MemoryImage image = SampleImage(layout);
  if (Pic18()) {
    for (std::uint32_t i = 0; i < 14; ++i) image.SetConfigAt(i, 0xFF);
    image.SetConfigAt(1, 0xF8);  // internal oscillator, RA6 and RA7 as ports
    image.SetConfigAt(5, 0x7F);  // MCLRE off
  } else {
    image.SetConfigAt(7, 0x3FDC);  // _INTRC_OSC_NOCLKOUT & _MCLRE_OFF
  }
  const std::vector<std::string> files = Files(image);

  Expect(kExitOk, {"erase"});
  Expect(kExitOk, With({"write", "--verify"}, files));
  if (Pic18())
    ASSERT_EQ(Chip().Peek(Area::Config, 5) & 0x80, 0u) << "MCLR is off";
  else
    ASSERT_EQ(Chip().Peek(Area::Config, 7) & WordRules().mclre, 0u) << "MCLR is off";
  Expect(kExitOk, With({"verify", "--skip-calibration-compare"}, files));
  Expect(kExitOk, {"read", "-o", File("back.hex")});
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex(File("back.hex"), back));
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    ASSERT_EQ(back.ProgramAt(i), Chip().Peek(Area::Program, i)) << "program word " << i;
  Expect(kExitOk, {"erase"});
  EXPECT_EQ(Chip().Peek(Area::Program, 0), Chip().Blank(Area::Program));
  Expect(kExitOk, With({"write", "--verify"}, files));
  Expect(kExitOk, With({"write", "--verify"}, files));  // the same words over themselves
}

INSTANTIATE_TEST_SUITE_P(EveryChipWithTheSetting, MclrOffTest, testing::ValuesIn(Devices(RunsItsOwnCode)));

using CodeProtectionTest = EveryChipTest;

// A protected chip: its program memory reads zeros, so a compare of program memory reports
// the mismatch (exit 3) while the configuration compares; an erase clears the protection.
TEST_P(CodeProtectionTest, AProtectedChipIsErasedWrittenComparedAndReadAsItsDocumentSays) {
  const bool keepsOscCal = FindDeviceEntry(FindDevice(device))->deviceClass == DeviceClass::Pic12F629;
  MemoryImage image = SampleImage(layout);
  if (Pic18()) {
    for (std::uint32_t i = 0; i < 14; ++i) image.SetConfigAt(i, 0xFF);
    image.SetConfigAt(8, 0x00);  // CP0-CP3
    image.SetConfigAt(9, 0x3F);  // CPB, CPD
  } else {
    const zentrix::ConfigWordRules& rules = WordRules();
    image.SetConfigAt(ConfigWordIndex(), rules.held & ~rules.cp & ~rules.cpd);
  }
  const std::vector<std::string> files = Files(image);

  Expect(kExitOk, With({"write", "--erase", "--verify"}, files));
  ASSERT_TRUE(Chip().CodeProtected());
  Expect(kExitOk, {"verify", File("p.hex"), "--areas", "config"});
  const CliOutcome compared = Run({"verify", File("p.hex")});
  EXPECT_EQ(compared.code, kExitMismatch) << compared.err;
  EXPECT_TRUE(Contains(compared.err, "Program memory\nvorel-cli: Address\t0000H\nvorel-cli: Read\t0000H"))
      << compared.err;
  Expect(kExitOk, {"read", "-o", File("back.hex")});
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex(File("back.hex"), back));
  EXPECT_EQ(back.ProgramAt(0), 0u);
  EXPECT_EQ(back.ConfigAt(ConfigWordIndex()), Chip().Peek(Area::Config, ConfigWordIndex()));

  // The factory OSCCAL word reads zeros too: kept calibration cannot be restored, so that erase
  // refuses and nothing is lost; without keeping it the chip erases.
  if (keepsOscCal) {
    const CliOutcome refused = Run({"erase"});
    EXPECT_EQ(refused.code, kExitFailed);
    EXPECT_TRUE(Contains(refused.err, "Erase failed\nvorel-cli: a code-protected " + device +
                                          " hides its OSCCAL calibration word and is not erased while calibration "
                                          "is kept; --no-keep-calibration erases it\n"))
        << refused.err;
    EXPECT_TRUE(Chip().CodeProtected());
    Expect(kExitOk, {"erase", "--no-keep-calibration"});
  } else {
    Expect(kExitOk, {"erase"});
  }
  EXPECT_FALSE(Chip().CodeProtected());
  EXPECT_EQ(Chip().Peek(Area::Program, 0), Chip().Blank(Area::Program));
  Expect(kExitOk, With({"write", "--verify"}, files));
  EXPECT_TRUE(Chip().CodeProtected());
}

INSTANTIATE_TEST_SUITE_P(EveryFamilyZeroAndPic18Chip, CodeProtectionTest,
                         testing::ValuesIn(Devices(FamilyZeroOrPic18)));

// The PIC16F87x protects the top 256 words or the upper half and leaves the rest readable;
// the PIC16F87xA's data protection also stops program writes until an erase.
TEST_F(ProductTest, PartialProtectionAndDataProtectionAsThePic16F87xAndF87xaHaveThem) {
  struct Case {
    const char* device;
    std::uint16_t config;
    std::uint32_t firstProtected;  // program word; the data area reads zeros when data is protected
  };
  const Case cases[] = {{"PIC16F877", 0x2FEF, 0x1F00}, {"PIC16F877", 0x1FDF, 0x1000}, {"PIC16F873", 0x2FEF, 0x0F00},
                        {"PIC16F873", 0x1FDF, 0x0800}, {"PIC16F877A", 0x3EFF, 0x2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + FormatText(" %04X", c.config));
    Use(c.device);
    MemoryImage image = SampleImage(layout);
    image.SetConfigAt(7, c.config);
    const std::vector<std::string> files = Files(image);
    Expect(kExitOk, With({"write", "--erase", "--verify"}, files));
    const CliOutcome compared = Run(With({"verify"}, files));
    EXPECT_EQ(compared.code, kExitMismatch);
    const bool programProtected = c.firstProtected < layout.programWords;
    EXPECT_TRUE(Contains(compared.err, programProtected ? FormatText("Address\t%04XH", c.firstProtected)
                                                        : std::string("Data memory")))
        << compared.err;
    Expect(kExitOk, {"read", "-o", File("back.hex")});
    MemoryImage back(&layout);
    ASSERT_TRUE(LoadHex(File("back.hex"), back));
    for (std::uint32_t i = 0; i < layout.programWords; ++i)
      ASSERT_EQ(back.ProgramAt(i), i < c.firstProtected ? image.ProgramAt(i) : 0u) << "program word " << i;
    if (!programProtected) Expect(kExitFailed, With({"write"}, files));  // data protection stops program writes
    Expect(kExitOk, {"erase"});
    Expect(kExitOk, With({"write", "--verify"}, files));
  }
}

using GpasmConfigTest = EveryChipTest;

// gpasm fills what a __CONFIG leaves out with ones, and nothing stops a source from writing
// bits the chip lacks: the host writes, verifies and compares what the chip can hold.
TEST_P(GpasmConfigTest, ConfigurationWithUnimplementedBitsWritesVerifiesAndCompares) {
  const std::string processor = device.substr(3);  // "PIC16F877A" -> "16F877A"
  struct Config {
    std::string lines;                // the __config lines
    std::vector<std::uint32_t> held;  // what the chip then holds, from configBase on
  };
  std::vector<Config> configs;
  if (Pic18()) {
    const zentrix::Pic18ChipRow& row = *zentrix::FindPic18ChipRow(device);
    const DeviceEntry& entry = *FindDeviceEntry(FindDevice(device));
    Config config;
    for (std::uint32_t i = 0; i < 14; ++i) {
      config.lines += FormatText("        __config 0x%06X, 0xFF\n", 0x300000 + i);
      // The bits the chip implements; the others keep their erased value.
      config.held.push_back(row.configBits[i] | (ErasedConfig(entry, i) & ~row.configBits[i]));
    }
    configs.push_back(config);
  } else {
    const zentrix::ConfigWordRules& rules = WordRules();
    const std::uint32_t all = layout.programWordBits == 12 ? 0xFFF : 0x3FFF;
    // All ones, and the implemented bits alone (the unimplemented ones 0).
    for (std::uint32_t word : {all, static_cast<std::uint32_t>(rules.held)})
      configs.push_back({FormatText("        __config 0x%04X\n", word), {(word & rules.held) | rules.readAsOne}});
  }
  for (const Config& config : configs) {
    SCOPED_TRACE(config.lines);
    WriteText(FileIn(folder, "g.asm"), "        list p=" + processor + "\n" + config.lines +
                                           "        org 0\n        movlw 0x12\n        nop\n        end\n");
    ASSERT_TRUE(RunTool(folder, "gpasm", {"-q", "-o", "g.hex", "g.asm"}));
    const std::string hex = FileIn(folder, "g.hex");
    // Without keeping calibration the file's configuration word is what is written.
    Expect(kExitOk, {"write", hex, "--erase", "--verify", "--no-keep-calibration"});
    Expect(kExitOk, {"verify", hex});
    const std::uint32_t first = Pic18() ? 0 : ConfigWordIndex();
    for (std::uint32_t i = 0; i < config.held.size(); ++i)
      EXPECT_EQ(Chip().Peek(Area::Config, first + i), config.held[i]) << "configuration element " << first + i;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFamilyZeroAndPic18Chip, GpasmConfigTest, testing::ValuesIn(Devices(FamilyZeroOrPic18)));

}  // namespace
}  // namespace vorel::test
