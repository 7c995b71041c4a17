// The settings tables against gputils' own values: for every 12-bit, 14-bit and PIC18F chip of
// the catalogue, programs of CONFIG NAME=VALUE lines assembled with gpasm decode back into the
// same values, and encoding the same values gives gpasm's words. The dsPIC30F table against the
// bit patterns of the chips' documents, and the text forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "config/ConfigValues.h"
#include "device/DeviceCatalogue.h"
#include "hexfile/ExternalTools.h"
#include "operations/HexLoading.h"
#include "support/Recorders.h"

namespace vorel::test {
namespace {

std::vector<std::string> GputilsChips() {
  std::vector<std::string> names;
  for (const DeviceEntry& entry : kDeviceCatalogue)
    if (entry.family != Family::DsPic30) names.emplace_back(entry.name);
  return names;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Round `round` of a chip: every setting at its value number round (modulo its count), so the
// rounds together give every value of every setting, and a first round with no default value
// where the setting has another.
std::vector<const ConfigOption*> RoundOptions(const ChipSettings& chip, std::size_t round) {
  std::vector<const ConfigOption*> options;
  for (const ConfigSetting& setting : chip.settings) {
    std::vector<const ConfigOption*> values;
    for (const ConfigOption& option : setting.options)
      if (option.bits != setting.defaultBits) values.push_back(&option);
    for (const ConfigOption& option : setting.options)
      if (option.bits == setting.defaultBits) values.push_back(&option);
    options.push_back(values[round % values.size()]);
  }
  return options;
}

class GputilsChipTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GputilsChipTest, AssembledSettingsDecodeAndEncodeAsGpasmHasThem) {
  const std::string name = GetParam();
  const DeviceEntry* entry = FindDeviceEntry(FindDevice(name));
  const ChipSettings* chip = FindChipSettings(name);
  ASSERT_TRUE(entry && chip);
  const MemoryLayout layout = CatalogueLayout(*entry);
  std::size_t rounds = 0;
  for (const ConfigSetting& setting : chip->settings) rounds = std::max(rounds, setting.options.size());

