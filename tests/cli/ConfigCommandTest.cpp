// vorel-cli config, write --config and --show-config: settings by name from a gpasm program,
// from the simulated chip and into it, and every usage error with the names it lists.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "hexfile/ExternalTools.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ConfigCommandTest : public testing::Test {
 protected:
  void Use(const std::string& name) {
    device = name;
    simulator = Simulator(name);
    layout = LayoutOf(name);
  }
  // vorel-cli --sim --device <device> <args...> against `simulator`.
  CliOutcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--device", device});
    return RunVorelCli(args, {.simulator = simulator.get(), .sleeper = &sleeper});
  }
  // A gpasm program of CONFIG lines and one instruction, assembled into `name`.hex.
  std::string Assemble(const std::string& name, const std::string& configLines) {
    const std::string processor = device.substr(3);
    WriteText(FileIn(folder, name + ".asm"),
              "\tLIST P=" + processor + "\n" + configLines + "\tORG 0\n\tnop\n\tEND\n");
    EXPECT_TRUE(RunTool(folder, "gpasm", {"-p", "p" + processor, "-o", name + ".hex", name + ".asm"}));
    return FileIn(folder, name + ".hex");
  }

  TempFolder folder;
  InstantSleeper sleeper;
  std::string device;
  std::unique_ptr<zentrix::Programmer> simulator;
  MemoryLayout layout;
};

TEST_F(ConfigCommandTest, AFileDecodesIntoOneLinePerSettingWithoutAProgrammer) {
  Use("PIC16F628A");
  const std::string hex = Assemble("settings", "\tCONFIG FOSC=INTOSCIO, WDTE=OFF, PWRTE=ON, MCLRE=OFF\n"
                                               "\tCONFIG BOREN=OFF, LVP=OFF, CPD=ON, CP=ON\n");
  const CliOutcome outcome = RunVorelCli({"--device", "pic16f628a", "config", hex});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  // In gputils' order of the settings, with its descriptions.
  EXPECT_EQ(outcome.out,
            "2007H  WDTE = OFF  WDT disabled\n"
            "2007H  PWRTE = ON  PWRT enabled\n"
            "2007H  FOSC = INTOSCIO  INTOSC oscillator: I/O function on RA6/OSC2/CLKOUT pin, I/O function on "
            "RA7/OSC1/CLKIN\n"
            "2007H  MCLRE = OFF  RA5/MCLR/VPP pin function is digital input, MCLR internally tied to VDD\n"
            "2007H  BOREN = OFF  BOD disabled\n"
            "2007H  LVP = OFF  RB4/PGM pin has digital I/O function, HV on MCLR must be used for programming\n"
            "2007H  CPD = ON  Data memory code-protected\n"
            "2007H  CP = ON  0000h to 07FFh code-protected\n");

  // Bits no value has: CP is all ten bits set (OFF) or clear (ON) on this chip.
  Use("PIC16F84A");
  const std::string odd = Assemble("odd", "\t__CONFIG 0x1FF3\n");
  const CliOutcome unknown = RunVorelCli({"--device", "PIC16F84A", "config", odd});
  EXPECT_EQ(unknown.code, 0);
  EXPECT_TRUE(Contains(unknown.out, "2007H  CP = 0x1FF0?\n")) << unknown.out;
}

TEST_F(ConfigCommandTest, ADsPic30F4013FileDecodesIntoNamedSettings) {
  Use("dsPIC30F4013");
  MemoryImage image(&layout);
  image.SetConfigAt(0, 0xBFE6);  // FOSC: CSW_FSCM_OFF & XT_PLL8
  image.SetConfigAt(1, 0x7FFF);  // FWDT: off
  image.SetConfigAt(5, 0xFFF9);  // FGS: code protected
  const std::string hex = WriteProgramHex(folder.Path() / "ds.hex", image);
  const CliOutcome outcome = RunVorelCli({"--device", "dsPIC30F4013", "config", hex});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  for (const char* line : {"F80000H  FCKSM = CSW_FSCM_OFF", "F80000H  FOS = PLL  PLL, source and factor by FPR",
                           "F80000H  FPR = XT_PLL8  XT crystal with 8x PLL", "F80002H  FWDTEN = OFF",
                           "F8000AH  GCP = ON  general segment code protected", "F8000CH  ICS = PGD"})
    EXPECT_TRUE(Contains(outcome.out, line)) << line << "\n" << outcome.out;
}

TEST_F(ConfigCommandTest, ListShowsEverySettingAndItsValues) {
  const CliOutcome outcome = RunVorelCli({"--device", "PIC18F452", "config", "--list"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.out, "300001H  OSC  (bits 0x7)\n    LP            LP oscillator\n")) << outcome.out;
  EXPECT_TRUE(Contains(outcome.out, "    RCIO          RC oscillator w/ OSC2 configured as RA6  (erased chip)\n"));
  EXPECT_TRUE(Contains(outcome.out, "30000DH  EBTRB  (bits 0x40)\n"));
}

