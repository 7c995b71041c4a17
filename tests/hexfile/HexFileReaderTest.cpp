#include "hexfile/HexFileReader.h"

#include <gtest/gtest.h>

#include <sstream>

#include "HexTestSupport.h"
#include "hexfile/HexImageReader.h"

namespace vorel::test {
namespace {

using R = MessageResult;

enum class Target { DataFile, Pic16F84A, Pic18F452, DsPic30F4013, Wide };
enum class Area { Program, Config, Data };

struct Stored {
  Area area;
  std::size_t byte;
  std::uint8_t value;
};

struct ShownPrompt {
  HexErrorKind kind;
  int line;
  std::string text;
  std::string detail{};       // out of range: the address and what lies there
  std::uint32_t address = 0;  // HexConflictingData
};

struct ReaderCase {
  const char* name;
  Target target;
  std::string file;
  std::vector<R> answers;  // then Cancel
  bool loaded;
  std::vector<ShownPrompt> prompts;
  std::vector<Stored> stored;  // every other byte stays blank
};

// 64 K words of 16 bits: room to see where the segment and linear bases land.
MemoryLayout WideLayout() {
  MemoryLayout layout;
  layout.programWordBits = 16;
  layout.programWords = 0x10000;
  layout.configWords = 0;
  layout.dataSize = 0;
  return layout;
}

MemoryLayout LayoutOf(Target target) {
  switch (target) {
    case Target::DataFile:
    case Target::Pic16F84A:
      return Pic16F84ALayout();
    case Target::Pic18F452:
      return Pic18F452Layout();
    case Target::DsPic30F4013:
      return DsPic30F4013Layout();
    case Target::Wide:
      return WideLayout();
  }
  return {};
}

std::vector<ShownPrompt> Repeat(int times, const ShownPrompt& prompt) {
  return std::vector<ShownPrompt>(times, prompt);
}

// Sixteen bytes just past the PIC16F84A's program memory: words 0400H to 0407H.
const std::string outside16 = ":100800000102030405060708091011121314151636";
std::vector<ShownPrompt> Outside16Prompts() {
  std::vector<ShownPrompt> prompts;
  for (int i = 0; i < 16; ++i)
    prompts.push_back({HexOutOfRange, 1, outside16,
                       (i < 2 ? "0400H" : i < 4 ? "0401H" : i < 6 ? "0402H" : i < 8 ? "0403H" : i < 10 ? "0404H"
                        : i < 12 ? "0405H" : i < 14 ? "0406H" : "0407H") +
                           std::string("（プログラムメモリーは PIC16F84A では 03FFH までです）")});
  return prompts;
}
const std::string pastProgram = "0400H（プログラムメモリーは PIC16F84A では 03FFH までです）";
const std::string kDataByte40 = "0040H（データ EEPROM のバイト 40H: PIC16F84A の 64 バイトを超えています）";
const std::string longLegal = Record(0, 0, std::vector<std::uint8_t>(255, 0x5A));

const ReaderCase readerCases[] = {
    {"EndOfFileOnly", Target::Pic16F84A, ":00000001FF\n", {}, true, {}, {}},
    // An empty file holds no records at all; the loader refuses it as holding nothing.
    {"EmptyFile", Target::Pic16F84A, "", {}, true, {}, {}},
    // Changed: a file without its end record may have been cut short. Loading it is the user's
    // choice (either "continue" answer), as for every other error; Cancel refuses it.
    {"NoEndRecordAndNoLastLineEnd", Target::Pic16F84A, ":020000003412B8", {R::No}, true,
     {{HexNoEndRecord, 1, ":020000003412B8"}}, {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}}},
    {"FileCutShortIsRefused", Target::Pic16F84A, ":020000003412B8\n:0100020001FC\n", {}, false,
     {{HexNoEndRecord, 2, ":0100020001FC"}},
     {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}, {Area::Program, 2, 0x01}}},
    {"AfterYesAMissingEndRecordPassesToo", Target::Pic16F84A, "x\n:0100000001FE\n", {R::Yes}, true,
     {{HexBadCharacter, 1, "x"}}, {{Area::Program, 0, 0x01}}},
    // Changed: two records giving one address different values; the later one silently won.
    {"SecondValueForAnAddressIsAnError", Target::Pic16F84A, ":020000003412B8\n:0100010056A8\n:00000001FF\n",
     {}, false, {{HexConflictingData, 2, ":0100010056A8", "", 0x0001}},
     {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}}},
    {"ContinuedConflictTakesTheLaterValue", Target::Pic18F452,
     ":020000040030CA\n:0100000022DD\n:0100000033CC\n:00000001FF\n", {R::No}, true,
     {{HexConflictingData, 3, ":0100000033CC", "", 0x300000}}, {{Area::Config, 0, 0x33}}},
    {"SameValueTwiceIsAccepted", Target::Pic16F84A, ":020000003412B8\n:0100010012EC\n:00000001FF\n", {}, true,
     {}, {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}}},
    {"BytesOutsideTheTargetAreNotKept", Target::DataFile, ":0100400011AE\n:01004000229D\n:00000001FF\n",
     {R::No, R::No}, true,
     {{HexOutOfRange, 1, ":0100400011AE", kDataByte40}, {HexOutOfRange, 2, ":01004000229D", kDataByte40}}, {}},
    {"NothingAfterTheEndRecordIsRead", Target::Pic16F84A,
     ":0100000001FE\n:00000001FF\ngarbage\n:0100010002FC\n", {}, true, {}, {{Area::Program, 0, 0x01}}},
    {"BlankLineIsABadCharacter", Target::Pic16F84A, ":0100000001FE\n\n:00000001FF\n", {R::No}, true,
     {{HexBadCharacter, 2, ""}}, {{Area::Program, 0, 0x01}}},
    {"CrLfLineEnds", Target::Pic16F84A, ":020000003412B8\r\nxyz\r\n:00000001FF\r\n", {R::No}, true,
     {{HexBadCharacter, 2, "xyz"}}, {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}}},
    {"LowerCaseDigits", Target::Pic16F84A, ":02000000abcd86\n:00000001FF\n", {}, true, {},
     {{Area::Program, 0, 0xAB}, {Area::Program, 1, 0xCD}}},
    {"ConfigurationWindowOf14BitDevice", Target::Pic16F84A, ":02400E00F13F80\n:00000001FF\n", {}, true, {},
     {{Area::Config, 14, 0xF1}, {Area::Config, 15, 0x3F}}},
    {"EachByteOutsideIsPromptedWithItsAddress", Target::Pic16F84A, outside16 + "\n:00000001FF\n",
     std::vector<R>(16, R::No), true, Outside16Prompts(), {}},
    {"YesFirstPromptsOnce", Target::Pic16F84A, outside16 + "\n", {R::Yes}, true,
     {{HexOutOfRange, 1, outside16, pastProgram}}, {}},
    {"RecordRunningOffTheProgramEnd", Target::Pic16F84A, ":0407FE00112233444D\n:00000001FF\n", {R::No, R::No}, true,
     Repeat(2, {HexOutOfRange, 1, ":0407FE00112233444D", pastProgram}),
     {{Area::Program, 0x7FE, 0x11}, {Area::Program, 0x7FF, 0x22}}},
    {"AfterYesOnlyBadTypeStops", Target::Pic16F84A,
     outside16 + "\n:020000003412B9\nnot a record\n:00000006FA\n:0100000001FE\n", {R::Yes}, false,
     {{HexOutOfRange, 1, outside16, pastProgram}}, {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}}},
    // Data EEPROM as the 14-bit toolchains place it: word 2100H on, the byte low, the high byte dropped.
    {"MidRangeEepromRecordsFillTheDataArea", Target::Pic16F84A, ":06420000010002000300B2\n:00000001FF\n", {}, true,
     {}, {{Area::Data, 0, 0x01}, {Area::Data, 1, 0x02}, {Area::Data, 2, 0x03}}},
    {"MidRangeEepromBeyondTheChip", Target::Pic16F84A, ":02428000AA0092\n:00000001FF\n", {R::No, R::No}, true,
     Repeat(2, {HexOutOfRange, 1, ":02428000AA0092", "2140H（データ EEPROM のバイト 40H: PIC16F84A の 64 バイトを超えています）"}),
     {}},
    {"ConfigurationWordTwoIsNamed", Target::Pic16F84A, ":02401000FF3F70\n:00000001FF\n", {R::No, R::No}, true,
     Repeat(2, {HexOutOfRange, 1, ":02401000FF3F70", "2008H（コンフィグレーションワード 2: PIC16F84A にはありません）"}),
     {}},
    {"Pic18IdLocationsAndEeprom", Target::Pic18F452,
     ":020000040020DA\n:080000000102030405060708D4\n:0200000400F00A\n:02000000A5C396\n:0101000011ED\n:00000001FF\n",
     {R::No}, true,
     {{HexOutOfRange, 5, ":0101000011ED", "F00100H（データ EEPROM のバイト 100H: PIC18F452 の 256 バイトを超えています）"}},
     {{Area::Config, 14, 0x01}, {Area::Config, 15, 0x02}, {Area::Config, 16, 0x03}, {Area::Config, 17, 0x04},
      {Area::Config, 18, 0x05}, {Area::Config, 19, 0x06}, {Area::Config, 20, 0x07}, {Area::Config, 21, 0x08},
      {Area::Data, 0, 0xA5}, {Area::Data, 1, 0xC3}}},
    {"Pic18AreasOutsideAreNamed", Target::Pic18F452,
     ":020000040020DA\n:01000800AA4D\n:020000040030CA\n:01000E00AA47\n:020000040000FA\n:01800000AAD5\n:00000001FF\n",
     {R::No, R::No, R::No}, true,
     {{HexOutOfRange, 2, ":01000800AA4D", "200008H（ID ロケーションは PIC18F452 では 200007H までです）"},
      {HexOutOfRange, 4, ":01000E00AA47", "30000EH（コンフィグレーションメモリーは PIC18F452 では 30000DH までです）"},
      {HexOutOfRange, 6, ":01800000AAD5", "008000H（プログラムメモリーは PIC18F452 では 007FFFH までです）"}},
     {}},
    // dsPIC30F: EEPROM word 7FFC00H at HEX FFF800H, two bytes a word in groups of four.
    {"DsPicEepromInGroupsOfFour", Target::DsPic30F4013, ":0200000400FFFB\n:08F80000112200003344FFFF58\n:00000001FF\n",
     {}, true, {}, {{Area::Data, 0, 0x11}, {Area::Data, 1, 0x22}, {Area::Data, 2, 0x33}, {Area::Data, 3, 0x44}}},
    {"BadChecksumKeepsTheBytes", Target::Pic16F84A, ":020000003412B9\n:0100020001FC\n:00000001FF\n", {R::No}, true,
     {{HexChecksum, 1, ":020000003412B9"}},
     {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}, {Area::Program, 2, 0x01}}},
    {"CancelStops", Target::Pic16F84A, "x\n:0100000001FE\n", {R::Cancel}, false,
     {{HexBadCharacter, 1, "x"}}, {}},
    {"ClosedBoxStops", Target::Pic16F84A, "x\n:0100000001FE\n", {R::None}, false,
     {{HexBadCharacter, 1, "x"}}, {}},
    {"TypeAboveFiveFailsWithoutPrompt", Target::Pic16F84A, ":0100000001FE\n:00000006FA\n", {}, false, {},
     {{Area::Program, 0, 0x01}}},
    {"EndRecordWithDataFails", Target::Pic16F84A, ":0100000100FE\n", {}, false, {}, {}},
    {"LinearRecordOfThreeBytesFails", Target::Pic16F84A, ":03000004000000F9\n", {}, false, {}, {}},
    {"LinearBaseReachesPic18Configuration", Target::Pic18F452,
     ":020000040030CA\n:0100000022DD\n:00000001FF\n", {}, true, {}, {{Area::Config, 0, 0x22}}},
    {"SegmentBaseAddsTheAddressField", Target::Wide, ":020010021000DC\n:01000000AB54\n:00000001FF\n", {}, true, {},
     {{Area::Program, 0x10010, 0xAB}}},
    {"StartSegmentActsAsBase", Target::Wide, ":0400050310000020C4\n:01000000AB54\n:00000001FF\n", {}, true, {},
     {{Area::Program, 0x10020, 0xAB}}},
    {"LinearBaseAddsTheAddressField", Target::Wide, ":020040040001B9\n:01000000AB54\n:00000001FF\n", {}, true, {},
     {{Area::Program, 0x10040, 0xAB}}},
    {"StartLinearActsAsBase", Target::Wide, ":0400070500010030BF\n:01000000AB54\n:00000001FF\n", {}, true, {},
     {{Area::Program, 0x10030, 0xAB}}},
    {"DsPicProgramWordsTakeFourBytes", Target::DsPic30F4013, ":040000001234560060\n:00000001FF\n", {}, true, {},
     {{Area::Program, 0, 0x12}, {Area::Program, 1, 0x34}, {Area::Program, 2, 0x56}, {Area::Program, 3, 0x00}}},
    {"DsPicConfigurationDropsUpperGroupBytes", Target::DsPic30F4013,
     ":0200000401F009\n:080000001FC7AABB3F00CCDDC5\n:01001C0001E2\n:00000001FF\n", {R::No}, true,
     {{HexOutOfRange, 3, ":01001C0001E2", "F8000EH（コンフィグレーションメモリーは dsPIC30F4013 では F8000CH までです）"}},
     {{Area::Config, 0, 0x1F}, {Area::Config, 1, 0xC7}, {Area::Config, 2, 0x3F}, {Area::Config, 3, 0x00}}},
    {"DataFileStopsAtItsSize", Target::DataFile, ":02003F0011228C\n:00000001FF\n", {R::No}, true,
     {{HexOutOfRange, 1, ":02003F0011228C", "0040H（データ EEPROM のバイト 40H: PIC16F84A の 64 バイトを超えています）"}},
     {{Area::Data, 0x3F, 0x11}}},
    // Mended: a record of 255 bytes is legal and loads, with either line end.
    {"LongestLegalRecordLoads", Target::Pic18F452, longLegal + "\r\n:00000001FF\n", {}, true, {},
     [] {
       std::vector<Stored> bytes;
       for (std::size_t i = 0; i < 255; ++i) bytes.push_back({Area::Program, i, 0x5A});
       return bytes;
     }()},
    // Mended: a line longer than any record is a bad line, not a silent end of the load.
    {"OverlongLineIsABadCharacter", Target::Pic16F84A,
     ":" + std::string(600, '0') + "\n:0100000001FE\n:00000001FF\n", {R::No}, true,
     {{HexBadCharacter, 1, ":" + std::string(520, '0') + "…"}}, {{Area::Program, 0, 0x01}}},
    {"OneCharacterPastTheLongestRecord", Target::Pic18F452, longLegal + "0\r\n:00000001FF\n", {R::No}, true,
     {{HexBadCharacter, 1, longLegal + "…"}}, {}},
    // Mended: fields that are not hex digits, and lines too short for their count.
    {"NonHexDataFieldIsABadCharacter", Target::Pic16F84A, ":0200000034G2B8\n:0100020001FC\n:00000001FF\n", {R::No},
     true,
     {{HexBadCharacter, 1, ":0200000034G2B8"}}, {{Area::Program, 2, 0x01}}},
    {"NonHexHeaderIsABadCharacter", Target::Pic16F84A, ":0 000001FF\n:00000001FF\n", {R::No}, true,
     {{HexBadCharacter, 1, ":0 000001FF"}}, {}},
    {"NonHexChecksumIsABadCharacter", Target::Pic16F84A, ":020000003412BZ\n:00000001FF\n", {R::No}, true,
     {{HexBadCharacter, 1, ":020000003412BZ"}}, {}},
    {"ShortDataRecordIsAChecksumError", Target::Pic16F84A, ":040000000102\n:0100020001FC\n:00000001FF\n", {R::No}, true,
     {{HexChecksum, 1, ":040000000102"}}, {{Area::Program, 2, 0x01}}},
    {"ShortHeaderIsAChecksumError", Target::Pic16F84A, ":10\n:\n:00000001FF\n", {R::No, R::No}, true,
     {{HexChecksum, 1, ":10"}, {HexChecksum, 2, ":"}}, {}},
    // Mended: a CR alone ends a line too (old Mac tools); it used to load the first record only.
    {"CrLineEnds", Target::Pic16F84A, ":020000003412B8\r:0100020001FC\rxyz\r:00000001FF\r", {R::No}, true,
     {{HexBadCharacter, 3, "xyz"}}, {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}, {Area::Program, 2, 0x01}}},
    {"MixedLineEnds", Target::Pic16F84A, ":020000003412B8\r\n:0100020001FC\r:0100030002FA\n\r\n:00000001FF", {R::No},
     true, {{HexBadCharacter, 4, ""}},
     {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}, {Area::Program, 2, 0x01}, {Area::Program, 3, 0x02}}},
    // Mended: text after the checksum is a bad character; a second record on the line was dropped.
    {"TwoRecordsOnALine", Target::Pic16F84A, ":020000003412B8:0100020001FC\n:0100030002FA\n:00000001FF\n", {R::No},
     true,
     {{HexBadCharacter, 1, ":020000003412B8:0100020001FC"}}, {{Area::Program, 3, 0x02}}},
    {"AnythingAfterTheChecksum", Target::Pic16F84A, ":00000001FF x\n", {R::Cancel}, false,
     {{HexBadCharacter, 1, ":00000001FF x"}}, {}},
    {"BlanksAfterTheChecksumCarryNothing", Target::Pic16F84A, ":020000003412B8 \t\n:00000001FF  \n", {}, true, {},
     {{Area::Program, 0, 0x34}, {Area::Program, 1, 0x12}}},
};

class ReaderCaseTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCaseTest, LoadsAndPromptsAsExpected) {
  const ReaderCase& c = GetParam();
  const MemoryLayout layout = LayoutOf(c.target);
  MemoryImage image(&layout);
  MemoryImage expected(&layout);
  for (const Stored& s : c.stored) {
    std::uint8_t* area = s.area == Area::Program ? expected.Program()
                         : s.area == Area::Config ? expected.Config()
                                                  : expected.Data();
    area[s.byte] = s.value;
  }

  RecordingMessageSink sink;
  sink.answers.assign(c.answers.begin(), c.answers.end());
  sink.defaultAnswer = R::Cancel;
  std::istringstream file(c.file);
  bool loaded = false;
  if (c.target == Target::DataFile) {
    CHexImageReader reader(sink);
    reader.Attach(file);
    loaded = reader.ReadDataIntoImage(image, layout);
  } else {
    CHexImageReader reader(sink);
    reader.Attach(file);
    loaded = reader.ReadIntoImage(image, layout);
  }

  EXPECT_EQ(loaded, c.loaded);
  ASSERT_EQ(sink.shown.size(), c.prompts.size());
  for (std::size_t i = 0; i < c.prompts.size(); ++i) {
    const ShownPrompt& p = c.prompts[i];
    EXPECT_EQ(sink.shown[i].text, Prompt(p.kind, p.line, p.text, p.detail, p.address)) << "prompt " << i;
    EXPECT_EQ(sink.shown[i].caption, "Vorel");
    EXPECT_EQ(sink.shown[i].icon, MessageIcon::Error);
    EXPECT_EQ(sink.shown[i].buttons, MessageButtons::YesNoCancel);
  }
  const std::vector<std::uint8_t> program(image.Program(), image.Program() + image.ProgramBytes());
  const std::vector<std::uint8_t> config(image.Config(), image.Config() + image.ConfigBytes());
  const std::vector<std::uint8_t> data(image.Data(), image.Data() + image.DataBytes());
  EXPECT_EQ(program, std::vector<std::uint8_t>(expected.Program(), expected.Program() + expected.ProgramBytes()));
  EXPECT_EQ(config, std::vector<std::uint8_t>(expected.Config(), expected.Config() + expected.ConfigBytes()));
  EXPECT_EQ(data, std::vector<std::uint8_t>(expected.Data(), expected.Data() + expected.DataBytes()));
}

