#include "hexfile/HexFileWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "ExternalTools.h"
#include "HexTestSupport.h"
#include "hexfile/HexImageReader.h"

namespace vorel::test {
namespace {

std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) { return {p, p + n}; }

// Random raw bytes, with runs of blank elements so that records get left out and cut.
void Scramble(MemoryImage& image, unsigned seed) {
  std::mt19937 random(seed);
  const MemoryLayout& layout = *image.Layout();
  auto fill = [&](std::size_t count, std::int32_t bits, auto set) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool blankRun = (i / 37) % 3 == 1;
      set(i, blankRun ? BlankValue(bits) : static_cast<std::uint32_t>(random()));
    }
  };
  const std::size_t programWidth = ElementSize(layout.programWordBits);
  const std::size_t configWidth = ElementSize(layout.configWordBits);
  fill(layout.programWords, layout.programWordBits,
       [&](std::size_t i, std::uint32_t v) { StoreElement(image.Program(), programWidth, i, v); });
  fill(layout.configWords, layout.configWordBits,
       [&](std::size_t i, std::uint32_t v) { StoreElement(image.Config(), configWidth, i, v); });
  fill(layout.dataSize, layout.dataWordBits,
       [&](std::size_t i, std::uint32_t v) { image.Data()[i] = static_cast<std::uint8_t>(v); });
}

// Reads a program file into a fresh image; every prompt is a failure.
bool ReadBack(const std::string& text, MemoryImage& image, RecordingMessageSink& sink) {
  std::istringstream file(text);
  CHexImageReader reader(sink);
  reader.Attach(file);
  return reader.ReadIntoImage(image, *image.Layout());
}

class WriterRoundTripTest : public testing::TestWithParam<MemoryLayout (*)()> {};

TEST_P(WriterRoundTripTest, ProgramFileAndDataFileReadBackExactly) {
  const MemoryLayout layout = GetParam()();
  MemoryImage original(&layout);
  Scramble(original, 1234);

  CHexFileWriter writer;
  std::ostringstream program;
  ASSERT_TRUE(writer.WriteImage(program, original));
  RecordingMessageSink sink;
  MemoryImage programBack(&layout);
  ASSERT_TRUE(ReadBack(program.str(), programBack, sink));
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(Bytes(programBack.Program(), programBack.ProgramBytes()), Bytes(original.Program(), original.ProgramBytes()));
  EXPECT_EQ(Bytes(programBack.Config(), programBack.ConfigBytes()), Bytes(original.Config(), original.ConfigBytes()));
  EXPECT_EQ(Bytes(programBack.Data(), programBack.DataBytes()), Bytes(MemoryImage(&layout).Data(), layout.dataSize))
      << "a program file carries no data memory";

  std::ostringstream data;
  ASSERT_TRUE(writer.WriteBuffer(data, original.Data(), layout.dataSize));
  MemoryImage dataBack(&layout);
  std::istringstream dataFile(data.str());
  CHexImageReader reader(sink);
  reader.Attach(dataFile);
  ASSERT_TRUE(reader.ReadDataIntoImage(dataBack, layout));
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(Bytes(dataBack.Data(), dataBack.DataBytes()), Bytes(original.Data(), original.DataBytes()));

  // One file with everything: the data EEPROM too, where the toolchains put it.
  std::ostringstream all;
  ASSERT_TRUE(writer.WriteImage(all, original, true));
  MemoryImage allBack(&layout);
  ASSERT_TRUE(ReadBack(all.str(), allBack, sink));
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(Bytes(allBack.Program(), allBack.ProgramBytes()), Bytes(original.Program(), original.ProgramBytes()));
  EXPECT_EQ(Bytes(allBack.Config(), allBack.ConfigBytes()), Bytes(original.Config(), original.ConfigBytes()));
  EXPECT_EQ(Bytes(allBack.Data(), allBack.DataBytes()), Bytes(original.Data(), original.DataBytes()));
}

TEST(HexFileWriterTest, IdLocationsAndDataEepromWhereTheToolchainsPutThem) {
  const MemoryLayout mid = Pic16F84ALayout();
  MemoryImage midImage(&mid);
  midImage.SetDataAt(0, 0x41);
  midImage.SetDataAt(2, 0x43);
  // One zero high byte a data word; the blank word between them is written inside the record.
  EXPECT_EQ(CHexFileWriter::ImageText(midImage, true),
            ":064200004100FF00430035\n"
            ":00000001FF\n");

  const MemoryLayout pic18 = Pic18F452Layout();
  MemoryImage pic18Image(&pic18);
  pic18Image.SetConfigAt(14, 0x01);  // ID location 0x200000
  pic18Image.SetConfigAt(21, 0x0E);  // 0x200007
  pic18Image.SetDataAt(1, 0x22);
  EXPECT_EQ(CHexFileWriter::ImageText(pic18Image, true),
            ":020000040020DA\n"
            ":0800000001FFFFFFFFFFFF0EEF\n"
            ":0200000400F00A\n"
            ":0100010022DC\n"
            ":00000001FF\n");
  EXPECT_EQ(CHexFileWriter::ImageText(pic18Image), ":020000040020DA\n:0800000001FFFFFFFFFFFF0EEF\n:00000001FF\n");

  const MemoryLayout dspic = DsPic30F4013Layout();
  MemoryImage dspicImage(&dspic);
  dspicImage.SetDataAt(0, 0x34);
  dspicImage.SetDataAt(1, 0x12);
  EXPECT_EQ(CHexFileWriter::ImageText(dspicImage, true),
            ":0200000400FFFB\n"
            ":04F8000034120000BE\n"
            ":00000001FF\n");
}