  TempFolder folder;
  const std::string processor = "p" + Lower(name.substr(3));
  for (std::size_t round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<const ConfigOption*> chosen = RoundOptions(*chip, round);
    std::string source = "\tLIST P=" + name.substr(3) + "\n";
    for (std::size_t i = 0; i < chosen.size(); ++i)
      source += "\tCONFIG " + std::string(chip->settings[i].name) + "=" + std::string(chosen[i]->name) + "\n";
    source += "\tEND\n";
    WriteText(FileIn(folder, "settings.asm"), source);
    ASSERT_TRUE(RunTool(folder, "gpasm", {"-p", processor, "-o", "settings.hex", "settings.asm"}));

    MemoryImage assembled(&layout);
    RecordingMessageSink prompts;
    ASSERT_EQ(LoadProgramFile(FileIn(folder, "settings.hex"), prompts, assembled).status, HexLoadStatus::Loaded);
    const std::vector<SettingValue> decoded = DecodeSettings(*chip, assembled);
    ASSERT_EQ(decoded.size(), chosen.size());
    MemoryImage encoded(&layout);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      ASSERT_TRUE(decoded[i].option) << SettingText(decoded[i]);
      EXPECT_EQ(decoded[i].option->bits, chosen[i]->bits) << SettingText(decoded[i]);
      ApplyOption(encoded, chip->settings[i], *chosen[i]);
    }
    // Every bit a setting names is as gpasm put it.
    for (const ConfigSetting& setting : chip->settings) {
      std::size_t element = 0;
      ASSERT_TRUE(ConfigElementIndex(layout, setting.address, element));
      EXPECT_EQ(encoded.ConfigAt(element) & setting.mask, assembled.ConfigAt(element) & setting.mask)
          << setting.name << " at " << std::hex << setting.address;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, GputilsChipTest, ::testing::ValuesIn(GputilsChips()),
                         [](const auto& info) { return info.param; });

TEST(ConfigSettingsTest, EveryCatalogueChipHasSettingsAndEveryDsPicRowNamesItsDataSheet) {
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    const ChipSettings* chip = FindChipSettings(Lower(entry.name));  // any letter case
    ASSERT_TRUE(chip) << entry.name;
    EXPECT_FALSE(chip->settings.empty()) << entry.name;
  }
  // The data sheet of each dsPIC30F chip.
  const std::pair<const char*, const char*> documents[] = {
      {"dsPIC30F2010", "DS70118"}, {"dsPIC30F2011", "DS70139"}, {"dsPIC30F2012", "DS70139"},
      {"dsPIC30F3010", "DS70141"}, {"dsPIC30F3011", "DS70141"}, {"dsPIC30F3012", "DS70139"},
      {"dsPIC30F3013", "DS70139"}, {"dsPIC30F3014", "DS70138"}, {"dsPIC30F4011", "DS70135"},
      {"dsPIC30F4012", "DS70135"}, {"dsPIC30F4013", "DS70138"},
  };
  for (const auto& [device, document] : documents)
    for (const ConfigSetting& setting : FindChipSettings(device)->settings)
      EXPECT_EQ(setting.document, document) << device << " " << setting.name;
}

// Register values built from the documents' bit patterns (the vendor headers' masks ANDed as a
// program would: "CSW_FSCM_OFF & XT_PLL8"), and the settings each gives.
TEST(ConfigSettingsTest, DsPic30RegistersDecodeAsTheirDocumentsGiveThem) {
  struct Case {
    const char* device;
    std::uint32_t address;
    std::uint16_t value;
    std::vector<std::string> settings;
  };
  const Case cases[] = {
      // The later parts: FOS<2:0> and FPR<4:0>; PLL modes under FOS = 111.
      {"dsPIC30F4013", 0xF80000, 0xBFFF & 0xFFE6, {"FCKSM = CSW_FSCM_OFF", "FOS = PLL", "FPR = XT_PLL8"}},
      {"dsPIC30F3013", 0xF80000, 0x3FFF & 0xFBE4, {"FCKSM = CSW_FSCM_ON", "FOS = PRI", "FPR = XT"}},
      {"dsPIC30F3013", 0xF80000, 0x7FFF & 0xFFF2, {"FCKSM = CSW_ON_FSCM_OFF", "FOS = PLL", "FPR = HS2_PLL8"}},
      {"dsPIC30F2011", 0xF80000, 0xF9E0, {"FCKSM = CSW_FSCM_OFF", "FOS = FRC", "FPR = XTL"}},
      // The dsPIC30F2010, 4011, 4012: FOS<1:0> and FPR<3:0>, other codes.
      {"dsPIC30F4012", 0xF80000, 0xFFF6, {"FCKSM = CSW_FSCM_OFF", "FOS = PRI", "FPR = XT_PLL8"}},
      {"dsPIC30F2010", 0xF80000, 0x3FFF & 0xFDFF, {"FCKSM = CSW_FSCM_ON", "FOS = FRC", "FPR = EC_PLL16"}},
      {"dsPIC30F4011", 0xF80000, 0xFFFA, {"FCKSM = CSW_FSCM_OFF", "FOS = PRI", "FPR = FRC_PLL8"}},
      {"dsPIC30F4013", 0xF80002, 0x7FFF & 0xFFDF & 0xFFF3,
       {"FWDTEN = OFF", "FWPSA = 8", "FWPSB = 4"}},
      {"dsPIC30F4013", 0xF80004, 0x7FFF & 0xFF7F & 0xFFEF & 0xFFFE,
       {"MCLREN = OFF", "BOREN = OFF", "BORV = 27", "FPWRT = 16"}},
      {"dsPIC30F4012", 0xF80004, 0xFBFF & 0xFDFF & 0xFFCF & 0xFFFC,
       {"MCLREN = ON", "BOREN = ON", "BORV = 45", "FPWRT = OFF", "PWMPIN = PWM", "HPOL = LOW", "LPOL = HIGH"}},
      // GCP: two bits on the later parts (0xFFF9), one on the 4012 (0xFFFD).
      {"dsPIC30F4013", 0xF8000A, 0xFFF9 & 0xFFFE, {"GCP = ON", "GWRP = ON"}},
      {"dsPIC30F4012", 0xF8000A, 0xFFFD, {"GCP = ON", "GWRP = OFF"}},
      {"dsPIC30F4013", 0xF8000A, 0xFFFB, {"GCP = 0x2?", "GWRP = OFF"}},
      {"dsPIC30F3014", 0xF8000C, 0xFFFD, {"ICS = PGD2"}},
  };
  for (const Case& c : cases) {
    const ChipSettings* chip = FindChipSettings(c.device);
    ASSERT_TRUE(chip);
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice(c.device)));
    std::size_t element = 0;
    ASSERT_TRUE(ConfigElementIndex(layout, c.address, element));
    std::vector<std::string> texts;
    for (const SettingValue& value : DecodeElement(*chip, layout, element, c.value)) texts.push_back(SettingText(value));
    EXPECT_EQ(texts, c.settings) << c.device << std::hex << " 0x" << c.address << " = 0x" << c.value;
  }
}

