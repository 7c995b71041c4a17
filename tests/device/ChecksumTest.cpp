#include "device/Checksum.h"

#include <gtest/gtest.h>

#include <functional>

#include "device/DeviceCatalogue.h"

namespace vorel {
namespace {

MemoryLayout LayoutOf(const char* name) { return CatalogueLayout(*FindDeviceEntry(FindDevice(name))); }

// Seven configuration registers whose low bytes add up to 0x406.
void ConfigSumming0406(MemoryImage& image) {
  for (std::size_t c = 0; c < 7; ++c) image.SetConfigAt(c, 0x0000);
  image.SetConfigAt(0, 0xFFFF);
  image.SetConfigAt(1, 0xFFFF);
  image.SetConfigAt(2, 0x000A);
}

// Blank and changed images against the sums worked out by hand; the dsPIC30F and PIC18F rows
// also reproduce the chips' documents' step from a blank chip to one with 0xAA...
// (0xAAAAAA on the dsPIC30F) at the first and last program location: 0xD406 to 0xD208 for a
// dsPIC30F2010 whose configuration block sums to 0x0406, and minus 0xAA on a PIC18F.
TEST(ChecksumTest, SumsProgramAndConfigurationInTheChipsUnits) {
  struct Case {
    const char* device;
    std::function<void(MemoryImage&)> change;
    std::uint16_t checksum;
  };
  const Case cases[] = {
      // 1024 x 3FFF + configuration word 3FFF.
      {"PIC16F84A", [](MemoryImage&) {}, 0x3BFF},
      {"PIC16F84A", [](MemoryImage& i) { i.SetConfigAt(7, 0x3FF1); }, 0x3BF1},
      {"PIC16F84A",
       [](MemoryImage& i) {
         i.SetProgramAt(0, 0x1234);
         i.SetConfigAt(0, 0x0001);  // user ID, device ID and the word after it do not count
         i.SetConfigAt(6, 0x0560);
       },
       static_cast<std::uint16_t>(0x3BFF + 0x1234 - 0x3FFF)},
      // A word wider than the chip's counts with its 14 bits.
      {"PIC16F84A", [](MemoryImage& i) { i.SetProgramAt(1, 0xFFFF); }, 0x3BFF},
      // 8192 x 3FFF (0x7FFE000) + both configuration words.
      {"PIC16F887", [](MemoryImage&) {}, 0x5FFE},
      {"PIC16F887", [](MemoryImage& i) { i.SetConfigAt(8, 0x3EFF); }, 0x5EFE},
      // 12-bit: 512 x FFF (0x1FFE00) + the configuration word at 0xFFF.
      {"PIC12F508", [](MemoryImage&) {}, 0x0DFF},
      {"PIC12F508", [](MemoryImage& i) { i.SetConfigAt(0, 0x0FEA); }, 0x0DEA},
      // PIC18F452: 32768 bytes of FF + 14 configuration bytes.
      {"PIC18F452", [](MemoryImage& i) { for (std::size_t c = 0; c < 14; ++c) i.SetConfigAt(c, 0); }, 0x8000},
      {"PIC18F452",
       [](MemoryImage& i) {
         for (std::size_t c = 0; c < 14; ++c) i.SetConfigAt(c, 0);
         i.SetProgramAt(0, 0xFFAA);
         i.SetProgramAt(16383, 0xAAFF);
       },
       0x8000 - 0xAA},
      {"PIC18F452", [](MemoryImage&) {}, static_cast<std::uint16_t>(0x8000 + 14 * 0xFF)},
      // dsPIC30F2010: 4096 x 3 bytes of FF + the configuration registers' low bytes.
      {"dsPIC30F2010", [](MemoryImage& i) { ConfigSumming0406(i); }, 0xD406},
      {"dsPIC30F2010",
       [](MemoryImage& i) {
         ConfigSumming0406(i);
         i.SetProgramAt(0, 0xAAAAAA);
         i.SetProgramAt(4095, 0xAAAAAA);
       },
       0xD208},
      {"dsPIC30F2010", [](MemoryImage& i) { i.SetConfigAt(0, 0x0406); }, 0xD000 + 6 * 0x1FE + 0x04 + 0x06},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = LayoutOf(c.device);
    MemoryImage image(&layout);
    c.change(image);
    EXPECT_EQ(ProgramChecksum(image), c.checksum) << std::hex << ProgramChecksum(image);
  }
}

TEST(ChecksumTest, TextIsFourUpperCaseDigits) {
  EXPECT_EQ(ChecksumText(0x0BAD), "チェックサム : 0BADH");
}

}  // namespace
}  // namespace vorel