INSTANTIATE_TEST_SUITE_P(OneDevicePerFamily, WriterRoundTripTest,
                         testing::Values(&Pic16F84ALayout, &Pic18F452Layout, &DsPic30F4013Layout),
                         [](const testing::TestParamInfo<MemoryLayout (*)()>& info) {
                           return info.param().name;
                         });

TEST(HexFileWriterTest, RecordsKeepTo16ByteBlocksAndSkipBlankEnds) {
  const MemoryLayout layout = Pic18F452Layout();
  MemoryImage image(&layout);
  image.SetProgramAt(0, 0x1234);
  for (std::size_t i = 14; i < 24; ++i) image.SetProgramAt(i, 0xA000 + static_cast<std::uint32_t>(i));
  image.SetConfigAt(0, 0x22);
  image.SetConfigAt(13, 0x40);
  EXPECT_EQ(CHexFileWriter::ImageText(image),
            ":020000003412B8\n"
            ":04001C000EA00FA083\n"
            ":1000200010A011A012A013A014A015A016A017A034\n"
            ":020000040030CA\n"
            ":0E00000022FFFFFFFFFFFFFFFFFFFFFFFF409C\n"
            ":00000001FF\n");
}

TEST(HexFileWriterTest, DsPicWordsInFourByteGroups) {
  const MemoryLayout layout = DsPic30F4013Layout();
  MemoryImage image(&layout);
  image.SetProgramAt(1, 0x123456);
  image.SetConfigAt(0, 0xC71F);
  image.SetConfigAt(6, 0xC003);
  EXPECT_EQ(CHexFileWriter::ImageText(image),
            ":04000400563412005C\n"
            ":0200000401F009\n"
            ":040000001FC7000016\n"
            ":0400180003C0000021\n"
            ":00000001FF\n");
}

TEST(HexFileWriterTest, BlankImageAndEmptyBufferWriteOnlyTheEndRecord) {
  const MemoryLayout layout = Pic16F84ALayout();
  const MemoryImage image(&layout);
  EXPECT_EQ(CHexFileWriter::ImageText(image), ":00000001FF\n");
  EXPECT_EQ(CHexFileWriter::BufferText(image.Data(), 0), ":00000001FF\n");
}

TEST(HexFileWriterTest, SrecCatReadsWhatTheWriterWrote) {
  TempFolder folder;
  const MemoryLayout layout = DsPic30F4013Layout();
  MemoryImage original(&layout);
  Scramble(original, 99);
  CHexFileWriter writer;
  ASSERT_TRUE(writer.WriteImage(FileIn(folder, "ours.hex"), original)) << writer.Error();
  ASSERT_TRUE(RunTool(folder, "srec_cat", {"ours.hex", "-intel", "-o", "theirs.hex", "-intel", "-obs=255"}));
  RecordingMessageSink sink;
  MemoryImage back(&layout);
  ASSERT_TRUE(ReadBack(ReadText(FileIn(folder, "theirs.hex")), back, sink));
  EXPECT_TRUE(sink.shown.empty());
  EXPECT_EQ(Bytes(back.Program(), back.ProgramBytes()), Bytes(original.Program(), original.ProgramBytes()));
  EXPECT_EQ(Bytes(back.Config(), back.ConfigBytes()), Bytes(original.Config(), original.ConfigBytes()));
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HexFileWriterTest, PathWriteReplacesTheFileAndLeavesNoTemporary) {
  TempFolder folder;
  const MemoryLayout layout = Pic16F84ALayout();
  MemoryImage image(&layout);
  image.SetProgramAt(0, 0x2805);
  WriteText(FileIn(folder, "out.hex"), "old contents that are longer than the new ones\n");
  CHexFileWriter writer;
  ASSERT_TRUE(writer.WriteImage(FileIn(folder, "out.hex"), image)) << writer.Error();
  EXPECT_EQ(ReadText(FileIn(folder, "out.hex")), CHexFileWriter::ImageText(image));
  ASSERT_TRUE(writer.WriteBuffer(FileIn(folder, "data.hex"), image.Data(), layout.dataSize)) << writer.Error();
  EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"data.hex", "out.hex"}));
}

TEST(HexFileWriterTest, UnwritablePathFailsWithReasonAndLeavesNothing) {
  TempFolder folder;
  const MemoryLayout layout = Pic16F84ALayout();
  const MemoryImage image(&layout);
  CHexFileWriter writer;

  const std::string missing = FileIn(folder, "no-such-folder/out.hex");
  EXPECT_FALSE(writer.WriteImage(missing, image));
  EXPECT_NE(writer.Error().find(missing), std::string::npos) << writer.Error();

  std::filesystem::create_directory(folder.Path() / "taken");
  EXPECT_FALSE(writer.WriteBuffer(FileIn(folder, "taken"), image.Data(), layout.dataSize));
  EXPECT_NE(writer.Error().find("taken"), std::string::npos) << writer.Error();
  EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"taken"});
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "taken"));
}

}  // namespace
}  // namespace vorel::test