INSTANTIATE_TEST_SUITE_P(Edges, ReaderCaseTest, testing::ValuesIn(readerCases),
                         [](const testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

TEST(HexFileReaderTest, PromptTextIsExact) {
  const std::string expected =
      "チェックサムエラー：データが壊れています。\n\r"
      "\n\r行番号12: :00000001FE\n\r"
      "\n\r以降の読み込みエラーを全て無視して続行しますか？\n\r\n\r"
      "\xE3\x81\xAF\xE3\x81\x84\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80：エラーを全て無視して読み込み続行\n\r"
      "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88\xE3\x80\x80\xE3\x80\x80：エラーチェックしながら読み込み続行\n\r"
      "キャンセル：読み込み中止\n\r";
  EXPECT_EQ(CHexFileReader::ErrorMessage(HexChecksum, 12, ":00000001FE"), expected);
}

TEST(HexFileReaderTest, AnswersDoNotCarryOverToTheNextLoad) {
  RecordingMessageSink sink;
  sink.answers = {R::Yes, R::No};
  const MemoryLayout layout = Pic16F84ALayout();
  MemoryImage image(&layout);
  CHexImageReader reader(sink);
  std::istringstream first("x\ny\n");
  reader.Attach(first);
  EXPECT_TRUE(reader.ReadIntoImage(image, layout));
  std::istringstream second("x\n:00000001FF\n");
  reader.Attach(second);
  EXPECT_TRUE(reader.ReadIntoImage(image, layout));
  EXPECT_EQ(sink.shown.size(), 2u);
}

TEST(HexFileReaderTest, CountsTheDataRecordsThatCarryBytes) {
  const MemoryLayout layout = Pic16F84ALayout();
  const struct {
    std::string file;
    std::int64_t records;
  } cases[] = {
      {":020000040000FA\n:00000001FF\n", 0},
      {":00000000FF\n:00000001FF\n", 0},                   // a data record without bytes
      {":020000003412B8\n:0100020001FC\n:00000001FF\n", 2},
      {":0142000001BC\n:00000001FF\n", 1},               // read, if out of range
  };
  for (const auto& c : cases) {
    RecordingMessageSink sink;
    sink.defaultAnswer = R::Yes;
    MemoryImage image(&layout);
    CHexImageReader reader(sink);
    std::istringstream file(c.file);
    reader.Attach(file);
    EXPECT_TRUE(reader.ReadIntoImage(image, layout)) << c.file;
    EXPECT_EQ(reader.DataRecordsRead(), c.records) << c.file;
  }
}

TEST(HexFileReaderTest, MissingFileCannotBeOpenedAndReadsNothing) {
  RecordingMessageSink sink;
  CHexFileReader reader(sink);
  EXPECT_FALSE(reader.Open("no-such-dir/no-such-file.hex"));
  EXPECT_FALSE(reader.IsOpen());
  std::uint8_t buffer[4] = {};
  EXPECT_FALSE(reader.ReadIntoBuffer(buffer, sizeof buffer));
  EXPECT_TRUE(sink.shown.empty());
}

}  // namespace
}  // namespace vorel::test
