// The host's algorithms against the simulated chips: what the chip holds after
// erase and write, what comes back from read and compare.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/SimBench.h"

namespace vorel {
namespace {

using test::SimBench;
using zentrix::Area;

std::vector<std::string> FamilyZeroDevices() {
  std::vector<std::string> names;
  for (const DeviceEntry& entry : kDeviceCatalogue)
    if (entry.family == Family::Pic16) names.emplace_back(entry.name);
  return names;
}

const DeviceEntry& EntryOf(const std::string& name) { return *FindDeviceEntry(FindDevice(name)); }

std::uint16_t WordMask(const MemoryLayout& layout) {
  return static_cast<std::uint16_t>(BlankValue(layout.programWordBits));
}

// The factory calibration values the options are about, where the device has them.
struct Calibration {
  bool oscCal = false;
  std::uint32_t oscCalAddress = 0;
  bool bandgap = false;
  static constexpr std::uint16_t kBandgapMask = 0x3000;
};

Calibration CalibrationOf(const DeviceEntry& entry) {
  Calibration c;
  if (entry.deviceClass == DeviceClass::Pic12F629 || entry.deviceClass == DeviceClass::Pic12F508) {
    c.oscCal = true;
    c.oscCalAddress = entry.midRange.oscCalAddress;
  }
  c.bandgap = entry.deviceClass == DeviceClass::Pic12F629;
  return c;
}

// Varied content: a blank row now and then (row skipping), two 0xFFFF words (wider than any
// word: written and compared on the implemented bits), user IDs, an unprotected configuration
// word, and garbage in the elements that must never be written.
MemoryImage VariedImage(const MemoryLayout& layout) {
  MemoryImage image(&layout);
  const std::uint16_t mask = WordMask(layout);
  for (std::uint32_t i = 0; i < layout.programWords; ++i) {
    const bool blankRow = (i / 8) % 5 == 2;
    image.SetProgramAt(i, blankRow ? mask : ((i * 0x1D3u + (i >> 4) * 0x2B) & mask));
  }
  image.SetProgramAt(3, 0xFFFF);
  image.SetProgramAt(layout.programWords - 9, 0xFFFF);
  for (std::uint32_t i = 0; i < layout.configWords; ++i) image.SetConfigAt(i, (0x0ABC + 0x111 * i) & mask);
  // Oscillator bits only: never a protection bit.
  const std::uint32_t configWord = layout.programWordBits == 12 ? 0 : 7;
  image.SetConfigAt(configWord, mask & ~0x0005u);
  // A second configuration word: a held bit of no protection (IESO, FCMEN; BOR4V) and bits the
  // chip does not hold cleared.
  if (ConfigWordAt(EntryOf(layout.name), configWord + 1)) image.SetConfigAt(configWord + 1, mask & ~0x0103u);
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) image.SetDataAt(i, (i * 37 + 11) & 0xFF);
  return image;
}

bool Written(const MemoryLayout& layout, std::uint32_t configIndex) {
  return layout.programWordBits == 12 || configIndex <= 3 || ConfigWordAt(EntryOf(layout.name), configIndex);
}

// The simulator seats every catalogue device and lists them as the catalogue does (--list).
TEST(SimulatorCatalogueTest, ListsTheCatalogueInItsOrder) {
  std::vector<std::string> catalogue;
  for (const DeviceEntry& entry : kDeviceCatalogue) catalogue.emplace_back(entry.name);
  EXPECT_EQ(zentrix::ChipNames(), catalogue);
}

class FamilyEndToEndTest : public testing::TestWithParam<std::string> {};

TEST_P(FamilyEndToEndTest, EraseWriteCompareReadGiveBackWhatWasWritten) {
  const std::string name = GetParam();
  SimBench bench(name);
  ASSERT_TRUE(bench.Ready());
  CTargetDevice& device = bench.Device();
  const MemoryLayout& layout = bench.Layout();
  const Calibration calibration = CalibrationOf(EntryOf(name));
  const std::uint16_t mask = WordMask(layout);
  const std::uint32_t factoryOscCal =
      calibration.oscCal ? bench.Chip().Peek(Area::Program, calibration.oscCalAddress) : 0;
  std::vector<std::uint32_t> factoryConfig;
  for (std::uint32_t i = 0; i < layout.configWords; ++i) factoryConfig.push_back(bench.Chip().Peek(Area::Config, i));

  MemoryImage image = VariedImage(layout);
  // As after reading the chip: its own calibration values in the image.
  if (calibration.oscCal) image.SetProgramAt(calibration.oscCalAddress, factoryOscCal);
  if (calibration.bandgap)
    image.SetConfigAt(7, (image.ConfigAt(7) & ~Calibration::kBandgapMask) |
                             (factoryConfig[7] & Calibration::kBandgapMask));

  ASSERT_TRUE(device.Erase());
  for (std::uint32_t i = 0; i < layout.programWords; ++i) {
    if (calibration.oscCal && i == calibration.oscCalAddress) continue;
    ASSERT_EQ(bench.Chip().Peek(Area::Program, i), mask) << "program word " << i << " not erased";
  }

  ASSERT_TRUE(device.WriteProgram(image.Program()));
  if (layout.dataSize) {
    ASSERT_TRUE(device.WriteData(image.Data()));
  }
  ASSERT_TRUE(device.WriteConfig(image.Config()));
  EXPECT_FALSE(bench.Chip().CodeProtected());

  CompareResult compare;
  ASSERT_TRUE(device.CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1) << "at " << compare.address << ": " << compare.expected << " vs " << compare.actual;
  compare = {};
  ASSERT_TRUE(device.CompareConfig(image.Config(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1) << "at " << compare.address << ": " << compare.expected << " vs " << compare.actual;
  if (layout.dataSize) {
    compare = {};
    ASSERT_TRUE(device.CompareData(image.Data(), &compare));
    EXPECT_EQ(compare.done, 1);
    EXPECT_EQ(compare.match, 1) << "at " << compare.address;
  }

  MemoryImage read(&layout);
  ASSERT_TRUE(device.ReadProgram(read.Program()));
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    ASSERT_EQ(read.ProgramAt(i), image.ProgramAt(i) & mask) << "program word " << i;
  ASSERT_TRUE(device.ReadConfig(read.Config()));
  for (std::uint32_t i = 0; i < layout.configWords; ++i) {
    std::uint32_t expected = Written(layout, i) ? image.ConfigAt(i) : factoryConfig[i];
    if (const ConfigWordBits* bits = ConfigWordAt(EntryOf(name), i))
      expected = (expected & bits->held) | bits->readAsOne;
    if (calibration.bandgap && i == 7) expected &= 0x31FF;  // the bits a calibrated write keeps
    EXPECT_EQ(read.ConfigAt(i), expected) << "config element " << i;
  }
  if (layout.programWordBits == 14) {
    // The device ID comes back with the chip's revision in its low bits.
    EXPECT_EQ(read.ConfigAt(6), bench.Chip().Peek(Area::Config, 6));
    EXPECT_EQ(read.ConfigAt(6) & ~layout.revisionMask, layout.deviceId);
    if (layout.deviceId != 0) {
      EXPECT_NE(read.ConfigAt(6) & layout.revisionMask, 0u);
    }
  }
  if (layout.dataSize) {
    ASSERT_TRUE(device.ReadData(read.Data()));
    for (std::uint32_t i = 0; i < layout.dataSize; ++i) ASSERT_EQ(read.DataAt(i), image.DataAt(i)) << "data " << i;
  }
  if (layout.programWordBits == 14) {
    device.DoCheckDeviceId();
    EXPECT_TRUE(device.Result());
    bench.Chip().Poke(Area::Config, 6, layout.deviceId | layout.revisionMask);  // any revision is the chip
    device.DoCheckDeviceId();
    EXPECT_TRUE(device.Result());
    bench.Chip().Poke(Area::Config, 6, layout.deviceId ^ 0x0020);
    device.DoCheckDeviceId();
    EXPECT_FALSE(device.Result());
    bench.Chip().Poke(Area::Config, 6, layout.deviceId);
  }

  // Mismatches planted on the chip are reported where the lists show them.
  bench.Chip().Poke(Area::Program, 68, image.ProgramAt(68) ^ 0x0101);
  compare = {};
  ASSERT_TRUE(device.CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, 68u);
  EXPECT_EQ(compare.expected, image.ProgramAt(68) & 0x3FFF);
  EXPECT_EQ(compare.actual, (image.ProgramAt(68) ^ 0x0101) & mask);

  const std::uint32_t configIndex = layout.programWordBits == 12 ? 0 : 2;
  const std::uint32_t plantedConfig = image.ConfigAt(configIndex) ^ 0x0001;
  bench.Chip().Poke(Area::Config, configIndex, plantedConfig);
  compare = {};
  ASSERT_TRUE(device.CompareConfig(image.Config(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, layout.configBase + configIndex);
  EXPECT_EQ(compare.expected, image.ConfigAt(configIndex));
  EXPECT_EQ(compare.actual, plantedConfig);
  if (const ConfigWordBits* second = ConfigWordAt(EntryOf(name), 8)) {
    // A held bit of the second configuration word differs: reported at 0x2008, as the chip holds it.
    bench.Chip().Poke(Area::Config, configIndex, image.ConfigAt(configIndex));
    const auto lowestHeld = static_cast<std::uint16_t>(second->held & (~second->held + 1));
    const std::uint32_t held = (image.ConfigAt(8) & second->held) | second->readAsOne;
    bench.Chip().Poke(Area::Config, 8, held ^ lowestHeld);
    compare = {};
    ASSERT_TRUE(device.CompareConfig(image.Config(), &compare));
    EXPECT_EQ(compare.match, 0);
    EXPECT_EQ(compare.address, layout.configBase + 8);
    EXPECT_EQ(compare.actual, held ^ lowestHeld);
  }

  if (layout.dataSize) {
    bench.Chip().Poke(Area::Data, 5, image.DataAt(5) ^ 0xFF);
    compare = {};
    ASSERT_TRUE(device.CompareData(image.Data(), &compare));
    EXPECT_EQ(compare.done, 1);
    EXPECT_EQ(compare.match, 0);
    EXPECT_EQ(compare.address, 5u);
    EXPECT_EQ(compare.expected, image.DataAt(5));
    EXPECT_EQ(compare.actual, image.DataAt(5) ^ 0xFFu);
  }

  EXPECT_FALSE(bench.progress.IsOpen());
  EXPECT_TRUE(bench.window.IsEnabled());
  for (int position : bench.progress.Positions()) EXPECT_LT(position, 100);
}

INSTANTIATE_TEST_SUITE_P(EveryTwelveAndFourteenBitDevice, FamilyEndToEndTest, testing::ValuesIn(FamilyZeroDevices()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// Erase clears code protection and both areas; the two partial erases clear their own area.
TEST_P(FamilyEndToEndTest, EraseClearsCodeProtectionAndTheErasesOfOneAreaClearTheirArea) {
  SimBench bench(GetParam());
  ASSERT_TRUE(bench.Ready());
  bench.options.keepCalibration = 0;  // a protected chip reads as zeros: nothing to keep
  const MemoryLayout& layout = bench.Layout();
  const std::uint16_t mask = WordMask(layout);
  const auto fill = [&] {
    for (std::uint32_t i = 0; i < layout.programWords; i += 7) bench.Chip().Poke(Area::Program, i, 0);
    for (std::uint32_t i = 0; i < layout.dataSize; ++i) bench.Chip().Poke(Area::Data, i, 0);
  };
  const auto programErased = [&] {
    for (std::uint32_t i = 0; i < layout.programWords; ++i)
      if (bench.Chip().Peek(Area::Program, i) != mask) return false;
    return true;
  };
  const auto dataErased = [&] {
    for (std::uint32_t i = 0; i < layout.dataSize; ++i)
      if (bench.Chip().Peek(Area::Data, i) != 0xFF) return false;
    return true;
  };

  fill();
  bench.Chip().Poke(Area::Config, layout.programWordBits == 12 ? 0 : 7, 0);
  ASSERT_TRUE(bench.Chip().CodeProtected());
  ASSERT_TRUE(bench.Device().Erase());
  EXPECT_FALSE(bench.Chip().CodeProtected());
  EXPECT_TRUE(programErased());
  EXPECT_TRUE(dataErased());

  if (layout.dataSize == 0) return;
  fill();
  ASSERT_TRUE(bench.Device().RunOnWorker(&CTargetDevice::DoEraseData));
  EXPECT_TRUE(dataErased());
  fill();
  ASSERT_TRUE(bench.Device().RunOnWorker(&CTargetDevice::DoEraseProgram));
  EXPECT_TRUE(programErased());
}

// A HEX file may hold configuration words with all 16 bits set; the chip keeps only its word's bits,
// and the compare looks at those, as it does for program words.
TEST_P(FamilyEndToEndTest, ConfigurationWiderThanTheWordStillMatches) {
  SimBench bench(GetParam());
  ASSERT_TRUE(bench.Ready());
  const MemoryLayout& layout = bench.Layout();
  MemoryImage image = VariedImage(layout);
  // Element 0: the first user ID, or the configuration word of a 12-bit chip.
  image.SetConfigAt(0, image.ConfigAt(0) | 0xF000);
  if (layout.programWordBits != 12) image.SetConfigAt(1, 0xFFFF);

  ASSERT_TRUE(bench.Device().Erase());
  ASSERT_TRUE(bench.Device().WriteConfig(image.Config()));
  CompareResult compare;
  ASSERT_TRUE(bench.Device().CompareConfig(image.Config(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1) << "at " << compare.address << ": " << compare.expected << " vs " << compare.actual;
}

// ---- the programmer options on the chips with factory calibration ----

class CalibrationOptionsTest : public testing::TestWithParam<std::string> {};

TEST_P(CalibrationOptionsTest, KeepCalibrationDecidesWhetherTheFactoryValuesSurvive) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keepCalibration" : "no keepCalibration");
    SimBench bench(GetParam());
    ASSERT_TRUE(bench.Ready());
    bench.options.keepCalibration = keep ? 1 : 0;
    const MemoryLayout& layout = bench.Layout();
    const Calibration calibration = CalibrationOf(EntryOf(GetParam()));
    const std::uint16_t mask = WordMask(layout);
    const std::uint32_t factoryOscCal = bench.Chip().Peek(Area::Program, calibration.oscCalAddress);
    const std::uint32_t factoryBandgap =
        calibration.bandgap ? bench.Chip().Peek(Area::Config, 7) & Calibration::kBandgapMask : 0;
    ASSERT_NE(factoryOscCal, mask);

    ASSERT_TRUE(bench.Device().Erase());
    EXPECT_EQ(bench.Chip().Peek(Area::Program, calibration.oscCalAddress), keep ? factoryOscCal : mask);
    if (calibration.bandgap) {
      EXPECT_EQ(bench.Chip().Peek(Area::Config, 7) & Calibration::kBandgapMask,
                keep ? factoryBandgap : Calibration::kBandgapMask);
    }

    // A blank image: its OSCCAL word and band-gap bits are all ones.
    const MemoryImage blank(&layout);
    ASSERT_TRUE(bench.Device().WriteProgram(blank.Program()));
    EXPECT_EQ(bench.Chip().Peek(Area::Program, calibration.oscCalAddress), keep ? factoryOscCal : mask);
    ASSERT_TRUE(bench.Device().WriteConfig(blank.Config()));
    if (calibration.bandgap) {
      EXPECT_EQ(bench.Chip().Peek(Area::Config, 7) & Calibration::kBandgapMask,
                keep ? factoryBandgap : Calibration::kBandgapMask);
    }
  }
}

TEST_P(CalibrationOptionsTest, ErasingTwiceWithKeepCalibrationStillKeepsTheValues) {
  SimBench bench(GetParam());
  ASSERT_TRUE(bench.Ready());
  const Calibration calibration = CalibrationOf(EntryOf(GetParam()));
  const std::uint32_t factoryOscCal = bench.Chip().Peek(Area::Program, calibration.oscCalAddress);
  ASSERT_TRUE(bench.Device().Erase());
  ASSERT_TRUE(bench.Device().Erase());
  EXPECT_EQ(bench.Chip().Peek(Area::Program, calibration.oscCalAddress), factoryOscCal);
}

TEST_P(CalibrationOptionsTest, SkipCalibrationCompareLeavesOutTheOscCalWordOnly) {
  SimBench bench(GetParam());
  ASSERT_TRUE(bench.Ready());
  const MemoryLayout& layout = bench.Layout();
  const Calibration calibration = CalibrationOf(EntryOf(GetParam()));
  const std::uint32_t factoryOscCal = bench.Chip().Peek(Area::Program, calibration.oscCalAddress);
  MemoryImage image(&layout);
  image.SetProgramAt(calibration.oscCalAddress, factoryOscCal ^ 0x0001);

  CompareResult compare;
  bench.options.skipCalibrationCompare = 1;
  ASSERT_TRUE(bench.Device().CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1);

  bench.options.skipCalibrationCompare = 0;
  ASSERT_TRUE(bench.Device().CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, calibration.oscCalAddress);
  EXPECT_EQ(compare.actual, factoryOscCal);

  // Any other word still counts.
  bench.options.skipCalibrationCompare = 1;
  image.SetProgramAt(calibration.oscCalAddress - 1, 0);
  ASSERT_TRUE(bench.Device().CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, calibration.oscCalAddress - 1);
}

TEST_P(CalibrationOptionsTest, AProtectedChipIsNotErasedWhenItsOscCalCannotBeKept) {
  SimBench bench(GetParam());
  ASSERT_TRUE(bench.Ready());
  const MemoryLayout& layout = bench.Layout();
  const Calibration calibration = CalibrationOf(EntryOf(GetParam()));
  const std::uint32_t factoryOscCal = bench.Chip().Peek(Area::Program, calibration.oscCalAddress);
  const std::uint32_t configWord = layout.programWordBits == 12 ? 0 : 7;
  bench.Chip().Poke(Area::Config, configWord, bench.Chip().Peek(Area::Config, configWord) & ~0x0088u);
  ASSERT_TRUE(bench.Chip().CodeProtected());
  bench.Chip().Poke(Area::Program, 0, 0x0123);

  if (calibration.bandgap) {
    // The protected OSCCAL word reads as zeros: nothing is erased, the failure is reported.
    EXPECT_FALSE(bench.Device().Erase());
    EXPECT_TRUE(bench.Chip().CodeProtected());
    EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x0123u);
    EXPECT_EQ(bench.Chip().Peek(Area::Program, calibration.oscCalAddress), factoryOscCal);
    bench.options.keepCalibration = 0;
  }
  // The 12-bit chips keep their value from the backup copy, which protection leaves readable.
  ASSERT_TRUE(bench.Device().Erase());
  EXPECT_FALSE(bench.Chip().CodeProtected());
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), WordMask(layout));
  if (!calibration.bandgap) {
    EXPECT_EQ(bench.Chip().Peek(Area::Program, calibration.oscCalAddress), factoryOscCal);
  }
}

std::vector<std::string> CalibratedDevices() {
  std::vector<std::string> names;
  for (const DeviceEntry& entry : kDeviceCatalogue)
    if (entry.family == Family::Pic16 && CalibrationOf(entry).oscCal) names.emplace_back(entry.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(CalibratedDevices, CalibrationOptionsTest, testing::ValuesIn(CalibratedDevices()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vorel
