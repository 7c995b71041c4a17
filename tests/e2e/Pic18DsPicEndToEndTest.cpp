// The PIC18F and dsPIC30F algorithms against the simulated chips: erase, write,
// compare and read round-trip an image under the configuration masks; planted
// differences are reported where the lists show them; faults end cleanly.

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/Operations.h"
#include "e2e/SimBench.h"
#include "sim/DspicChipTable.h"
#include "sim/Pic18ChipTable.h"

namespace vorel {
namespace {

using test::SimBench;
using zentrix::Area;

std::vector<std::string> Pic18AndDsPicDevices() {
  std::vector<std::string> names;
  for (const DeviceEntry& entry : kDeviceCatalogue)
    if (entry.family != Family::Pic16) names.emplace_back(entry.name);
  return names;
}

// The bits each chip implements: what survives a write and what a compare looks at.
std::uint32_t ConfigBits(const MemoryLayout& layout, std::uint32_t i) {
  if (layout.family == Family::Pic18) return zentrix::FindPic18ChipRow(layout.name)->configBits[i];
  return zentrix::FindDspicChipRow(layout.name)->configBits[i];
}

// A SimBench whose host pauses cost nothing.
struct Bench {
  explicit Bench(const std::string& name, const zentrix::Faults& faults = {}) : sim(name, faults) {
    if (sim.Ready()) sim.Device().SetSleeper(&sleeper);
  }
  test::InstantSleeper sleeper;
  SimBench sim;
};

// Blank stretches of a chunk or a row now and then, 0xFFFF words inside written ones,
// garbage in configuration bits that no chip implements, no code protection.
MemoryImage VariedImage(const MemoryLayout& layout) {
  MemoryImage image(&layout);
  const std::uint32_t blank = BlankValue(layout.programWordBits);
  const std::uint32_t stretch = layout.family == Family::Pic18 ? 16 : 32;
  for (std::uint32_t i = 0; i < layout.programWords; ++i) {
    const bool blankStretch = (i / stretch) % 5 == 2;
    image.SetProgramAt(i, blankStretch || i % 11 == 3 ? blank : (i * 0x1D3C5u + (i >> 4) * 0x2Bu) & blank);
  }
  if (layout.family == Family::Pic18) {
    for (std::uint32_t i = 0; i < 8; ++i) image.SetConfigAt(i, (0xA5 ^ (i * 0x3B)) & 0xFF);
    image.SetConfigAt(5, image.ConfigAt(5) | 0x80);  // MCLR on: a Vdd-first entry reaches every chip
    for (std::uint32_t i = 8; i < 14; ++i) image.SetConfigAt(i, 0xFF);  // no code, write or read protection
  } else {
    const std::uint16_t config[] = {0xFF0E, 0xFFB5, 0xFF92, 0xFFFF, 0xFFFF, 0xFFFF, 0x7FFE};
    for (std::uint32_t i = 0; i < 7; ++i) image.SetConfigAt(i, config[i]);
  }
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) image.SetDataAt(i, (i * 37 + 11) & 0xFF);
  return image;
}

// The configuration value a chip holds once `source` has been written: the implemented bits,
// and on a PIC18F the others at their erased value. The varied image already has every bit set
// that the host forces to one.
std::uint32_t Written(const MemoryLayout& layout, std::uint32_t i, std::uint32_t source) {
  const std::uint32_t bits = ConfigBits(layout, i);
  if (layout.family != Family::Pic18) return source & bits;
  return (source & bits) | (ErasedConfig(*FindDeviceEntry(FindDevice(layout.name)), i) & ~bits);
}

class Pic18DsPicEndToEndTest : public testing::TestWithParam<std::string> {};

TEST_P(Pic18DsPicEndToEndTest, EraseWriteCompareReadRoundTripUnderTheMasks) {
  const std::string name = GetParam();
  Bench bench(name);
  ASSERT_TRUE(bench.sim.Ready());
  CTargetDevice& device = bench.sim.Device();
  zentrix::Chip& chip = bench.sim.Chip();
  ASSERT_TRUE(device.Prepare());
  const MemoryLayout& layout = bench.sim.Layout();
  const std::uint32_t blank = BlankValue(layout.programWordBits);
  const MemoryImage image = VariedImage(layout);

  for (std::uint32_t i = 0; i < layout.programWords; i += 97) chip.Poke(Area::Program, i, 0);
  for (std::uint32_t i = 0; i < layout.dataSize; i += 7) chip.Poke(Area::Data, i, 0);
  ASSERT_TRUE(device.Erase());
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    ASSERT_EQ(chip.Peek(Area::Program, i), blank) << "program word " << i << " not erased";
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) ASSERT_EQ(chip.Peek(Area::Data, i), 0xFFu) << "data " << i;
  if (layout.family == Family::DsPic30) {
    const std::uint32_t erased[] = {0xC100, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
    for (std::uint32_t i = 0; i < 7; ++i) EXPECT_EQ(chip.Peek(Area::Config, i), erased[i]) << "register " << i;
  }

  bench.sim.progress.Clear();
  ASSERT_TRUE(device.WriteProgram(image.Program()));
  ASSERT_FALSE(bench.sim.progress.Positions().empty());
  EXPECT_EQ(bench.sim.progress.Positions().back(), 99);  // the last chunk, row or offset was reached
  ASSERT_TRUE(device.WriteData(image.Data()));
  ASSERT_TRUE(device.WriteConfig(image.Config()));
  EXPECT_FALSE(chip.CodeProtected());
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    ASSERT_EQ(chip.Peek(Area::Program, i), image.ProgramAt(i)) << "program word " << i;
  for (std::uint32_t i = 0; i < layout.configWords; ++i)
    EXPECT_EQ(chip.Peek(Area::Config, i), Written(layout, i, image.ConfigAt(i))) << "config element " << i;

  CompareResult compare;
  ASSERT_TRUE(device.CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1) << "at " << compare.address << ": " << compare.expected << " vs " << compare.actual;
  compare = {};
  ASSERT_TRUE(device.CompareConfig(image.Config(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1) << "at " << compare.address << ": " << compare.expected << " vs " << compare.actual;
  compare = {};
  ASSERT_TRUE(device.CompareData(image.Data(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 1) << "at " << compare.address;

  MemoryImage read(&layout);
  ASSERT_TRUE(device.ReadProgram(read.Program()));
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    ASSERT_EQ(read.ProgramAt(i), image.ProgramAt(i)) << "program word " << i;
  ASSERT_TRUE(device.ReadConfig(read.Config()));
  for (std::uint32_t i = 0; i < layout.configWords; ++i) {
    const std::uint32_t bits = ConfigBits(layout, i);
    EXPECT_EQ(read.ConfigAt(i) & bits, image.ConfigAt(i) & bits) << "config element " << i;
  }
  ASSERT_TRUE(device.ReadData(read.Data()));
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) ASSERT_EQ(read.DataAt(i), image.DataAt(i)) << "data " << i;

  // Differences planted on the chip, reported with the address the lists show.
  const std::uint32_t plantedWord = image.ProgramAt(68) ^ 0x0101;
  chip.Poke(Area::Program, 68, plantedWord);
  compare = {};
  ASSERT_TRUE(device.CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, 68u);  // the word index
  EXPECT_EQ(compare.expected, image.ProgramAt(68));
  EXPECT_EQ(compare.actual, plantedWord);

  const std::uint32_t configIndex = layout.family == Family::Pic18 ? 1 : 2;  // bit 0 implemented on every chip
  const std::uint32_t plantedConfig = chip.Peek(Area::Config, configIndex) ^ 0x0001;
  chip.Poke(Area::Config, configIndex, plantedConfig);
  compare = {};
  ASSERT_TRUE(device.CompareConfig(image.Config(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  if (layout.family == Family::Pic18) {
    EXPECT_EQ(compare.address, 0x300000 + configIndex);
    EXPECT_EQ(compare.expected, image.ConfigAt(configIndex));  // unmasked
  } else {
    EXPECT_EQ(compare.address, 0xF80000 + 2 * configIndex);
    EXPECT_EQ(compare.expected, Written(layout, configIndex, image.ConfigAt(configIndex)));
  }
  EXPECT_EQ(compare.actual, plantedConfig);

  if (layout.dataSize) {
    chip.Poke(Area::Data, 5, image.DataAt(5) ^ 0xFF);
    compare = {};
    ASSERT_TRUE(device.CompareData(image.Data(), &compare));
    EXPECT_EQ(compare.done, 1);
    EXPECT_EQ(compare.match, 0);
    EXPECT_EQ(compare.address, layout.dataBase + 5);
    EXPECT_EQ(compare.expected, image.DataAt(5));
    EXPECT_EQ(compare.actual, image.DataAt(5) ^ 0xFFu);
  }

  EXPECT_FALSE(bench.sim.progress.IsOpen());
  EXPECT_TRUE(bench.sim.window.IsEnabled());
  for (int position : bench.sim.progress.Positions()) EXPECT_LT(position, 100);
}

INSTANTIATE_TEST_SUITE_P(EveryPic18AndDsPicDevice, Pic18DsPicEndToEndTest, testing::ValuesIn(Pic18AndDsPicDevices()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// FGS reads back as written, 0x5 under code protection as DS70102 gives it; the motor-control
// parts have bit 2 forced. FOSC keeps the bits each group implements.
TEST(DsPicConfigurationTest, FgsAndFoscCasesOfBothGroups) {
  struct Case {
    const char* device;
    std::uint32_t index;
    std::uint16_t source;
    std::uint16_t held;  // what the chip reads back
  };
  const Case cases[] = {
      {"dsPIC30F3013", 5, 0x0002, 0x0002}, {"dsPIC30F3013", 5, 0x0005, 0x0005}, {"dsPIC30F4012", 5, 0x0000, 0x0004},
      {"dsPIC30F4011", 5, 0x0005, 0x0005},
      {"dsPIC30F3013", 0, 0xFFFF, 0xC71F}, {"dsPIC30F4012", 0, 0xFFFF, 0xC30F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " register " + std::to_string(c.index));
    Bench bench(c.device);
    ASSERT_TRUE(bench.sim.Ready());
    ASSERT_TRUE(bench.sim.Device().Erase());
    MemoryImage image(&bench.sim.Layout());
    image.SetConfigAt(c.index, c.source);
    ASSERT_TRUE(bench.sim.Device().WriteConfig(image.Config()));
    EXPECT_EQ(bench.sim.Chip().Peek(Area::Config, c.index), c.held);
    CompareResult compare;
    ASSERT_TRUE(bench.sim.Device().CompareConfig(image.Config(), &compare));
    EXPECT_EQ(compare.done, 1);
    EXPECT_EQ(compare.match, 1) << "at " << compare.address << ": " << compare.expected << " vs " << compare.actual;
  }
}

// Code protection is written with the fifth pair; the pairs after it still reach the
// chip (the PC is moved out of the protected code first), and Erase lifts it again.
TEST(Pic18ProtectionTest, AProtectingConfigurationIsWrittenWholeAndErasedAgain) {
  for (const char* name : {"PIC18F452", "PIC18F1320", "PIC18F2431", "PIC18F4550"}) {
    SCOPED_TRACE(name);
    Bench bench(name);
    ASSERT_TRUE(bench.sim.Ready());
    CTargetDevice& device = bench.sim.Device();
    const MemoryLayout& layout = bench.sim.Layout();
    MemoryImage image = VariedImage(layout);
    for (std::uint32_t i = 8; i < 14; ++i) image.SetConfigAt(i, 0x00);  // read, write and table-read protected
    ASSERT_TRUE(device.Erase());
    ASSERT_TRUE(device.WriteProgram(image.Program()));
    ASSERT_TRUE(device.WriteConfig(image.Config()));
    EXPECT_TRUE(bench.sim.Chip().CodeProtected());
    for (std::uint32_t i = 0; i < layout.configWords; ++i)
      EXPECT_EQ(bench.sim.Chip().Peek(Area::Config, i), Written(layout, i, image.ConfigAt(i))) << "config " << i;

    ASSERT_TRUE(device.Erase());
    EXPECT_FALSE(bench.sim.Chip().CodeProtected());
    for (std::uint32_t i = 0; i < layout.programWords; ++i)
      ASSERT_EQ(bench.sim.Chip().Peek(Area::Program, i), 0xFFFFu) << "program word " << i;
  }
}

// With the internal oscillator and MCLR off only a Vpp-first entry reaches the PIC18F2431;
// its erase starts that way.
TEST(Pic18ProtectionTest, Pic18F2431EraseReachesAChipWithMclrOff) {
  Bench bench("PIC18F2431");
  ASSERT_TRUE(bench.sim.Ready());
  CTargetDevice& device = bench.sim.Device();
  MemoryImage image = VariedImage(bench.sim.Layout());
  image.SetConfigAt(1, 0xF8);  // internal oscillator, RA6 and RA7 as ports
  image.SetConfigAt(5, image.ConfigAt(5) & 0x7F);
  ASSERT_TRUE(device.Erase());
  ASSERT_TRUE(device.WriteProgram(image.Program()));
  ASSERT_TRUE(device.WriteConfig(image.Config()));
  ASSERT_EQ(bench.sim.Chip().Peek(Area::Config, 5) & 0x80, 0u);

  ASSERT_TRUE(device.Erase());
  EXPECT_EQ(bench.sim.Chip().Peek(Area::Program, 0), 0xFFFFu);
  EXPECT_EQ(bench.sim.Chip().Peek(Area::Config, 5) & 0x80, 0x80u);
  // MCLR is on again: the ordinary entry works.
  ASSERT_TRUE(device.WriteProgram(image.Program()));
  CompareResult compare;
  ASSERT_TRUE(device.CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.match, 1);
}

// Each operation names itself in the progress dialog; the PIC18F erase opens none.
TEST(Pic18DsPicProgressTest, EveryOperationShowsItsOwnText) {
  struct Step {
    std::function<bool(CTargetDevice&, MemoryImage&, CompareResult&)> run;
    const char* text;  // null: no dialog
  };
  const auto erase = [](CTargetDevice& d, MemoryImage&, CompareResult&) { return d.Erase(); };
  const Step common[] = {
      {[](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.WriteProgram(i.Program()); },
       "プログラムメモリー書き込み中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.ReadProgram(i.Program()); },
       "プログラムメモリー読み出し中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult& c) { return d.CompareProgram(i.Program(), &c); },
       "プログラムメモリーコンペア中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.WriteConfig(i.Config()); },
       "コンフィグメモリー書き込み中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.ReadConfig(i.Config()); },
       "コンフィグメモリー読み出し中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult& c) { return d.CompareConfig(i.Config(), &c); },
       "コンフィグメモリー コンペア中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.WriteData(i.Data()); },
       "データメモリー書き込み中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.ReadData(i.Data()); },
       "データメモリー読み出し中..."},
      {[](CTargetDevice& d, MemoryImage& i, CompareResult& c) { return d.CompareData(i.Data(), &c); },
       "データメモリーコンペア中..."},
  };
  for (const char* name : {"PIC18F452", "PIC18F2550", "dsPIC30F4013"}) {
    SCOPED_TRACE(name);
    Bench bench(name);
    ASSERT_TRUE(bench.sim.Ready());
    MemoryImage image(&bench.sim.Layout());
    std::vector<Step> steps(std::begin(common), std::end(common));
    steps.push_back({erase, bench.sim.Layout().family == Family::Pic18 ? nullptr : "イレース中..."});
    for (const Step& step : steps) {
      bench.sim.progress.Clear();
      CompareResult compare;
      ASSERT_TRUE(step.run(bench.sim.Device(), image, compare));
      EXPECT_EQ(bench.sim.progress.Texts(), step.text ? std::vector<std::string>{step.text} : std::vector<std::string>{});
    }
  }
}

// ---- faults in the simulated programmer ----

using test::IsCompare;
using test::Operation;
using test::RunOperation;

class Pic18DsPicFaultTest : public testing::TestWithParam<std::string> {};

// The last host byte is the power-down that ends every operation (its answer is
// not needed), so the last acknowledge that counts answers the byte before it.
TEST_P(Pic18DsPicFaultTest, EveryOperationFailsCleanlyAtTheFirstTheMiddleAndTheLastExchange) {
  for (int op = 0; op <= static_cast<int>(Operation::CompareData); ++op) {
    const auto operation = static_cast<Operation>(op);
    SCOPED_TRACE("operation " + std::to_string(op));
    std::uint64_t hostBytes = 0;
    {
      Bench clean(GetParam());
      ASSERT_TRUE(clean.sim.Ready());
      MemoryImage image(&clean.sim.Layout());
      image.SetProgramAt(1, 0x1234);
      CompareResult compare;
      ASSERT_TRUE(RunOperation(clean.sim.Device(), image, operation, compare));
      hostBytes = clean.sim.HostBytes();
    }
    zentrix::Faults faults[3];
    faults[0].nakAcknowledge = 1;
    faults[1].hangUpAfterHostByte = hostBytes / 2;
    faults[2].silenceAfterHostByte = hostBytes - 1;
    for (const zentrix::Faults& fault : faults) {
      Bench bench(GetParam(), fault);
      MemoryImage image(&bench.sim.Layout());
      image.SetProgramAt(1, 0x1234);
      CompareResult compare{1, 1, 0, 0, 0};
      EXPECT_FALSE(RunOperation(bench.sim.Device(), image, operation, compare));
      EXPECT_FALSE(bench.sim.progress.IsOpen());
      EXPECT_TRUE(bench.sim.window.IsEnabled());
      if (IsCompare(operation)) {
        EXPECT_EQ(compare.done, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OneDeviceOfEachClass, Pic18DsPicFaultTest,
                         testing::Values(std::string("PIC18F452"), std::string("PIC18F2431"), std::string("PIC18F1220"),
                                         std::string("PIC18F2550"), std::string("dsPIC30F4013"),
                                         std::string("dsPIC30F4012")),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vorel
