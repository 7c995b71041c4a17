// The chips behave like their silicon: erase sets ones, programming ANDs,
// rows are written by their begin command, erases take calibration with them,
// codes a chip lacks do nothing, code protection reads zeros.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

#include "SimTestSupport.h"
#include "sim/IcspChipTable.h"

namespace zentrix::test {
namespace {

constexpr int kNoEnd = -1;

// By family prefix, then part number in numeric order, then suffix: the order of the host's
// catalogue, which the end-to-end tests hold the list to.
TEST(CatalogueTest, HoldsEveryChipInCatalogueOrder) {
  const std::vector<std::string> names = ChipNames();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "PIC12F508");
  EXPECT_EQ(names.back(), "dsPIC30F4013");
  const auto key = [](const std::string& name) {
    const std::size_t digits = name.find('F', name.find_first_of("0123456789")) + 1;
    const std::size_t end = std::min(name.find_first_not_of("0123456789", digits), name.size());
    return std::tuple(name.substr(0, digits), end - digits, name.substr(digits));
  };
  for (std::size_t i = 1; i < names.size(); ++i) EXPECT_LT(key(names[i - 1]), key(names[i])) << names[i];
  for (const char* name : {"PIC16F88", "PIC16F887", "PIC18F2420", "PIC18F4620"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  for (const std::string& name : names) EXPECT_NE(CreateChip(name), nullptr) << name;
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  EXPECT_EQ(CreateChip("PIC16F999"), nullptr);
}

TEST(CatalogueTest, Every12And14BitChipStartsFactoryFreshWithItsDeviceIdReadable) {
  for (const IcspChipRow& row : IcspChipRows()) {
    const std::string name(row.name);
    SCOPED_TRACE(name);
    IcspDriver d(name);
    Chip& chip = *d.chip;
    const bool baseline = chip.Size(Area::Config) == 1;
    EXPECT_EQ(chip.Blank(Area::Program), baseline ? 0xFFFu : 0x3FFFu);
    EXPECT_FALSE(chip.CodeProtected());
    for (std::size_t i = 0; i < chip.Size(Area::Data); ++i) ASSERT_EQ(chip.Peek(Area::Data, i), 0xFFu);
    if (!baseline) {
      d.Load(0x00, 0);
      d.Increment(6);
      EXPECT_EQ(d.Read(0x04), chip.Peek(Area::Config, 6));
    }
  }
  EXPECT_EQ(CreateChip("PIC16F84A")->Peek(Area::Config, 6), 0x0571u);  // 0x0560, revision 17
  EXPECT_EQ(CreateChip("PIC16F877A")->Size(Area::Program), 8192u);
  EXPECT_EQ(CreateChip("PIC12F683")->Size(Area::Config), 9u);
  EXPECT_EQ(CreateChip("PIC16F648A")->Size(Area::Data), 256u);
}

struct ProgramCycle {
  const char* chip;
  std::uint8_t begin;
  int end;
};

// The program-only cycle of each command family ANDs into the cell.
const ProgramCycle kProgramOnly[] = {
    {"PIC16F84A", 0x18, kNoEnd}, {"PIC16F877", 0x18, kNoEnd},  {"PIC16F877A", 0x18, 0x17},
    {"PIC16F628A", 0x08, kNoEnd}, {"PIC16F716", 0x18, 0x0E},   {"PIC16F77", 0x08, 0x0E},
    {"PIC12F675", 0x18, 0x0A},   {"PIC12F675", 0x08, kNoEnd},  {"PIC16F690", 0x18, 0x0A},
    {"PIC16F917", 0x08, kNoEnd}, {"PIC16F819", 0x18, 0x17},    {"PIC12F509", 0x08, 0x0E},
    {"PIC16F54", 0x08, 0x0E},
};

class ProgramOnly : public ::testing::TestWithParam<ProgramCycle> {};

TEST_P(ProgramOnly, AndsTheLatchedWordIntoTheCell) {
  const ProgramCycle& c = GetParam();
  IcspDriver d(c.chip);
  if (d.chip->Size(Area::Config) == 1) d.Increment();  // 12-bit: from 0xFFF to program address 0
  d.Increment(5);
  d.Program(0x0A5C, c.begin, c.end);
  EXPECT_EQ(d.chip->Peek(Area::Program, 5), 0x0A5Cu);
  d.Program(0x0FF0, c.begin, c.end);
  EXPECT_EQ(d.Read(0x04), 0x0A50u);
  EXPECT_EQ(d.chip->Peek(Area::Program, 4), d.chip->Blank(Area::Program));
  EXPECT_EQ(d.chip->Peek(Area::Program, 6), d.chip->Blank(Area::Program));
}

INSTANTIATE_TEST_SUITE_P(Families, ProgramOnly, ::testing::ValuesIn(kProgramOnly),
                         [](const auto& info) {
                           return std::string(info.param.chip) + "_" + std::to_string(info.param.begin);
                         });

TEST(FlashTest, EraseProgramCycleErasesTheWordFirst) {
  for (const char* name : {"PIC16F84A", "PIC16F876"}) {
    IcspDriver d(name);
    d.Program(0x0000, 0x18);
    d.Program(0x2AAA, 0x08);
    EXPECT_EQ(d.Read(0x04), 0x2AAAu) << name;
  }
}

TEST(FlashTest, BulkEraseSetsAllOnes) {
  IcspDriver d("PIC16F84A");
  for (int i = 0; i < 3; ++i) {
    d.Program(0x0000, 0x18);
    d.Increment();
  }
  d.Restart();
  d.Load(0x02, 0x3FFF);
  d.Command(0x09);
  EXPECT_EQ(d.chip->Peek(Area::Program, 1), 0u) << "the bulk erase runs at the begin command";
  d.Command(0x08);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.chip->Peek(Area::Program, i), 0x3FFFu);
}

TEST(FlashTest, ARowIsWrittenOnlyByItsBeginCommand) {
  IcspDriver d("PIC16F877A");
  d.Increment(8);  // second row
  for (std::uint16_t i = 0; i < 8; ++i) {
    d.Load(0x02, static_cast<std::uint16_t>(0x100 + i));
    if (i < 7) d.Increment();
  }
  for (std::size_t i = 8; i < 16; ++i) ASSERT_EQ(d.chip->Peek(Area::Program, i), 0x3FFFu);
  d.Command(0x08);
  for (std::size_t i = 8; i < 16; ++i) EXPECT_EQ(d.chip->Peek(Area::Program, i), 0x100u + (i - 8));
  EXPECT_EQ(d.chip->Peek(Area::Program, 7), 0x3FFFu);
  EXPECT_EQ(d.chip->Peek(Area::Program, 16), 0x3FFFu);

  // A later cycle writes only what was latched since: the rest of the row stays.
  d.Load(0x02, 0x0777);
  d.Command(0x08);
  EXPECT_EQ(d.chip->Peek(Area::Program, 15), 0x0777u);
  EXPECT_EQ(d.chip->Peek(Area::Program, 8), 0x100u);
}

TEST(FlashTest, LatchCountsOfTheRowChips) {
  struct Case {
    const char* chip;
    std::uint8_t begin;
    int end;
    std::size_t latches;
  };
  for (const Case& c : {Case{"PIC16F690", 0x18, 0x0A, 4}, Case{"PIC16F917", 0x18, 0x0A, 8},
                        Case{"PIC16F818", 0x18, 0x17, 4}, Case{"PIC16F74", 0x08, 0x0E, 2}}) {
    SCOPED_TRACE(c.chip);
    IcspDriver d(c.chip);
    // Nine loads at addresses 0..8. A word goes to the latch of its address
    // within the row, so later loads replace earlier ones; the begin command
    // writes the latches into the row of the current address (8).
    for (std::uint16_t i = 0; i < 9; ++i) {
      d.Load(0x02, i);
      if (i < 8) d.Increment();
    }
    d.Command(c.begin);
    if (c.end >= 0) d.Command(static_cast<std::uint8_t>(c.end));
    const std::size_t rowStart = 8 - 8 % c.latches;
    for (std::size_t i = 0; i < 20; ++i) {
      std::uint32_t expected = 0x3FFF;
      if (i >= rowStart && i < rowStart + c.latches) {
        expected = i % c.latches;
        while (expected + c.latches <= 8) expected += static_cast<std::uint32_t>(c.latches);
      }
      EXPECT_EQ(d.chip->Peek(Area::Program, i), expected) << i;
    }
  }
}

TEST(FlashTest, LatchesAreLostWhenProgrammingModeEnds) {
  IcspDriver d("PIC16F84A");
  d.Load(0x02, 0x0123);
  d.Restart();
  d.Command(0x18);
  EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x3FFFu);
}

// Codes a chip lacks do nothing, so a host that sends the wrong one fails its verify.
TEST(FlashTest, ACommandCodeTheChipLacksDoesNothing) {
  struct Case {
    const char* chip;
    std::uint8_t wrongBegin;
  };
  for (const Case& c : {Case{"PIC16F628A", 0x18}, Case{"PIC16F716", 0x08}, Case{"PIC16F73", 0x18},
                        Case{"PIC12F508", 0x18}, Case{"PIC12F629", 0x1F}, Case{"PIC16F84A", 0x1F}}) {
    IcspDriver d(c.chip);
    d.Program(0x0000, c.wrongBegin);
    EXPECT_EQ(d.Read(0x04), d.chip->Blank(Area::Program)) << c.chip;
  }
  IcspDriver baseline("PIC12F508");
  baseline.Load(0x00, 0x0000);  // no load-configuration command on 12-bit chips
  baseline.Command(0x08);
  EXPECT_EQ(baseline.chip->Peek(Area::Config, 0), 0xFFFu);
  IcspDriver noBulkData("PIC16F84");
  noBulkData.Program(0x00, 0x08, kNoEnd, 0x03);
  noBulkData.Load(0x03, 0xFF);
  noBulkData.Command(0x0B);
  noBulkData.Command(0x08);
  EXPECT_EQ(noBulkData.chip->Peek(Area::Data, 0), 0xFFu) << "written by the cycle, not by 0x0B";
  noBulkData.Program(0x00, 0x08, kNoEnd, 0x03);
  noBulkData.Command(0x0B);
  noBulkData.Command(0x18);
  EXPECT_EQ(noBulkData.chip->Peek(Area::Data, 0), 0x00u);
}

TEST(CalibrationTest, BulkEraseFromConfigurationSpaceLosesOscCalAndBandGap) {
  IcspDriver d("PIC12F629");
  Chip& chip = *d.chip;
  EXPECT_EQ(chip.Peek(Area::Program, 0x3FF), 0x3474u);
  EXPECT_EQ(chip.Peek(Area::Config, 7) & 0x3000, 0x2000u);
  d.Command(0x09);  // from program memory: the configuration word survives
  EXPECT_EQ(chip.Peek(Area::Program, 0x3FF), 0x3FFFu);
  EXPECT_EQ(chip.Peek(Area::Config, 7) & 0x3000, 0x2000u);
  d.Load(0x00, 0x0000);
  d.Command(0x09);
  EXPECT_EQ(chip.Peek(Area::Config, 7), 0x31FFu) << "erased; bits 11-9 are not implemented and read 0";
}

TEST(CalibrationTest, CalibrationWordsOfThe16F6xxGroupSurviveEveryErase) {
  IcspDriver d("PIC12F635");
  const std::uint32_t first = d.chip->Peek(Area::Config, 8), second = d.chip->Peek(Area::Config, 9);
  EXPECT_NE(first, 0x3FFFu);
  d.Load(0x00, 0x3FFF);
  d.Command(0x09);
  d.Command(0x0B);
  d.Increment(8);
  d.Program(0x0000, 0x18, 0x0A);
  EXPECT_EQ(d.Read(0x04), first);
  EXPECT_EQ(d.chip->Peek(Area::Config, 9), second);
}

TEST(CalibrationTest, BaselineBulkEraseKeepsTheBackupOscCalOnlyFromTheConfigurationWord) {
  IcspDriver d("PIC12F508");
  Chip& chip = *d.chip;
  EXPECT_EQ(chip.Peek(Area::Program, 0x1FF), 0x0C24u);
  EXPECT_EQ(chip.PeekAddress(0x204), 0x0C24u);
  d.Command(0x09);  // address 0xFFF
  EXPECT_EQ(chip.Peek(Area::Program, 0x1FF), 0xFFFu);
  EXPECT_EQ(chip.PeekAddress(0x204), 0x0C24u);
  d.Increment(1 + 0x200);
  d.Command(0x09);
  EXPECT_EQ(chip.PeekAddress(0x204), 0xFFFu);
  EXPECT_EQ(chip.PeekAddress(0x200), 0xFFFu);
}

TEST(AddressTest, TwelveBitChipsStartAtTheConfigurationWordAndWrapToZero) {
  IcspDriver d("PIC12F509");
  d.Program(0x0EA, 0x08, 0x0E);
  EXPECT_EQ(d.chip->Peek(Area::Config, 0), 0xFEAu) << "bits 11-5 are not implemented and read 1";
  d.Increment();
  EXPECT_EQ(d.Read(0x04), 0xFFFu);
  d.Program(0x123, 0x08, 0x0E);
  EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x123u);
  d.Increment(0x3FF);
  EXPECT_EQ(d.Read(0x04), 0x0C1Au) << "OSCCAL MOVLW at the last program word";
  d.Increment(5);
  EXPECT_EQ(d.Read(0x04), 0x0C1Au) << "backup OSCCAL at 0x404";
  d.Restart();
  EXPECT_EQ(d.Read(0x04), 0xFEAu);
}

