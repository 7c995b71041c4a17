// Program files in the shapes the toolchains write them, with program memory, ID locations,
// configuration and data EEPROM in one file: assembled here by gpasm (MPASM's and XC8's
// placement), the dsPIC30F file written out in XC16's. Each goes through vorel-cli against
// the simulated chip, and then round-trips read -> write -> verify with one file and with two.
// Then the edges: a blank EEPROM's pair, a pair that disagrees, a configuration word the chip
// lacks, and files that turn protection on.

#include <gtest/gtest.h>

#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "hexfile/ExternalTools.h"
#include "link/TextFormat.h"
#include "support/DeviceRecorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using zentrix::Area;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ShapedFile {
  const char* name;
  const char* device;
  std::string source{};  // gpasm source; empty: `hex` is the file
  std::string hex{};
  // What the chip holds afterwards: configuration elements (ID locations among them) and the
  // first data EEPROM bytes.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> config;
  std::vector<std::uint32_t> eeprom;
};

// The dsPIC30F4013 in XC16's shape: four HEX bytes a word, EEPROM at HEX FFF800H (word
// 7FFC00H), the configuration registers at HEX 1F00000H.
const std::string kXc16Shape =
    ":020000040000FA\n"
    ":080000000001040000000000F3\n"
    ":0802000000000000551122006E\n"
    ":0200000400FFFB\n"
    ":08F800003412000078560000EC\n"
    ":0200000401F009\n"
    ":1000000000C100003F800000B38700000F310000F6\n"
    ":0C0010000F3300000700000003C00000D8\n"
    ":00000001FF\n";

const ShapedFile kShapedFiles[] = {
    {.name = "Pic16F877AMpasm",
     .device = "PIC16F877A",
     .source = R"(
        list    p=16f877a
        include <p16f877a.inc>
        __config _HS_OSC & _WDT_OFF & _LVP_OFF
        __idlocs 0x1234
        org     0
        goto    start
        org     0x10
start:  movlw   0x55
        goto    $
        org     0x2100
        de      "HELLO", 0
        end
)",
     .config = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {7, 0x3F7A}},
     .eeprom = {'H', 'E', 'L', 'L', 'O', 0, 0xFF}},
    {.name = "Pic12F629Mpasm",
     .device = "PIC12F629",
     .source = R"(
        list    p=12f629
        include <p12f629.inc>
        __config _INTRC_OSC_NOCLKOUT & _WDT_OFF & _MCLRE_OFF
        __idlocs 0xABCD
        org     0
        bsf     STATUS, RP0
        call    0x3FF
        movwf   OSCCAL
        goto    $
        org     0x2100
        de      0x5A, 0xA5
        end
)",
     .config = {{0, 0xA}, {1, 0xB}, {2, 0xC}, {3, 0xD}},
     .eeprom = {0x5A, 0xA5, 0xFF}},
    {.name = "Pic18F4550Xc8",
     .device = "PIC18F4550",
     .source = R"(
        list    p=18f4550
        include <p18f4550.inc>
        config  FOSC = HS, WDT = OFF, LVP = OFF, MCLRE = ON
        __idlocs _IDLOC0, 1
        __idlocs _IDLOC7, 0xE
        org     0
        goto    start
        org     0x40
start:  movlw   0xA5
        bra     $
        org     0xF00000
        de      0x11, 0x22, 0x33
        end
)",
     .config = {{1, 0x0C}, {14, 0x01}, {15, 0xFF}, {21, 0x0E}},
     .eeprom = {0x11, 0x22, 0x33, 0xFF}},
    {.name = "Pic18F452Xc8",
     .device = "PIC18F452",
     .source = R"(
        list    p=18f452
        include <p18f452.inc>
        config  OSC = HS, WDT = OFF, LVP = OFF
        __idlocs _IDLOC3, 0x42
        org     0
        nop
        org     0x7FFE
        dw      0xBEEF
        org     0xF000FF
        de      0x99
        end
)",
     .config = {{1, 0x22}, {17, 0x42}},
     .eeprom = {0xFF}},
    {.name = "DsPic30F4013Xc16",
     .device = "dsPIC30F4013",
     .hex = kXc16Shape,
     .config = {{0, 0xC100}, {5, 0x0007}},
     .eeprom = {0x34, 0x12, 0x78, 0x56, 0xFF}},
};

// Configuration element i as the chip holds it: a register, or a PIC18F ID location.
std::uint32_t ChipConfig(const zentrix::Chip& chip, const MemoryLayout& layout, std::uint32_t i) {
  if (i < ConfigRegisterWords(layout)) return chip.Peek(Area::Config, i);
  return chip.PeekAddress(ConfigElementAddress(layout, i)).value_or(0x100);
}

class FileShapesTest : public testing::Test {
 protected:
  CliOutcome Run(zentrix::Programmer& simulator, const std::string& device, std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--device", device});
    return RunVorelCli(args, {.simulator = &simulator, .sleeper = &sleeper});
  }
  std::string File(const std::string& name) const { return (folder.Path() / name).string(); }

