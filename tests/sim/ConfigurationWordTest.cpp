// What a configuration word does on silicon: the bits a chip does not implement
// read as its datasheet gives, the internal oscillator with MCLR off makes the
// chip run its own code when Vdd comes up first, and the code-protect settings
// protect what the chip's programming document says, erases included.

#include <gtest/gtest.h>

#include <string>

#include "SimTestSupport.h"
#include "sim/IcspChip.h"
#include "sim/Pic18Chip.h"

namespace zentrix::test {
namespace {

// Programs the configuration word through the chip's own cycle: from 0x2000 to 0x2007
// (14-bit), or at 0xFFF where a 12-bit chip starts.
void ProgramConfigWord(IcspDriver& d, std::uint16_t value, std::uint8_t begin, int end) {
  if (d.chip->Size(Area::Config) > 1) {
    d.Load(0x00, 0x3FFF);
    d.Increment(7);
  }
  d.Program(value, begin, end);
}

std::uint16_t ReadConfigWord(IcspDriver& d) {
  d.Restart();
  if (d.chip->Size(Area::Config) > 1) {
    d.Load(0x00, 0x3FFF);
    d.Increment(7);
  }
  return d.Read(0x04);
}

TEST(ConfigurationWordTest, UnimplementedBitsReadAsEachDatasheetGives) {
  struct Case {
    const char* chip;
    std::uint8_t begin;
    int end;
    std::uint16_t written;
    std::uint16_t read;
  };
  const Case cases[] = {
      {"PIC12F629", 0x08, -1, 0x2FFF, 0x21FF},  // bits 11-9 read 0; the factory band-gap bits are 10
      {"PIC16F676", 0x08, -1, 0x0E00, 0x0000},
      {"PIC12F683", 0x08, -1, 0x0000, 0x3000},  // bits 13-12 read 1
      {"PIC16F690", 0x08, -1, 0x0000, 0x3000},
      {"PIC16F917", 0x08, -1, 0x0000, 0x2000},  // bit 13 reads 1, bit 12 is DEBUG
      {"PIC12F635", 0x08, -1, 0x0000, 0x2000},
      {"PIC16F628A", 0x08, -1, 0x0000, 0x1E00},  // bits 12-9 read 1
      {"PIC16F877", 0x08, -1, 0x0000, 0x0400},   // bit 10 reads 1
      {"PIC16F877A", 0x08, -1, 0x0000, 0x1030},  // bits 12, 5-4 read 1
      {"PIC16F73", 0x08, 0x0E, 0x0000, 0x3FA0},  // bits 13-7, 5 read 1
      {"PIC16F716", 0x18, 0x0E, 0x0000, 0x1F30},
      {"PIC16F819", 0x18, 0x17, 0x0000, 0x0000},  // every bit implemented
      {"PIC16F88", 0x18, 0x17, 0x0000, 0x0000},
      {"PIC16F887", 0x18, 0x0A, 0x0000, 0x0000},  // bit 13 is DEBUG
      {"PIC16F84A", 0x08, -1, 0x0000, 0x0000},
      {"PIC12F508", 0x08, 0x0E, 0x0000, 0x0FE0},  // bits 11-5 read 1
      {"PIC16F54", 0x08, 0x0E, 0x0000, 0x0FF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    IcspDriver d(c.chip);
    ProgramConfigWord(d, c.written, c.begin, c.end);
    EXPECT_EQ(ReadConfigWord(d), c.read);
    const std::size_t index = d.chip->Size(Area::Config) > 1 ? 7 : 0;
    EXPECT_EQ(d.chip->Peek(Area::Config, index), c.read);
    d.chip->Poke(Area::Config, index, c.written);  // a state file's word is held the same way
    EXPECT_EQ(d.chip->Peek(Area::Config, index), c.read);
  }
}

// CONFIG2 at 0x2008: its own held bits, the others read 1; an erase takes it back to gputils'
// erased value.
TEST(ConfigurationWordTest, TheSecondConfigurationWordHoldsItsOwnBits) {
  struct Case {
    const char* chip;
    int end;
    std::uint16_t read;  // 0x0000 written
  };
  for (const Case& c : {Case{"PIC16F88", 0x17, 0x3FFC}, Case{"PIC16F887", 0x0A, 0x38FF}}) {
    SCOPED_TRACE(c.chip);
    IcspDriver d(c.chip);
    EXPECT_EQ(d.chip->Peek(Area::Config, 8), 0x3FFFu);
    d.Restart();
    d.Load(0x00, 0x3FFF);
    d.Increment(8);
    d.Program(0x0000, 0x18, c.end);
    EXPECT_EQ(d.chip->Peek(Area::Config, 8), c.read);
    EXPECT_EQ(d.chip->Peek(Area::Config, 7), 0x3FFFu) << "the first word is left alone";
    d.chip->Poke(Area::Config, 8, 0x0000);  // a state file's word is held the same way
    EXPECT_EQ(d.chip->Peek(Area::Config, 8), c.read);
  }
  // The PIC16F88x calibration word follows CONFIG2 and no write reaches it.
  IcspDriver d("PIC16F887");
  const std::uint32_t calibration = d.chip->Peek(Area::Config, 9);
  EXPECT_NE(calibration, 0x3FFFu);
  d.Restart();
  d.Load(0x00, 0x3FFF);
  d.Increment(9);
  d.Program(0x0000, 0x18, 0x0A);
  EXPECT_EQ(d.chip->Peek(Area::Config, 9), calibration);
}

// The 14-bit chips that offer the internal oscillator with MCLR off, each with its
// datasheet's INTOSC-I/O plus MCLRE-off word as gpasm builds it (_INTRC_OSC_NOCLKOUT & _MCLRE_OFF).
const char* const kSelfStarting[] = {
    "PIC12F629", "PIC12F675", "PIC16F630", "PIC16F676", "PIC16F627A", "PIC16F628A", "PIC16F648A",
    "PIC12F635", "PIC12F683", "PIC16F631", "PIC16F636", "PIC16F639", "PIC16F677", "PIC16F684",
    "PIC16F685", "PIC16F687", "PIC16F688", "PIC16F689", "PIC16F690", "PIC16F913", "PIC16F914",
    "PIC16F916", "PIC16F917", "PIC16F946", "PIC16F818", "PIC16F819", "PIC16F87",   "PIC16F88",
    "PIC16F882", "PIC16F883", "PIC16F884", "PIC16F886", "PIC16F887",
};
constexpr std::uint16_t kIntoscMclrOff = 0x3FDC;

TEST(PowerUpTest, InternalOscillatorWithMclrOffIgnoresAVddFirstEntry) {
  for (const char* name : kSelfStarting) {
    SCOPED_TRACE(name);
    auto chip = CreateChip(name);
    auto& icsp = static_cast<IcspChip&>(*chip);
    chip->Poke(Area::Program, 0, 0x1234);
    chip->Poke(Area::Config, 7, kIntoscMclrOff);

    chip->EnterProgramMode(/*vppFirst=*/false);  // the chip runs its code
    EXPECT_FALSE(icsp.Reachable());
    EXPECT_EQ(chip->IcspRead(0x04), 0u) << "reads give zeros";
    chip->IcspLoad(0x02, 0x0000);
    chip->IcspCommand(0x08);
    chip->IcspCommand(0x18);
    EXPECT_EQ(chip->Peek(Area::Program, 0), 0x1234u) << "loads do nothing";
    chip->ExitProgramMode();

    chip->EnterProgramMode(/*vppFirst=*/true);  // held in reset before its code starts
    EXPECT_TRUE(icsp.Reachable());
    EXPECT_EQ(chip->IcspRead(0x04), 0x1234u);
    chip->ExitProgramMode();

    // MCLR on, or an oscillator the socket does not drive: Vdd first reaches the chip.
    for (std::uint16_t word : {static_cast<std::uint16_t>(kIntoscMclrOff | 0x0020), std::uint16_t{0x3FC9}}) {
      chip->Poke(Area::Config, 7, word);
      chip->EnterProgramMode(false);
      EXPECT_TRUE(icsp.Reachable()) << std::hex << word;
      chip->ExitProgramMode();
    }
  }
  // Chips without the setting, and the 12-bit chips, whose reset timer holds their code back.
  for (const char* name : {"PIC16F84A", "PIC16F877", "PIC16F877A", "PIC16F73", "PIC16F716", "PIC12F508"}) {
    SCOPED_TRACE(name);
    auto chip = CreateChip(name);
    chip->Poke(Area::Config, chip->Size(Area::Config) > 1 ? 7 : 0, 0);
    chip->EnterProgramMode(false);
    EXPECT_TRUE(static_cast<IcspChip&>(*chip).Reachable());
  }
}

TEST(PowerUpTest, Pic18WithInternalOscillatorAndMclrOffIgnoresAVddFirstEntry) {
  struct Case {
    const char* chip;
    bool selfStarts;
  };
  const Case cases[] = {{"PIC18F1220", true}, {"PIC18F1320", true}, {"PIC18F2220", true}, {"PIC18F2320", true},
                        {"PIC18F4220", true}, {"PIC18F4320", true}, {"PIC18F2431", true}, {"PIC18F2550", true},
                        {"PIC18F4550", true}, {"PIC18F2420", true}, {"PIC18F4455", true}, {"PIC18F4620", true},
                        {"PIC18F452", false}, {"PIC18F258", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chip);
    auto chip = CreateChip(c.chip);
    auto& pic18 = static_cast<Pic18Chip&>(*chip);
    chip->Poke(Area::Config, 1, 0xF8);  // CONFIG1H: internal oscillator, port function on RA6/RA7
    chip->Poke(Area::Config, 5, 0x7F);  // CONFIG3H: MCLRE off where the chip has it
    chip->EnterProgramMode(false);
    EXPECT_EQ(pic18.Reachable(), !c.selfStarts);
    chip->ExitProgramMode();
    chip->EnterProgramMode(true);
    EXPECT_TRUE(pic18.Reachable());
    chip->ExitProgramMode();
    chip->Poke(Area::Config, 1, 0xF2);  // HS: no crystal in the socket, the code cannot run
    chip->EnterProgramMode(false);
    EXPECT_TRUE(pic18.Reachable());
  }
}

TEST(CodeProtectionTest, Pic16F87xProtectsTheRangeItsCpBitsSelect) {
  struct Case {
    const char* chip;
    std::uint16_t config;  // gpasm's _CP_* values with everything else off
    std::size_t firstProtected;
  };
  const Case cases[] = {
      {"PIC16F877", 0x2FEF, 0x1F00}, {"PIC16F877", 0x1FDF, 0x1000}, {"PIC16F877", 0x0FCF, 0x0000},
      {"PIC16F873", 0x2FEF, 0x0F00}, {"PIC16F873", 0x1FDF, 0x0800}, {"PIC16F876", 0x3FFF, 0x2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.config));
    IcspDriver d(c.chip);
    const std::size_t words = d.chip->Size(Area::Program);
    for (std::size_t i = 0; i < words; ++i) d.chip->Poke(Area::Program, i, 0x2000 | (i & 0xFF));
    d.chip->Poke(Area::Config, 7, c.config);
    d.Restart();
    for (std::size_t i = 0; i < words; ++i) {
      const std::uint16_t expected = i < c.firstProtected ? 0x2000 | (i & 0xFF) : 0;
      ASSERT_EQ(d.Read(0x04), expected) << "word " << i;
      d.Increment();
    }
    // Writes reach the open part only.
    d.Restart();
    d.Program(0x0000, 0x08);
    EXPECT_EQ(d.chip->Peek(Area::Program, 0), c.firstProtected > 0 ? 0u : 0x2000u);
    d.Increment(static_cast<int>(words - 1));
    d.Program(0x0000, 0x08);
    EXPECT_EQ(d.chip->Peek(Area::Program, words - 1), c.firstProtected < words ? 0x20FFu : 0u);
  }
}

TEST(CodeProtectionTest, Pic16F87xaDataProtectionAlsoStopsProgramWrites) {
  IcspDriver d("PIC16F877A");
  d.chip->Poke(Area::Data, 0, 0x5A);
  d.chip->Poke(Area::Config, 7, 0x3EFF);  // CPD on, CP off
  d.Restart();
  EXPECT_EQ(d.Read(0x04), 0x3FFFu) << "program memory stays readable";
  d.Program(0x1234, 0x08);
  EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x3FFFu);
  EXPECT_EQ(d.Read(0x05), 0x00u);

