#include "device/MemoryImage.h"

#include <gtest/gtest.h>

namespace vorel {
namespace {

MemoryLayout Layout(std::int32_t programBits, std::uint32_t programWords, std::int32_t configBits,
                    std::uint32_t configWords, std::uint32_t dataSize) {
  MemoryLayout layout;
  layout.programWordBits = programBits;
  layout.programWords = programWords;
  layout.configWordBits = configBits;
  layout.configWords = configWords;
  layout.dataSize = dataSize;
  return layout;
}

TEST(MemoryImageTest, NewImageIsBlankWithTheWidthOfEachArea) {
  struct Case {
    std::int32_t programBits, configBits;
    std::size_t programWidth, configWidth;
    std::uint32_t programBlank, configBlank;
  };
  const Case cases[] = {
      {12, 12, 2, 2, 0x0FFF, 0x0FFF},
      {14, 14, 2, 2, 0x3FFF, 0x3FFF},
      {16, 8, 2, 1, 0xFFFF, 0xFF},
      {24, 16, 4, 2, 0x00FFFFFF, 0xFFFF},
  };
  for (const Case& c : cases) {
    const MemoryLayout layout = Layout(c.programBits, 3, c.configBits, 2, 4);
    const MemoryImage image(&layout);
    ASSERT_EQ(image.ProgramBytes(), 3 * c.programWidth);
    ASSERT_EQ(image.ConfigBytes(), 2 * c.configWidth);
    ASSERT_EQ(image.DataBytes(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(image.ProgramAt(i), c.programBlank) << c.programBits;
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(image.ConfigAt(i), c.configBlank) << c.configBits;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(image.DataAt(i), 0xFFu);
  }
}

TEST(MemoryImageTest, ElementsAreLittleEndian) {
  const MemoryLayout layout = Layout(24, 2, 14, 1, 0);
  MemoryImage image(&layout);
  image.SetProgramAt(1, 0x123456);
  image.SetConfigAt(0, 0x2ABC);
  const std::uint8_t program[] = {0xFF, 0xFF, 0xFF, 0x00, 0x56, 0x34, 0x12, 0x00};
  for (std::size_t i = 0; i < sizeof program; ++i) EXPECT_EQ(image.Program()[i], program[i]) << i;
  EXPECT_EQ(image.Config()[0], 0xBC);
  EXPECT_EQ(image.Config()[1], 0x2A);
}

// Mended: a store past an area wrote into the heap (a chip without data EEPROM, say).
TEST(MemoryImageTest, AccessPastAnAreaWritesNothing) {
  const MemoryLayout layout = Layout(14, 4, 14, 8, 0);
  MemoryImage image(&layout);
  EXPECT_FALSE(image.SetDataAt(0, 0x55));
  EXPECT_FALSE(image.SetProgramAt(4, 0x1234));
  EXPECT_FALSE(image.SetConfigAt(8, 0x1234));
  EXPECT_TRUE(image.SetProgramAt(3, 0x1234));
  EXPECT_EQ(image.ProgramAt(3), 0x1234u);
  EXPECT_EQ(image.ProgramAt(4), 0u);
  EXPECT_EQ(image.DataAt(0), 0u);
  EXPECT_EQ(image.ProgramBytes(), 8u);
}

TEST(MemoryImageTest, CopiesTouchOnlyTheirArea) {
  const MemoryLayout layout = Layout(14, 4, 14, 8, 64);
  MemoryImage source(&layout);
  source.SetProgramAt(0, 0x1111);
  source.SetConfigAt(7, 0x2222);
  source.SetDataAt(63, 0x33);

  MemoryImage target(&layout);
  target.CopyConfigFrom(source);
  EXPECT_EQ(target.ConfigAt(7), 0x2222u);
  EXPECT_EQ(target.ProgramAt(0), 0x3FFFu);
  EXPECT_EQ(target.DataAt(63), 0xFFu);

  target.CopyFrom(source);
  EXPECT_EQ(target.ProgramAt(0), 0x1111u);
  EXPECT_EQ(target.DataAt(63), 0x33u);
}

TEST(MemoryImageTest, DeviceWithoutDataEepromHasAnEmptyDataArea) {
  const MemoryLayout layout = Layout(12, 512, 12, 1, 0);
  MemoryImage a(&layout), b(&layout);
  EXPECT_EQ(a.DataBytes(), 0u);
  a.CopyDataFrom(b);
  a.CopyFrom(b);
  EXPECT_EQ(a.ProgramAt(511), 0x0FFFu);
}

}  // namespace
}  // namespace vorel