  // The file of the case: assembled by gpasm, or written out as it is.
  std::string Make(const ShapedFile& file) {
    const std::string path = File(std::string(file.name) + ".hex");
    if (file.source.empty()) {
      WriteText(path, file.hex);
      return path;
    }
    WriteText(File(std::string(file.name) + ".asm"), file.source);
    EXPECT_TRUE(RunTool(folder, "gpasm", {"-q", "-o", std::string(file.name) + ".hex", std::string(file.name) + ".asm"}));
    return path;
  }

  // Every word the two chips hold, the ID locations included, is the same.
  void ExpectSameChips(const zentrix::Chip& a, const zentrix::Chip& b, const MemoryLayout& layout) {
    for (std::uint32_t i = 0; i < layout.programWords; ++i)
      ASSERT_EQ(a.Peek(Area::Program, i), b.Peek(Area::Program, i)) << "program word " << i;
    for (std::uint32_t i = 0; i < layout.configWords; ++i)
      EXPECT_EQ(ChipConfig(a, layout, i), ChipConfig(b, layout, i)) << "config element " << i;
    for (std::uint32_t i = 0; i < layout.dataSize; ++i)
      ASSERT_EQ(a.Peek(Area::Data, i), b.Peek(Area::Data, i)) << "data byte " << i;
  }

  TempFolder folder;
  InstantSleeper sleeper;
};

class ShapedFileTest : public FileShapesTest, public testing::WithParamInterface<ShapedFile> {};

TEST_P(ShapedFileTest, WritesVerifiesAndRoundTripsWithOneFileAndWithTwo) {
  const ShapedFile& c = GetParam();
  const MemoryLayout layout = LayoutOf(c.device);
  const std::string file = Make(c);
  const DeviceEntry& entry = *FindDeviceEntry(FindDevice(c.device));
  const std::string calibrationNote =
      entry.midRange.oscCalAddress ? FormatText("vorel-cli: OSCCAL %04XH: kept, not compared\n", entry.midRange.oscCalAddress)
                                   : "";

  const auto chip = Simulator(c.device);
  // The EEPROM records make data one of the areas written, with no --data.
  const CliOutcome written = Run(*chip, c.device, {"write", file, "--erase", "--verify"});
  ASSERT_EQ(written.code, kExitOk) << written.err;
  EXPECT_TRUE(Contains(written.out, "Data memory: done")) << written.out;
  EXPECT_TRUE(Contains(written.out, "Compare result: match")) << written.out;
  EXPECT_EQ(written.err, calibrationNote);
  for (const auto& [index, value] : c.config)
    EXPECT_EQ(ChipConfig(chip->Target(), layout, index), value) << "config element " << index;
  for (std::size_t i = 0; i < c.eeprom.size(); ++i)
    EXPECT_EQ(chip->Target().Peek(Area::Data, i), c.eeprom[i]) << "data byte " << i;

  const CliOutcome verified = Run(*chip, c.device, {"verify", file});
  EXPECT_EQ(verified.code, kExitOk) << verified.err;
  EXPECT_EQ(verified.err, calibrationNote);

  // One file with all of it, written to a fresh chip.
  ASSERT_EQ(Run(*chip, c.device, {"read", "-o", File("all.hex")}).code, kExitOk);
  const auto fromOne = Simulator(c.device);
  const CliOutcome one = Run(*fromOne, c.device, {"write", File("all.hex"), "--erase", "--verify"});
  ASSERT_EQ(one.code, kExitOk) << one.err;
  EXPECT_TRUE(Contains(one.out, "Data memory: done")) << one.out;
  ExpectSameChips(chip->Target(), fromOne->Target(), layout);
  EXPECT_EQ(Run(*fromOne, c.device, {"verify", File("all.hex")}).code, kExitOk);

  // The program file and the data file of old.
  ASSERT_EQ(Run(*chip, c.device, {"read", "-o", File("p.hex"), "--data-out", File("d.hex")}).code, kExitOk);
  const auto fromTwo = Simulator(c.device);
  const CliOutcome two =
      Run(*fromTwo, c.device, {"write", File("p.hex"), "--data", File("d.hex"), "--erase", "--verify"});
  ASSERT_EQ(two.code, kExitOk) << two.err;
  ExpectSameChips(chip->Target(), fromTwo->Target(), layout);
}

INSTANTIATE_TEST_SUITE_P(AsTheToolchainsWriteThem, ShapedFileTest, testing::ValuesIn(kShapedFiles),
                         [](const testing::TestParamInfo<ShapedFile>& info) { return info.param.name; });

TEST_F(FileShapesTest, APairReadFromABlankEepromWritesBack) {
  for (const char* device : {"PIC16F628A", "PIC18F2550", "dsPIC30F2010"}) {
    SCOPED_TRACE(device);
    const auto chip = Simulator(device);
    chip->Target().Poke(Area::Program, 3, 0x0123);
    ASSERT_EQ(Run(*chip, device, {"read", "-o", File("p.hex"), "--data-out", File("d.hex")}).code, kExitOk);
    ASSERT_EQ(ReadText(File("d.hex")), ":00000001FF\n");  // the data file holds the end record alone
    const auto fresh = Simulator(device);
    const CliOutcome written = Run(*fresh, device, {"write", File("p.hex"), "--data", File("d.hex"), "--erase", "--verify"});
    EXPECT_EQ(written.code, kExitOk) << written.err;
    EXPECT_EQ(Run(*fresh, device, {"verify", File("p.hex"), "--data", File("d.hex")}).code, kExitOk);
    EXPECT_EQ(fresh->Target().Peek(Area::Program, 3), 0x0123u);
  }
}

