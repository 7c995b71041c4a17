// Firmware in the shape of the classic chips' projects, made with gpasm from source: reset and
// interrupt vectors, a table at the top of program memory, user IDs on the 14-bit chips, the
// configuration by setting name, and data EEPROM contents, all in the one HEX file gpasm writes.
// Each chip takes it as a user gives it to vorel-cli: written with an erase and a verify,
// verified again, read back into one file, identified.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "hexfile/ExternalTools.h"
#include "link/TextFormat.h"
#include "sim/Pic18ChipTable.h"
#include "support/ClassDevices.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

const std::vector<std::uint8_t> kEeprom = {'V', 'o', 'r', 'e', 'l', 0x00, 0x55, 0xAA};

// The configuration directives a project for the chip carries.
std::string ConfigLines(const std::string& device) {
  if (device == "PIC16F87" || device == "PIC16F88")
    return "        __config _CONFIG1, _INTRC_IO & _WDT_OFF & _PWRTE_ON & _MCLR_ON & _LVP_OFF & _CP_OFF & _WRT_OFF\n"
           "        __config _CONFIG2, _IESO_OFF & _FCMEN_OFF\n";
  if (device.starts_with("PIC16F88"))
    return "        __config _CONFIG1, _INTRC_OSC_NOCLKOUT & _WDT_OFF & _PWRTE_ON & _MCLRE_ON & _CP_OFF & _CPD_OFF"
           " & _BOR_ON & _IESO_OFF & _FCMEN_OFF & _LVP_OFF\n"
           "        __config _CONFIG2, _BOR40V & _WRT_OFF\n";
  if (device == "PIC18F2455" || device == "PIC18F4455")
    return "        config FOSC = HSPLL_HS, PLLDIV = 5, CPUDIV = OSC1_PLL2, USBDIV = 2, VREGEN = ON\n"
           "        config WDT = OFF, LVP = OFF, PBADEN = OFF, MCLRE = ON\n";
  return "        config OSC = HS, WDT = OFF, LVP = OFF, PBADEN = OFF, MCLRE = ON, XINST = OFF\n";
}

std::string ProjectSource(const std::string& device, const MemoryLayout& layout) {
  const std::string processor = device.substr(3);  // "PIC16F887" -> "16F887"
  std::ostringstream source;
  source << "        list p=" << processor << "\n        #include <p" << processor << ".inc>\n" << ConfigLines(device);
  if (layout.family == Family::Pic18) {
    source << "        org 0x0000\n        goto start\n"
              "        org 0x0008\n        retfie FAST\n"
              "        org 0x0018\n        retfie\n"
              "start   clrf TRISB\n"
              "loop    incf LATB, F\n        bra loop\n"
           << FormatText("        org 0x%X\n", 2 * layout.programWords - 8)
           << "        db 1, 2, 3, 4, 5, 6, 7, 8\n        org 0xF00000\n";
  } else {
    source << "        __idlocs 0x1A2B\n"
              "        org 0x0000\n        goto start\n"
              "        org 0x0004\n        retfie\n"
              "start   banksel TRISB\n        clrf TRISB\n        banksel PORTB\n"
              "loop    incf PORTB, f\n        goto loop\n"
           << FormatText("        org 0x%X\n", layout.programWords - 4)
           << "        retlw 1\n        retlw 2\n        retlw 3\n        retlw 4\n        org 0x2100\n";
  }
  source << "        de ";
  for (std::size_t i = 0; i < kEeprom.size(); ++i)
    source << (i ? ", " : "") << FormatText("0x%02X", unsigned{kEeprom[i]});
  source << "\n        end\n";
  return source.str();
}

class ClassicProjectTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    device = GetParam();
    layout = LayoutOf(device);
    simulator = Simulator(device);
  }
  CliOutcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--device", device});
    return RunVorelCli(args, {.simulator = simulator.get(), .sleeper = &sleeper});
  }
  std::string File(const std::string& name) const { return FileIn(folder, name); }

  TempFolder folder;
  InstantSleeper sleeper;
  std::string device;
  MemoryLayout layout;
  std::unique_ptr<zentrix::Programmer> simulator;
};

TEST_P(ClassicProjectTest, IsWrittenVerifiedReadBackAndIdentified) {
  WriteText(File("project.asm"), ProjectSource(device, layout));
  ASSERT_TRUE(RunTool(folder, "gpasm", {"-q", "-o", "project.hex", "project.asm"}));
  // The file as the toolchain writes it: program, IDs, configuration and data EEPROM in one.
  const std::string project = File("project.hex");
  MemoryImage expected(&layout);
  ASSERT_TRUE(LoadHex(project, expected));
  for (std::size_t i = 0; i < kEeprom.size(); ++i) ASSERT_EQ(expected.DataAt(i), kEeprom[i]) << "data byte " << i;

  const CliOutcome written = Run({"write", project, "--erase", "--verify"});
  ASSERT_EQ(written.code, kExitOk) << written.out << written.err;
  const CliOutcome verified = Run({"verify", project});
  EXPECT_EQ(verified.code, kExitOk) << verified.out << verified.err;

  const CliOutcome read = Run({"read", "-o", File("back.hex")});
  ASSERT_EQ(read.code, kExitOk) << read.err;
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex(File("back.hex"), back));
  const std::uint32_t wordMask = BlankValue(layout.programWordBits);
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    ASSERT_EQ(back.ProgramAt(i), expected.ProgramAt(i) & wordMask) << "program word " << i;
  const DeviceEntry& entry = *FindDeviceEntry(FindDevice(device));
  for (std::uint32_t i = 0; i < layout.configWords; ++i) {
    // User IDs and configuration words come back as written, held as the chip holds them.
    std::uint32_t want = expected.ConfigAt(i);
    if (layout.family == Family::Pic16) {
      const ConfigWordBits* bits = ConfigWordAt(entry, i);
      if (i > 3 && !bits) continue;
      if (bits) want = (want & bits->held) | bits->readAsOne;
    } else if (const auto& bits = zentrix::FindPic18ChipRow(device)->configBits; i < bits.size()) {
      // The configuration registers; the ID locations after them read back as written.
      want = (want & bits[i]) | (ErasedConfig(entry, i) & ~bits[i]);
    }
    EXPECT_EQ(back.ConfigAt(i), want) << "configuration element " << i;
  }
  for (std::size_t i = 0; i < kEeprom.size(); ++i) EXPECT_EQ(back.DataAt(i), kEeprom[i]) << "data byte " << i;
  if (layout.family == Family::Pic16) {
    EXPECT_EQ(back.ConfigAt(0), 0x1u);  // __idlocs 0x1A2B: one hex digit a user ID
    EXPECT_EQ(back.ConfigAt(3), 0xBu);
  }

  ASSERT_TRUE(simulator->Target().SetRevision(2));
  const CliOutcome identified = Run({"identify"});
  EXPECT_EQ(identified.code, kExitOk) << identified.err;
  EXPECT_EQ(identified.out, device + " (revision 2)\n");
}

INSTANTIATE_TEST_SUITE_P(ClassicProjectChips, ClassicProjectTest, testing::ValuesIn(kClassicProjectChips),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vorel::test
