// The device IDs the simulated chips report, against the chips' programming documents.

#include <gtest/gtest.h>

#include <string>

#include "sim/Chip.h"

namespace zentrix::test {
namespace {

struct DocumentedId {
  const char* chip;
  std::uint16_t id;  // revision bits clear
  const char* document;
};

// Every chip with a device ID. The 12-bit chips and the PIC16F84 have none.
constexpr DocumentedId kDocumentedIds[] = {
    {"PIC12F629", 0x0F80, "DS41191"},  {"PIC12F635", 0x0FA0, "DS41204"},   {"PIC12F675", 0x0FC0, "DS41191"},
    {"PIC12F683", 0x0460, "DS41204"},  {"PIC16F73", 0x0600, "DS30324"},    {"PIC16F74", 0x0620, "DS30324"},
    {"PIC16F76", 0x0640, "DS30324"},   {"PIC16F77", 0x0660, "DS30324"},    {"PIC16F84A", 0x0560, "DS30262"},
    {"PIC16F627A", 0x1040, "DS41196"}, {"PIC16F628A", 0x1060, "DS41196"},  {"PIC16F630", 0x10C0, "DS41191"},
    {"PIC16F631", 0x1420, "DS41204"},  {"PIC16F636", 0x10A0, "DS41204"},   {"PIC16F639", 0x10A0, "DS41204"},
    {"PIC16F648A", 0x1100, "DS41196"}, {"PIC16F676", 0x10E0, "DS41191"},   {"PIC16F677", 0x1440, "DS41204"},
    {"PIC16F684", 0x1080, "DS41204"},  {"PIC16F685", 0x04A0, "DS41204"},   {"PIC16F687", 0x1320, "DS41204"},
    {"PIC16F688", 0x1180, "DS41204"},  {"PIC16F689", 0x1340, "DS41204"},   {"PIC16F690", 0x1400, "DS41204"},
    {"PIC16F716", 0x1140, "DS40245"},  {"PIC16F818", 0x04C0, "DS39603"},   {"PIC16F819", 0x04E0, "DS39603"},
    {"PIC16F87", 0x0720, "DS39607"},   {"PIC16F88", 0x0760, "DS39607"},    {"PIC16F882", 0x2000, "DS41287"},
    {"PIC16F883", 0x2020, "DS41287"},  {"PIC16F884", 0x2040, "DS41287"},   {"PIC16F886", 0x2060, "DS41287"},
    {"PIC16F887", 0x2080, "DS41287"},
    {"PIC16F873", 0x0960, "DS39025"},  {"PIC16F873A", 0x0E40, "DS39589"},  {"PIC16F874", 0x0920, "DS39025"},
    {"PIC16F874A", 0x0E60, "DS39589"}, {"PIC16F876", 0x09E0, "DS39025"},   {"PIC16F876A", 0x0E00, "DS39589"},
    {"PIC16F877", 0x09A0, "DS39025"},  {"PIC16F877A", 0x0E20, "DS39589"},  {"PIC16F913", 0x13E0, "DS41244"},
    {"PIC16F914", 0x13C0, "DS41244"},  {"PIC16F916", 0x13A0, "DS41244"},   {"PIC16F917", 0x1380, "DS41244"},
    {"PIC16F946", 0x1460, "DS41244"},  {"PIC18F242", 0x0480, "DS39576"},   {"PIC18F248", 0x0800, "DS39576"},
    {"PIC18F252", 0x0400, "DS39576"},  {"PIC18F258", 0x0840, "DS39576"},   {"PIC18F442", 0x04A0, "DS39576"},
    {"PIC18F448", 0x0820, "DS39576"},  {"PIC18F452", 0x0420, "DS39576"},   {"PIC18F458", 0x0860, "DS39576"},
    {"PIC18F1220", 0x07E0, "DS39592"}, {"PIC18F1320", 0x07C0, "DS39592"},  {"PIC18F2220", 0x0580, "DS39592"},
    {"PIC18F2320", 0x0500, "DS39592"}, {"PIC18F2431", 0x08C0, "DS30500"},  {"PIC18F2550", 0x1240, "DS39622"},
    {"PIC18F4220", 0x05A0, "DS39592"}, {"PIC18F4320", 0x0520, "DS39592"},  {"PIC18F4550", 0x1200, "DS39622"},
    {"PIC18F2420", 0x1140, "DS39622"}, {"PIC18F2455", 0x1260, "DS39622"},  {"PIC18F2520", 0x1100, "DS39622"},
    {"PIC18F2525", 0x0CC0, "DS39622"}, {"PIC18F2620", 0x0C80, "DS39622"},  {"PIC18F4420", 0x10C0, "DS39622"},
    {"PIC18F4455", 0x1220, "DS39622"}, {"PIC18F4520", 0x1080, "DS39622"},  {"PIC18F4525", 0x0C40, "DS39622"},
    {"PIC18F4620", 0x0C00, "DS39622"},
    {"dsPIC30F2010", 0x0040, "DS70102"}, {"dsPIC30F2011", 0x0240, "DS70102"}, {"dsPIC30F2012", 0x0241, "DS70102"},
    {"dsPIC30F3010", 0x01C0, "DS70102"}, {"dsPIC30F3011", 0x01C1, "DS70102"}, {"dsPIC30F3012", 0x00C1, "DS70102"},
    {"dsPIC30F3013", 0x00C3, "DS70102"}, {"dsPIC30F3014", 0x0160, "DS70102"}, {"dsPIC30F4011", 0x0101, "DS70102"},
    {"dsPIC30F4012", 0x0100, "DS70102"}, {"dsPIC30F4013", 0x0141, "DS70102"},
};

// The ID word as the chip holds it, revision bits included.
std::uint32_t IdWord(const Chip& chip) {
  const std::string name(chip.Name());
  if (name.starts_with("PIC18F"))
    return *chip.PeekAddress(0x3FFFFE) | *chip.PeekAddress(0x3FFFFF) << 8;
  if (name.starts_with("dsPIC30F")) return *chip.PeekAddress(0xFF0000);
  return chip.Peek(Area::Config, 6);
}

// Bits 4:0 of a 14-bit or PIC18F ID are the revision, bits 3:0 on the PIC16F87xA and PIC16F91x
// and on the PIC18F2420/2520/4420/4520 (bit 4 tells them from the PIC18F2423/2523/4423/4523);
// the dsPIC30F keeps its revision in a word of its own.
std::uint32_t RevisionMask(const std::string& name) {
  if (name.starts_with("dsPIC30F")) return 0;
  const bool fourBits = (name.starts_with("PIC16F87") && name.ends_with("A")) || name.starts_with("PIC16F91") ||
                        name == "PIC16F946" || name == "PIC18F2420" || name == "PIC18F2520" || name == "PIC18F4420" ||
                        name == "PIC18F4520";
  return fourBits ? 0x0F : 0x1F;
}

TEST(DeviceIdTest, EveryChipReportsTheIdOfItsDocument) {
  for (const DocumentedId& row : kDocumentedIds) {
    SCOPED_TRACE(std::string(row.chip) + " (" + row.document + ")");
    const auto chip = CreateChip(row.chip);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(IdWord(*chip) & ~RevisionMask(row.chip), row.id);
    // A new chip carries a revision, as silicon does.
    ASSERT_TRUE(chip->Revision().has_value());
    EXPECT_NE(*chip->Revision(), 0u);
    if (RevisionMask(row.chip) != 0) {
      EXPECT_EQ(*chip->Revision(), IdWord(*chip) & RevisionMask(row.chip));
    }
  }
  EXPECT_EQ(std::size(kDocumentedIds), ChipNames().size() - 3u - 1u);  // all but the 12-bit chips and the PIC16F84
}

TEST(DeviceIdTest, ARevisionFitsTheRevisionBitsAndLeavesTheIdAlone) {
  const struct {
    const char* chip;
    std::uint32_t highest;  // 0: the chip has no ID
  } cases[] = {{"PIC16F84A", 31}, {"PIC16F877A", 15}, {"PIC16F917", 15}, {"PIC12F629", 31}, {"PIC18F4550", 31},
               {"PIC18F4520", 15}, {"PIC16F887", 31}, {"dsPIC30F4013", 0xFFFF}, {"PIC16F84", 0}, {"PIC12F508", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    const auto chip = CreateChip(c.chip);
    const std::uint32_t id = IdWord(*chip) & ~RevisionMask(c.chip);
    if (c.highest == 0) {
      EXPECT_FALSE(chip->Revision().has_value());
      EXPECT_FALSE(chip->SetRevision(1));
      continue;
    }
    EXPECT_TRUE(chip->SetRevision(c.highest));
    EXPECT_EQ(chip->Revision(), c.highest);
    EXPECT_FALSE(chip->SetRevision(c.highest + 1));
    EXPECT_EQ(chip->Revision(), c.highest);
    EXPECT_TRUE(chip->SetRevision(0));
    EXPECT_EQ(chip->Revision(), 0u);
    EXPECT_EQ(IdWord(*chip), id);
  }
  EXPECT_EQ(CreateChip("dsPIC30F4013")->PeekAddress(0xFF0002), 0x1041u);  // DEVREV: PROC 1, silicon B1
}

}  // namespace
}  // namespace zentrix::test