TEST_F(FileShapesTest, APairThatDisagreesOnAnEepromByteIsAHexErrorNamingIt) {
  const auto chip = Simulator("PIC16F628A");
  WriteText(File("p.hex"), ":0142000001BC\n:0242200012008A\n:00000001FF\n");  // bytes 00 and 10
  WriteText(File("same.hex"), ":0100000001FE\n:00000001FF\n");                  // byte 00 again, equal
  WriteText(File("other.hex"), ":0100100034BB\n:00000001FF\n");                 // byte 10: 34H, not 12H
  const CliOutcome agreeing = Run(*chip, "PIC16F628A", {"write", File("p.hex"), "--data", File("same.hex")});
  EXPECT_EQ(agreeing.code, kExitOk) << agreeing.err;
  EXPECT_EQ(chip->Target().Peek(Area::Data, 0x10), 0x12u);  // the program file's byte the data file leaves out

  const CliOutcome conflicting = Run(*chip, "PIC16F628A", {"verify", File("p.hex"), "--data", File("other.hex")});
  EXPECT_EQ(conflicting.code, kExitFileError);
  EXPECT_EQ(conflicting.err, "vorel-cli: " + File("other.hex") +
                                 ": data EEPROM byte 0010H is 12H in the program file and 34H in the data file\n"
                                 "vorel-cli: " + File("other.hex") + ": The HEX file could not be loaded.\n");
}

TEST_F(FileShapesTest, AConfigurationWordTheChipLacksIsNamedWithItsAddress) {
  WriteText(File("f88.asm"), R"(
        list    p=16f88
        include <p16f88.inc>
        __config _CONFIG1, _HS_OSC & _WDT_OFF & _LVP_OFF
        __config _CONFIG2, _FCMEN_OFF & _IESO_OFF
        org     0
        nop
        end
)");
  ASSERT_TRUE(RunTool(folder, "gpasm", {"-q", "-o", "f88.hex", "f88.asm"}));
  const auto chip = Simulator("PIC16F819");
  const CliOutcome refused = Run(*chip, "PIC16F819", {"write", File("f88.hex")});
  EXPECT_EQ(refused.code, kExitFileError);
  EXPECT_TRUE(Contains(refused.err, "vorel-cli: 2008H (configuration word 2, which the PIC16F819 does not have)\n"))
      << refused.err;
}

TEST_F(FileShapesTest, AProtectingConfigurationIsWrittenWithAWarningAndAReadWarnsToo) {
  struct Case {
    const char* device;
    std::function<void(MemoryImage&)> protect;
    const char* settings;
    const char* memory;
  };
  const Case cases[] = {
      {"PIC16F628A", [](MemoryImage& i) { i.SetConfigAt(7, 0x3F71 & ~0x2000u & ~0x0100u); },
       "CP (code protection) and CPD (data EEPROM protection)", "program memory and the data EEPROM"},
      {"PIC16F84A", [](MemoryImage& i) { i.SetConfigAt(7, 0x000F); }, "CP (code protection)", "program memory"},
      {"PIC18F452", [](MemoryImage& i) { i.SetConfigAt(8, 0x0E); i.SetConfigAt(9, 0x40); },
       "CP0 (code protection) and CPD (data EEPROM protection)", "program memory and the data EEPROM"},
      {"dsPIC30F4013", [](MemoryImage& i) { i.SetConfigAt(5, 0x0005); }, "GCP (code protection)", "program memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = LayoutOf(c.device);
    MemoryImage image = SampleImage(layout);
    c.protect(image);
    const auto chip = Simulator(c.device);
    const CliOutcome written = Run(*chip, c.device, {"write", WriteProgramHex(File("cp.hex"), image), "--erase", "--verify"});
    EXPECT_EQ(written.code, kExitOk) << written.err;
    const bool plural = std::string(c.memory).find(" and ") != std::string::npos;
    EXPECT_EQ(written.err, std::string("vorel-cli: warning: the configuration written turns on ") + c.settings + ": " +
                               c.memory + " will read as zeros, and only an erase takes it off\n");
    EXPECT_TRUE(chip->Target().CodeProtected());
    const CliOutcome read = Run(*chip, c.device, {"read", "-o", File("back.hex")});
    EXPECT_EQ(read.code, kExitOk) << read.err;
    EXPECT_EQ(read.err, std::string("vorel-cli: warning: the chip's configuration has ") + c.settings + " on: " +
                            c.memory + (plural ? " read" : " reads") + " as zeros, and only an erase takes it off\n");
  }
}

}  // namespace
}  // namespace vorel::test