  IcspDriver classic("PIC16F877");  // CPD of the PIC16F87x protects data memory only
  classic.chip->Poke(Area::Config, 7, 0x3EFF);
  classic.Restart();
  classic.Program(0x1234, 0x08);
  EXPECT_EQ(classic.chip->Peek(Area::Program, 0), 0x1234u);
}

// The PIC16F84A/87x protect-clearing sequence at 0x2007 erases data only when it turns
// protection off; where the chip's document says so, a protected bulk erase takes data too.
TEST(CodeProtectionTest, ErasesTakeDataMemoryOnlyWithProtection) {
  struct Case {
    const char* chip;
    std::uint16_t config;
    bool protectClear;  // 0x01, 0x07, begin at 0x2007; else bulk erase 0x09 from 0x2000
    bool dataErased;
  };
  const Case cases[] = {
      {"PIC16F84A", 0x3FFF, true, false}, {"PIC16F84A", 0x000F, true, true},  // CP on
      {"PIC16F877", 0x3FFF, true, false}, {"PIC16F877", 0x3EFF, true, true},  // CPD on
      {"PIC16F877", 0x2FEF, true, true},                                      // part of program memory
      {"PIC12F629", 0x31FF, false, false}, {"PIC12F629", 0x30FF, false, true},
      {"PIC16F628A", 0x3FFF, false, false}, {"PIC16F628A", 0x1FFF, false, true},
      {"PIC16F684", 0x3FBF, false, true},  {"PIC16F917", 0x3F7F, false, true},
      {"PIC16F917", 0x3FFF, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.config));
    IcspDriver d(c.chip);
    d.chip->Poke(Area::Data, 3, 0x5A);
    d.chip->Poke(Area::Program, 0, 0x0123);
    d.chip->Poke(Area::Config, 7, c.config);
    d.Load(0x00, 0x3FFF);
    if (c.protectClear) {
      d.Increment(7);
      d.Command(0x01);
      d.Command(0x07);
      d.Command(0x08);
    } else {
      d.Command(0x09);
    }
    EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x3FFFu);
    EXPECT_FALSE(d.chip->CodeProtected());
    EXPECT_EQ(d.chip->Peek(Area::Data, 3), c.dataErased ? 0xFFu : 0x5Au);
  }
}

}  // namespace
}  // namespace zentrix::test