TEST_F(ConfigCommandTest, WithoutAFileTheChipIsReadAndNothingWritten) {
  Use("PIC16F877A");
  simulator->Target().Poke(Area::Config, 7, 0x3F3A);
  const CliOutcome outcome = Run({"config"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.out, "2007H  FOSC = HS  HS oscillator\n2007H  WDTE = OFF  WDT disabled\n"))
      << outcome.out;
  EXPECT_EQ(simulator->Target().Peek(Area::Config, 7), 0x3F3Au);
}

TEST_F(ConfigCommandTest, WriteConfigPutsTheSettingsIntoTheChipAndSaysWhatProtects) {
  Use("PIC16F877A");
  const std::string hex = Assemble("plain", "\tCONFIG FOSC=HS, WDTE=ON, LVP=OFF\n");
  CliOutcome outcome = Run({"write", hex, "--config", "wdte=off,PWRTE=on", "--config", "BOREN=OFF"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  // FOSC = HS (10), WDTE, PWRTE, BOREN cleared; LVP = OFF from the file.
  EXPECT_EQ(simulator->Target().Peek(Area::Config, 7), 0x3FFFu & ~0x1u & ~0x4u & ~0x8u & ~0x40u & ~0x80u);

  outcome = Run({"write", hex, "--config", "CP=ON,CPD=ON,LVP=ON", "--verify"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "vorel-cli: warning: CP = ON turns on code protection")) << outcome.err;
  EXPECT_TRUE(Contains(outcome.err, "vorel-cli: warning: CPD = ON turns on data EEPROM protection"));
  EXPECT_TRUE(Contains(outcome.err, "vorel-cli: warning: LVP = ON turns on low-voltage programming"));
  EXPECT_EQ(simulator->Target().Peek(Area::Config, 7) & 0x2180u, 0x0080u);

  // PIC18F: a byte of its own per pair of settings.
  Use("PIC18F452");
  const std::string pic18 = Assemble("pic18", "\tCONFIG OSC=HS\n");
  outcome = Run({"write", pic18, "--config", "WDT=OFF,WDTPS=16,BORV=27"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_EQ(simulator->Target().Peek(Area::Config, 3), 0x08u);  // CONFIG2H: WDT off, 1:16
  EXPECT_EQ(simulator->Target().Peek(Area::Config, 2) & 0x0Cu, 0x08u);  // CONFIG2L: BORV 2.7 V
}

TEST_F(ConfigCommandTest, UsageErrorsListTheValidNamesAndTouchNothing) {
  Use("PIC16F84A");
  const std::string hex = Assemble("plain", "");
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"write", hex, "--config", "FOOSC=HS"},
       "no setting 'FOOSC' on the PIC16F84A; its settings are FOSC, WDTE, PWRTE, CP"},
      {{"write", hex, "--config", "FOSC=HS", "--config", "CP=MAYBE"}, "'MAYBE' is not a value of CP; its values are ON, OFF"},
      {{"write", hex, "--config", "FOSC"}, "--config takes NAME=VALUE[,NAME=VALUE...], not 'FOSC'"},
      {{"write", hex, "--config", "FOSC=HS", "--areas", "program"},
       "--config sets configuration words but --areas leaves out config"},
      {{"config", "--list", hex}, "config --list takes no FILE.hex"},
      {{"config", hex, "--config", "FOSC=HS"}, "--config is not an option of config"},
      {{"write", hex, "--list"}, "--list is not an option of write"},
      {{"write", hex, "--show-config"}, "--show-config is not an option of write"},
      {{"config", hex, "extra"}, "unexpected argument 'extra'"},
  };
  for (const auto& c : cases) {
    const CliOutcome outcome = Run(c.args);
    EXPECT_EQ(outcome.code, 2) << c.error;
    EXPECT_TRUE(Contains(outcome.err, std::string("vorel-cli: ") + c.error + "\n")) << outcome.err;
  }
  EXPECT_EQ(simulator->Target().Peek(Area::Program, 0), 0x3FFFu);
  EXPECT_EQ(RunVorelCli({"config"}).code, 2);  // no --device
}

TEST_F(ConfigCommandTest, ShowConfigAddsTheSettingsToReadAndVerify) {
  Use("PIC16F84A");
  simulator->Target().Poke(Area::Config, 7, 0x3FF2);
  const std::string out = FileIn(folder, "read.hex");
  CliOutcome outcome = Run({"read", "-o", out, "--show-config"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.out, "2007H  FOSC = HS  HS oscillator\n")) << outcome.out;

  // The HEX file on stdout stays clean: the settings go to stderr.
  outcome = Run({"read", "--show-config"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with(":")) << outcome.out;
  EXPECT_FALSE(Contains(outcome.out, "FOSC"));
  EXPECT_TRUE(Contains(outcome.err, "2007H  FOSC = HS  HS oscillator\n"));

  outcome = Run({"verify", out, "--show-config"});
  ASSERT_EQ(outcome.code, 0) << outcome.err;
  EXPECT_TRUE(Contains(outcome.out, "2007H  WDTE = OFF  WDT disabled\n")) << outcome.out;
}

}  // namespace
}  // namespace vorel::test
