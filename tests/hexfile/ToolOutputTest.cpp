// Files written by real tools load into exactly the words those tools wrote.

#include <gtest/gtest.h>

#include "ExternalTools.h"
#include "HexTestSupport.h"
#include "hexfile/HexImageReader.h"

namespace vorel::test {
namespace {

constexpr const char* pic16F84ASource = R"(
        list    p=16f84a
        __config 0x3FF1
        __idlocs 0xABCD
        org     0
i = 0
        while i < 0xC0
        retlw   i
i += 1
        endw
        while i < 0x180
        addlw   i & 0xFF
i += 1
        endw
        end
)";

std::uint32_t Pic16F84AWord(std::size_t i) {
  if (i < 0xC0) return 0x3400 | static_cast<std::uint32_t>(i);
  if (i < 0x180) return 0x3E00 | static_cast<std::uint32_t>(i & 0xFF);
  return 0x3FFF;
}

class ToolOutputTest : public testing::Test {
 protected:
  // Assembles into <name>.hex; fails the test if gpasm is missing or rejects the source.
  std::string Assemble(const std::string& name, const std::string& source,
                       std::vector<std::string> options = {}) {
    WriteText(FileIn(folder, name + ".asm"), source);
    options.insert(options.end(), {"-q", "-o", name + ".hex", name + ".asm"});
    EXPECT_TRUE(RunTool(folder, "gpasm", options));
    return FileIn(folder, name + ".hex");
  }

  // Loads a program file; answers every prompt with No.
  bool Load(const std::string& path, MemoryImage& image) {
    sink.defaultAnswer = MessageResult::No;
    CHexImageReader reader(sink);
    return reader.Open(path) && reader.ReadIntoImage(image, *image.Layout());
  }

  void ExpectPic16F84AImage(const MemoryImage& image) {
    for (std::size_t i = 0; i < 1024; ++i) ASSERT_EQ(image.ProgramAt(i), Pic16F84AWord(i)) << "word " << i;
    const std::uint32_t config[8] = {0x000A, 0x000B, 0x000C, 0x000D, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FF1};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(image.ConfigAt(i), config[i]) << "config " << i;
  }

  TempFolder folder;
  RecordingMessageSink sink;
};

TEST_F(ToolOutputTest, Pic16F84AProgramIdsAndConfigurationWord) {
  const MemoryLayout layout = Pic16F84ALayout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(Assemble("p16", pic16F84ASource), image));
  EXPECT_TRUE(sink.shown.empty());
  ExpectPic16F84AImage(image);
}

TEST_F(ToolOutputTest, Pic12F629WithCrLfLineEnds) {
  const std::string path = Assemble("p12", R"(
        list    p=12f629
        errorlevel -220
        __config 0x31C4
        org     0
        movlw   0x07
        movwf   0x19
        goto    $
        org     0x3FF
        retlw   0x80
        org     0x2000
        dw      1, 2, 3, 4
        end
)", {"-n"});
  ASSERT_NE(ReadText(path).find("\r\n"), std::string::npos) << "gpasm -n should write CR LF";
  const MemoryLayout layout = Pic12F629Layout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(path, image));
  EXPECT_TRUE(sink.shown.empty());
  for (std::size_t i = 0; i < 1024; ++i) {
    const std::uint32_t expected = i == 0 ? 0x3007 : i == 1 ? 0x0099 : i == 2 ? 0x2802 : i == 1023 ? 0x3480 : 0x3FFF;
    ASSERT_EQ(image.ProgramAt(i), expected) << "word " << i;
  }
  const std::uint32_t config[8] = {1, 2, 3, 4, 0x3FFF, 0x3FFF, 0x3FFF, 0x31C4};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(image.ConfigAt(i), config[i]) << "config " << i;
}

constexpr const char* pic18F452Source = R"(
        list    p=18f452
        errorlevel -212
        __config 0x300000, 0xFF
        __config 0x300001, 0x22
        __config 0x300002, 0x0D
        __config 0x300003, 0x0E
        __config 0x300005, 0x01
        __config 0x300006, 0x81
        __config 0x300008, 0x0F
        __config 0x300009, 0xC0
        __config 0x30000A, 0x0F
        __config 0x30000B, 0xE0
        __config 0x30000C, 0x0F
        __config 0x30000D, 0x40
        org     0
        goto    start
        org     0x20
start:  movlw   0xA5
        movwf   0x20, 0
        bra     $
        org     0x7FFE
        dw      0xBEEF
        end
)";

