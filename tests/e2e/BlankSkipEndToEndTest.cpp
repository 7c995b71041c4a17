// Writing with blank regions left out and writing every region leave the chip byte for
// byte the same, on every device class: from a factory-fresh chip, over a programmed chip,
// over one that holds the new program plus more where it is blank, and over a programmed
// chip erased in the same command. The outcome is the same too.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/SimBench.h"
#include "e2e/StartingChips.h"
#include "sim/ChipState.h"
#include "support/ClassDevices.h"

namespace vorel {
namespace {

using test::SimBench;
using test::Start;

struct Outcome {
  bool program;
  bool data;
  nlohmann::json chip;
};

Outcome WriteOnce(const std::string& name, Start start, std::uint8_t skipBlank) {
  SimBench bench(name);
  CTargetDevice& device = bench.Device();
  const MemoryLayout& layout = bench.Layout();
  device.Prepare();
  const MemoryImage image = test::SparseImage(layout);
  if (test::HoldsBefore(start)) {
    const MemoryImage before = test::BeforeImage(start, layout, image);
    bench.options.skipBlank = 0;
    EXPECT_TRUE(device.WriteProgram(before.Program()));
    if (layout.dataSize) {
      EXPECT_TRUE(device.WriteData(before.Data()));
    }
  }
  bench.options.skipBlank = skipBlank;
  if (start == Start::ProgrammedThenErased) {
    EXPECT_TRUE(device.Erase());
    device.SetErasedFirst(true);
  }
  Outcome outcome{device.WriteProgram(image.Program()), layout.dataSize == 0 || device.WriteData(image.Data()), {}};
  zentrix::SaveState(bench.Chip(), outcome.chip);
  return outcome;
}

class BlankSkipTest : public testing::TestWithParam<std::string> {};

TEST_P(BlankSkipTest, LeavesTheChipAsTheFullWriteDoes) {
  const std::string name = GetParam();
  ASSERT_TRUE(SimBench(name).Ready());
  for (Start start : test::kStarts) {
    SCOPED_TRACE(test::StartName(start));
    const Outcome skipped = WriteOnce(name, start, 1);
    const Outcome full = WriteOnce(name, start, 0);
    EXPECT_EQ(skipped.program, full.program);
    EXPECT_EQ(skipped.data, full.data);
    EXPECT_EQ(skipped.chip, full.chip);
    if (start == Start::Fresh || start == Start::ProgrammedThenErased) {
      // Where nothing was in the way, the write worked.
      EXPECT_TRUE(full.program);
      EXPECT_TRUE(full.data);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryClassAndClassicChip, BlankSkipTest,
                         testing::ValuesIn(test::ClassDevicesAndClassicChips()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vorel