TEST(AddressTest, FourteenBitChipsStartAtZeroAndLoadConfigurationMovesTo0x2000) {
  IcspDriver d("PIC16F628A");
  d.Increment(3);
  d.Restart();
  d.Program(0x0001, 0x08);
  EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x0001u);
  d.Load(0x00, 0x1234);
  d.Command(0x08);
  EXPECT_EQ(d.chip->Peek(Area::Config, 0), 0x1234u);
  d.Increment(6);
  d.Program(0x0000, 0x08);  // the device ID is read-only
  EXPECT_EQ(d.Read(0x04), 0x1071u);
  d.Increment(0x2000);  // the configuration space wraps within itself
  EXPECT_EQ(d.Read(0x04), 0x1071u);
}

TEST(DataTest, DataEepromBytesAreRewrittenByEachCycleAndBulkErased) {
  IcspDriver d("PIC16F84A");
  d.Increment(3);
  d.Program(0x55, 0x08, kNoEnd, 0x03);
  d.Program(0xAA, 0x18, kNoEnd, 0x03);
  EXPECT_EQ(d.Read(0x05), 0xAAu);
  EXPECT_EQ(d.chip->Peek(Area::Data, 3), 0xAAu);
  EXPECT_EQ(d.chip->Peek(Area::Program, 3), 0x3FFFu);
  d.Increment(64);  // the data address is the low bits of the address counter
  EXPECT_EQ(d.Read(0x05), 0xAAu);
  d.Load(0x03, 0xFF);
  d.Command(0x0B);
  d.Command(0x08);
  EXPECT_EQ(d.chip->Peek(Area::Data, 3), 0xFFu);
}