void ExpectPic18F452Image(const MemoryImage& image) {
  for (std::size_t i = 0; i < 16384; ++i) {
    std::uint32_t expected = 0xFFFF;
    switch (i) {
      case 0x00: expected = 0xEF10; break;  // goto 0x20
      case 0x01: expected = 0xF000; break;
      case 0x10: expected = 0x0EA5; break;  // movlw 0xA5
      case 0x11: expected = 0x6E20; break;  // movwf 0x20, 0
      case 0x12: expected = 0xD7FF; break;  // bra $
      case 0x3FFF: expected = 0xBEEF; break;
    }
    ASSERT_EQ(image.ProgramAt(i), expected) << "word " << i;
  }
  // 0x300004 and 0x300007 are not implemented; gpasm fills them with 0xFF.
  const std::uint8_t config[14] = {0xFF, 0x22, 0x0D, 0x0E, 0xFF, 0x01, 0x81,
                                   0xFF, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
  for (std::size_t i = 0; i < 14; ++i) EXPECT_EQ(image.ConfigAt(i), config[i]) << "config " << i;
}

TEST_F(ToolOutputTest, Pic18F452ProgramAndConfigurationBytes) {
  const MemoryLayout layout = Pic18F452Layout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(Assemble("p18", pic18F452Source), image));
  EXPECT_TRUE(sink.shown.empty());
  ExpectPic18F452Image(image);
}

TEST_F(ToolOutputTest, SrecCat255ByteRecordsWithSegmentAddressing) {
  Assemble("p16", pic16F84ASource);
  ASSERT_TRUE(RunTool(folder, "srec_cat",
                      {"p16.hex", "-intel", "-execution-start-address=0x12345", "-o", "seg.hex", "-intel",
                       "-output_block_size=255", "-address-length=3"}));
  const std::string text = ReadText(FileIn(folder, "seg.hex"));
  // The file must really hold what this test is about.
  ASSERT_NE(text.find(":FF0000"), std::string::npos) << text;
  ASSERT_NE(text.find(":02000002"), std::string::npos) << text;
  ASSERT_NE(text.find(":04000003"), std::string::npos) << text;
  const MemoryLayout layout = Pic16F84ALayout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(FileIn(folder, "seg.hex"), image));
  EXPECT_TRUE(sink.shown.empty());
  ExpectPic16F84AImage(image);
}

TEST_F(ToolOutputTest, SrecCat255ByteRecordsWithLinearAddressing) {
  Assemble("p18", pic18F452Source);
  ASSERT_TRUE(RunTool(folder, "srec_cat",
                      {"p18.hex", "-intel", "-o", "long.hex", "-intel", "-output_block_size=255"}));
  const std::string text = ReadText(FileIn(folder, "long.hex"));
  ASSERT_NE(text.find(":020000040030"), std::string::npos) << text;
  const MemoryLayout layout = Pic18F452Layout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(FileIn(folder, "long.hex"), image));
  EXPECT_TRUE(sink.shown.empty());
  ExpectPic18F452Image(image);
}

TEST_F(ToolOutputTest, EepromInTheProgramFileFillsTheDataAreaAsADataFileWould) {
  Assemble("ee", R"(
        list    p=16f84a
        __config 0x3FF1
        org     0
        nop
        org     0x2100
        de      1, 2, 3
        end
)");
  // The EEPROM image at word address 0x2100 (HEX 0x4200), one byte a word.
  const MemoryLayout layout = Pic16F84ALayout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(FileIn(folder, "ee.hex"), image));
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(image.ProgramAt(0), 0x0000u);
  EXPECT_EQ(image.ConfigAt(7), 0x3FF1u);

  // srec_cat moves it to address 0 and keeps the low byte of each word: a data file.
  ASSERT_TRUE(RunTool(folder, "srec_cat", {"ee.hex", "-intel", "-crop", "0x4200", "0x4400", "-offset",
                                           "-0x4200", "-split", "2", "0", "1", "-o", "data.hex", "-intel"}));
  MemoryImage data(&layout);
  RecordingMessageSink dataSink;
  CHexImageReader reader(dataSink);
  ASSERT_TRUE(reader.Open(FileIn(folder, "data.hex")));
  ASSERT_TRUE(reader.ReadDataIntoImage(data, layout));
  EXPECT_TRUE(dataSink.shown.empty());
  for (std::size_t i = 0; i < layout.dataSize; ++i) {
    EXPECT_EQ(data.DataAt(i), i < 3 ? i + 1 : 0xFFu) << "data " << i;
    EXPECT_EQ(image.DataAt(i), data.DataAt(i)) << "data " << i;
  }
}

TEST_F(ToolOutputTest, Pic18IdLocationsAndEepromAsGpasmPlacesThem) {
  const std::string path = Assemble("p18id", R"(
        list    p=18f452
        include <p18f452.inc>
        __idlocs _IDLOC0, 1
        __idlocs _IDLOC7, 0xE
        org     0
        nop
        org     0xF00000
        de      0x11, 0x22, 0x33
        end
)");
  const MemoryLayout layout = Pic18F452Layout();
  MemoryImage image(&layout);
  ASSERT_TRUE(Load(path, image));
  EXPECT_TRUE(sink.shown.empty());
  const std::uint32_t ids[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0E};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(image.ConfigAt(14 + i), ids[i]) << "ID " << i;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(image.DataAt(i), i < 3 ? 0x11 * (i + 1) : 0xFFu) << "data " << i;
}

}  // namespace
}  // namespace vorel::test