TEST(ConfigSettingsTest, LinesAssignmentsAndWarnings) {
  const ChipSettings& chip = *FindChipSettings("PIC16F877A");
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC16F877A")));
  MemoryImage image(&layout);
  std::vector<SettingAssignment> assignments;
  std::string error;
  ASSERT_TRUE(ParseAssignments(chip, "fosc=hs, WDTE = Off,CP=ON", assignments, error)) << error;
  for (const SettingAssignment& a : assignments) ApplyOption(image, *a.setting, *a.option);
  EXPECT_EQ(image.ConfigAt(7), 0x3FFFu & ~0x2000u & ~0x0004u & ~0x0001u);
  const std::vector<SettingValue> values = DecodeSettings(chip, image);
  EXPECT_EQ(SettingLine(values[0], layout), "2007H  FOSC = HS  HS oscillator");
  EXPECT_EQ(SettingText(values[1]), "WDTE = OFF");

  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"FOOSC=HS", "no setting 'FOOSC' on the PIC16F877A; its settings are FOSC, WDTE, PWRTE, BOREN, LVP, CPD, WRT, "
                   "DEBUG, CP"},
      {"FOSC=XX", "'XX' is not a value of FOSC; its values are LP, XT, HS, EXTRC"},
      {"FOSC", "--config takes NAME=VALUE[,NAME=VALUE...], not 'FOSC'"},
      {"FOSC=HS,", "--config takes NAME=VALUE[,NAME=VALUE...], not ''"},
  };
  for (const auto& r : refused) {
    std::vector<SettingAssignment> none;
    EXPECT_FALSE(ParseAssignments(chip, r.text, none, error));
    EXPECT_EQ(error, r.error);
  }

  // Warned: reading protections and low-voltage entry; not CPUDIV, not protections switched off.
  const auto warns = [](const char* device, const char* setting, const char* option) {
    const ConfigSetting* s = FindSetting(*FindChipSettings(device), setting);
    return s && !ProtectionWarning(*s, *FindOption(*s, option)).empty();
  };
  EXPECT_TRUE(warns("PIC16F877A", "CP", "ON"));
  EXPECT_TRUE(warns("PIC16F877A", "CPD", "ON"));
  EXPECT_TRUE(warns("PIC16F877A", "LVP", "ON"));
  EXPECT_TRUE(warns("PIC16F877", "CP", "HALF"));
  EXPECT_TRUE(warns("PIC18F452", "CP0", "ON"));
  EXPECT_TRUE(warns("dsPIC30F4013", "GCP", "ON"));
  EXPECT_FALSE(warns("PIC16F877A", "CP", "OFF"));
  EXPECT_FALSE(warns("PIC16F877A", "LVP", "OFF"));
  EXPECT_FALSE(warns("PIC18F2550", "CPUDIV", "OSC2_PLL3"));
}

}  // namespace
}  // namespace vorel::test