TEST(ProtectionTest, ProtectedProgramMemoryReadsZerosUntilAnEraseClearsIt) {
  IcspDriver d("PIC16F877A");
  d.Program(0x1234, 0x18, 0x17);
  d.Load(0x00, 0x1FFF);  // CP (bit 13) programmed
  d.Increment(7);
  d.Load(0x02, 0x1FFF);
  d.Command(0x08);
  EXPECT_TRUE(d.chip->CodeProtected());
  d.Restart();
  EXPECT_EQ(d.Read(0x04), 0u);
  EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x1234u);
  d.Command(0x1F);  // chip erase
  EXPECT_FALSE(d.chip->CodeProtected());
  EXPECT_EQ(d.Read(0x04), 0x3FFFu);
}

TEST(ProtectionTest, The16F84ASequenceClearsProtectionByErasingEverything) {
  IcspDriver d("PIC16F84A");
  d.Program(0x0ABC, 0x18);
  d.Program(0x42, 0x18, kNoEnd, 0x03);
  d.Load(0x00, 0x000F);
  d.Increment(7);
  d.Load(0x02, 0x000F);
  d.Command(0x18);
  ASSERT_TRUE(d.chip->CodeProtected());
  d.Restart();
  EXPECT_EQ(d.Read(0x04), 0u);

  d.Load(0x00, 0x3FFF);
  d.Increment(7);
  d.Command(0x01);
  d.Command(0x07);
  d.Command(0x08);
  d.Command(0x01);
  d.Command(0x07);
  EXPECT_FALSE(d.chip->CodeProtected());
  EXPECT_EQ(d.chip->Peek(Area::Program, 0), 0x3FFFu);
  EXPECT_EQ(d.chip->Peek(Area::Data, 0), 0xFFu);
  EXPECT_EQ(d.chip->Peek(Area::Config, 7), 0x3FFFu);
}

TEST(StuckCellTest, StuckBitsCannotBeCleared) {
  IcspDriver d("PIC16F84A");
  ASSERT_TRUE(d.chip->SetStuckBits(2, 0x0101));
  EXPECT_FALSE(d.chip->SetStuckBits(1024, 1));
  d.Increment(2);
  d.Program(0x0000, 0x08);
  EXPECT_EQ(d.Read(0x04), 0x0101u);
}

}  // namespace
}  // namespace zentrix::test
