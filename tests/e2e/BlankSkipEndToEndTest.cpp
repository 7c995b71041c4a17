// Writing with blank regions left out and writing every region leave the chip byte for
// byte the same, on every device class: from a factory-fresh chip, over a programmed chip,
// over one that holds the new program plus more where it is blank, and over a programmed
// chip erased in the same command. The outcome is the same too.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/SimBench.h"
#include "sim/ChipState.h"
#include "support/ClassDevices.h"

namespace vorel {
namespace {

using test::SimBench;

std::uint32_t Blank(const MemoryLayout& layout) { return BlankValue(layout.programWordBits); }

// A small program at the start, a word near the end, blank stretches of every length between
// (one word, a pair, a row, whole panels), 0xFFFF words, and data with blank bytes and rows.
MemoryImage SparseImage(const MemoryLayout& layout) {
  MemoryImage image(&layout);
  const std::uint32_t blank = Blank(layout);
  const auto value = [&](std::uint32_t i) {
    const std::uint32_t v = (i * 0x2F1Du + 0x135) & blank;
    return v == blank ? v ^ 1 : v;
  };
  for (std::uint32_t i = 0; i < 300 && i < layout.programWords; ++i) {
    const bool gap = i % 37 == 5 || (i % 53 >= 20 && i % 53 < 22) || (i >= 100 && i < 140);
    image.SetProgramAt(i, gap ? blank : value(i));
  }
  image.SetProgramAt(17, layout.programWordBits == 24 ? 0xFFFFFF : 0xFFFF);
  image.SetProgramAt(layout.programWords - 5, value(layout.programWords - 5));
  for (std::uint32_t i = 0; i < layout.dataSize; ++i)
    image.SetDataAt(i, i % 5 == 1 || (i >= 64 && i < 128) ? 0xFF : (i * 29 + 3) & 0xFF);
  return image;
}

// What the chip held before: nearly every word and byte programmed; with `under`, its
// programmed words and bytes, and others wherever it is blank.
MemoryImage FullImage(const MemoryLayout& layout, const MemoryImage* under = nullptr) {
  MemoryImage image(&layout);
  const std::uint32_t blank = Blank(layout);
  for (std::uint32_t i = 0; i < layout.programWords; ++i) {
    const std::uint32_t kept = under ? under->ProgramAt(i) & blank : blank;
    image.SetProgramAt(i, kept != blank ? kept : (i * 0x1D3u + 0x0A5A) & blank & ~4u);
  }
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) {
    const std::uint32_t kept = under ? under->DataAt(i) : 0xFF;
    image.SetDataAt(i, kept != 0xFF ? kept : (i * 37 + 11) & 0xFE);
  }
  return image;
}

enum class Start { Fresh, Programmed, HoldsTheProgramAndMore, ProgrammedThenErased };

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
  const MemoryImage image = SparseImage(layout);
  if (start != Start::Fresh) {
    const MemoryImage before = FullImage(layout, start == Start::HoldsTheProgramAndMore ? &image : nullptr);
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
  const char* names[] = {"fresh chip", "programmed chip", "holds the program and more", "erased first"};
  for (Start start : {Start::Fresh, Start::Programmed, Start::HoldsTheProgramAndMore, Start::ProgrammedThenErased}) {
    SCOPED_TRACE(names[static_cast<int>(start)]);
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
