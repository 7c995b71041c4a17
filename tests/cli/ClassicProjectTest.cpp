// Firmware in the shape of the classic chips' projects, made with gpasm from source: reset and
// interrupt vectors, a table at the top of program memory, user IDs on the 14-bit chips, the
// configuration by setting name, and data EEPROM contents. Each chip takes it as a user gives it
// to vorel-cli: written with an erase and a verify, verified again, read back, identified.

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

// The file split as vorel-cli takes it today: the program file without the data EEPROM records
// (0x2100 x 2 on, a byte in every word; 0xF00000 on), which program files do not carry yet, and
// those bytes for a data file of their own.
struct SplitFile {
  std::string program;
  std::vector<std::uint8_t> eeprom;
};

SplitFile SplitEeprom(const std::string& hex, const MemoryLayout& layout) {
  const bool pic18 = layout.family == Family::Pic18;
  const std::uint32_t eeprom = pic18 ? 0xF00000 : 0x4200;
  std::istringstream lines(hex);
  SplitFile split;
  std::uint32_t upper = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto field = [&](std::size_t at, std::size_t digits) {
      return static_cast<std::uint32_t>(std::stoul(line.substr(at, digits), nullptr, 16));
    };
    const std::uint32_t count = field(1, 2), type = field(7, 2);
    if (type == 4) upper = field(9, 4) << 16;
    const std::uint32_t address = upper + field(3, 4);
    if (type != 0 || address < eeprom) {
      split.program += line + "\n";
      continue;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t byte = address - eeprom + i;
      if (pic18 || byte % 2 == 0) {
        const std::uint32_t index = pic18 ? byte : byte / 2;
        if (split.eeprom.size() <= index) split.eeprom.resize(index + 1, 0xFF);
        split.eeprom[index] = static_cast<std::uint8_t>(field(9 + 2 * i, 2));
      }
    }
  }
  return split;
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
  const SplitFile split = SplitEeprom(ReadText(File("project.hex")), layout);
  ASSERT_EQ(split.eeprom, kEeprom);
  WriteText(File("code.hex"), split.program);
  MemoryImage expected(&layout);
  for (std::size_t i = 0; i < kEeprom.size(); ++i) expected.SetDataAt(i, kEeprom[i]);
  const std::string data = WriteDataHex(File("data.hex"), expected);
  ASSERT_TRUE(LoadHex(File("code.hex"), expected));
  const std::vector<std::string> files = {File("code.hex"), "--data", data};

  std::vector<std::string> write = {"write", "--erase", "--verify"};
  write.insert(write.end(), files.begin(), files.end());
  const CliOutcome written = Run(write);
  ASSERT_EQ(written.code, kExitOk) << written.out << written.err;
  std::vector<std::string> verify = {"verify"};
  verify.insert(verify.end(), files.begin(), files.end());
  const CliOutcome verified = Run(verify);
  EXPECT_EQ(verified.code, kExitOk) << verified.out << verified.err;

  const CliOutcome read = Run({"read", "-o", File("back.hex"), "--data-out", File("back-data.hex")});
  ASSERT_EQ(read.code, kExitOk) << read.err;
  MemoryImage back(&layout);
  ASSERT_TRUE(LoadHex(File("back.hex"), back, File("back-data.hex")));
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
    } else {
      const std::uint8_t implemented = zentrix::FindPic18ChipRow(device)->configBits[i];
      want = (want & implemented) | (ErasedConfig(entry, i) & ~implemented);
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
