// The parts of the production features that need no programmer: SHA-256, the CSV
// line, where a serial number goes and the counter file that hands it out.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "cli/CliTestSupport.h"
#include "cli/ResultsLog.h"
#include "cli/SerialNumbers.h"
#include "cli/Sha256.h"
#include "cli/VorelCli.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Sha256, StandardTestVectors) {
  struct Case {
    std::string message;
    std::string digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
       "nopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(c.message), c.digest) << c.message.size() << " bytes";

  // In pieces that do not fall on block boundaries, and from a file.
  Sha256 pieces;
  const std::string million(1000000, 'a');
  for (std::size_t at = 0; at < million.size(); at += 777) pieces.Update(million.data() + at, std::min<std::size_t>(777, million.size() - at));
  EXPECT_EQ(pieces.Finish()[0], 0xcd);
  TempFolder folder;
  WriteText(folder.Path() / "f", "abc");
  std::string hex, error;
  ASSERT_TRUE(Sha256OfFile((folder.Path() / "f").string(), hex, error)) << error;
  EXPECT_EQ(hex, cases[1].digest);
  EXPECT_FALSE(Sha256OfFile((folder.Path() / "none").string(), hex, error));
  EXPECT_TRUE(Contains(error, "none")) << error;
}

TEST(ResultsLogLine, FieldsAreQuotedAsRfc4180SaysAndParseBack) {
  const std::pair<std::string, std::string> fields[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"", ""},
      {"コンペア結果：不一致", "コンペア結果：不一致"},
      // What a spreadsheet would run as a formula becomes text.
      {"=1+2", "'=1+2"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=A1,B1", "\"'=A1,B1\""},
      {"a=b-c", "a=b-c"},
  };
  for (const auto& [text, quoted] : fields) EXPECT_EQ(CsvField(text), quoted) << text;

  ChipRecord record{.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1714555800125)),
                    .port = "/dev/ttyUSB0",
                    .device = "PIC16F628A",
                    .siliconId = SiliconId{0x1060, 3},
                    .programSha256 = "ab",
                    .dataSha256 = "",
                    .serial = 1000,
                    .operations = "erase+write+verify",
                    .exitCode = kExitMismatch,
                    .duration = std::chrono::milliseconds(1234),
                    .firstError = "say \"x\", then\nmore"};
  const std::string line = ResultsLogLine(record);
  ASSERT_TRUE(line.ends_with("\r\n"));
  const auto records = CsvRecords(ResultsLogHeader() + line);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1], (std::vector<std::string>{"2024-05-01T09:30:00.125Z", "/dev/ttyUSB0", "PIC16F628A", "0x1060",
                                                  "3", "ab", "", "1000", "erase+write+verify", "mismatch", "3", "1234",
                                                  "say \"x\", then\nmore"}));
  EXPECT_EQ(records[0].size(), records[1].size());
}

TEST(ResultsLog, WritersAtOnceGetOneHeaderAndWholeLines) {
  TempFolder folder;
  const ResultsLog log((folder.Path() / "results.csv").string());
  constexpr int kWriters = 8;
  constexpr int kLines = 50;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kLines; ++i) {
        ChipRecord record;
        record.port = "P" + std::to_string(w);
        record.firstError = std::string(500, 'x') + ",\n" + std::to_string(i);  // longer than one small write
        std::string error;
        EXPECT_TRUE(log.Append(record, error)) << error;
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  bool complete = false;
  const auto records = CsvRecords(ReadText(log.Path()), &complete);
  EXPECT_TRUE(complete);
  ASSERT_EQ(records.size(), 1u + kWriters * kLines);
  EXPECT_EQ(records[0][0], "utc_time");
  for (std::size_t r = 1; r < records.size(); ++r) ASSERT_EQ(records[r].size(), records[0].size()) << r;

  std::string error;
  EXPECT_FALSE(ResultsLog((folder.Path() / "no/such/folder/r.csv").string()).Append({}, error));
  EXPECT_TRUE(Contains(error, "cannot write the results log")) << error;

  // A writer that holds the lock and never lets go costs a time-out, not a hang.
  const int holder = ::open(log.Path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(ResultsLog(log.Path(), std::chrono::milliseconds(20)).Append({}, error));
  EXPECT_TRUE(Contains(error, "stays locked")) << error;
  ::close(holder);
}

// The image words a serial number becomes, by family and form.
TEST(SerialPlacement, EachFormPutsTheNumberMostSignificantFirst) {
  struct Case {
    std::string device;
    SerialFormat format;
    int width;
    std::uint64_t number;
    std::vector<std::uint32_t> cells;  // from the address on
  } cases[] = {
      {"PIC16F628A", SerialFormat::Retlw, 2, 1000, {0x3403, 0x34E8}},
      {"PIC12F508", SerialFormat::Retlw, 3, 0x012345, {0x801, 0x823, 0x845}},
      {"PIC18F452", SerialFormat::Retlw, 2, 0xBEEF, {0x0CBE, 0x0CEF}},
      {"PIC16F628A", SerialFormat::Word, 2, 0xBEEF, {0x00BE, 0x00EF}},
      {"PIC18F452", SerialFormat::Word, 3, 0x012345, {0x0001, 0x2345}},
      {"dsPIC30F4013", SerialFormat::Word, 4, 0x12345678, {0x000012, 0x345678}},
      {"PIC16F628A", SerialFormat::Bytes, 4, 0xDEADBEEF, {0xDE, 0xAD, 0xBE, 0xEF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device + " " + std::to_string(c.width));
    const MemoryLayout layout = LayoutOf(c.device);
    MemoryImage image(&layout);
    const SerialArguments serial{.on = true, .address = 0x10, .format = c.format, .width = c.width};
    ASSERT_EQ(SerialCells(layout, serial), c.cells.size());
    std::string error;
    ASSERT_TRUE(CheckSerialPlacement(*FindDeviceEntry(FindDevice(c.device)), image, serial, error)) << error;
    PlaceSerial(image, serial, c.number);
    const bool data = c.format == SerialFormat::Bytes;
    for (std::uint32_t i = 0; i < c.cells.size(); ++i)
      EXPECT_EQ(data ? image.DataAt(0x10 + i) : image.ProgramAt(0x10 + i), c.cells[i]) << i;
    EXPECT_EQ(data ? image.DataAt(0x10 + c.cells.size()) : image.ProgramAt(0x10 + c.cells.size()),
              BlankValue(data ? layout.dataWordBits : layout.programWordBits))
        << "nothing after the number";
  }
}

TEST(SerialPlacement, APlaceTheNumberCannotTakeIsAUsageError) {
  TempFolder folder;
  const MemoryLayout layout = LayoutOf("PIC16F628A");
  MemoryImage image(&layout);
  image.SetProgramAt(0x101, 0x3412);
  image.SetDataAt(0, 0x55);  // a data file must hold data
  const std::string program = WriteProgramHex(folder.Path() / "p.hex", image);
  const std::string data = WriteDataHex(folder.Path() / "d.hex", image);
  const std::string counter = (folder.Path() / "serial.txt").string();
  struct Case {
    std::string device;
    std::vector<std::string> serial;
    std::string says;
  } cases[] = {
      {"PIC16F628A", {"--serial-at", "0x7FF"}, "outside PIC16F628A's program memory (0000H-07FFH)"},
      {"PIC16F628A", {"--serial-at", "0x100"}, "would overwrite program memory 0101H, which the program file sets to 3412H"},
      {"PIC16F628A", {"--serial-at", "0", "--serial-format", "bytes"}, "it needs --data DATA.hex"},
      {"PIC16F628A", {"--serial-at", "0x7E", "--serial-format", "bytes", "--data", data}, "outside PIC16F628A's data memory"},
      {"PIC12F629", {"--serial-at", "0x3FC"}, "covers the calibration word at 03FFH"},
      {"dsPIC30F4013", {"--serial-at", "0x100"}, "use --serial-format word"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    auto chip = Simulator(c.device);
    std::vector<std::string> args = {"--sim", "--device", c.device, "write", program, "--serial", "5", "--serial-file",
                                     counter};
    args.insert(args.end(), c.serial.begin(), c.serial.end());
    const CliOutcome outcome = RunVorelCli(args, {.simulator = chip.get()});
    EXPECT_EQ(outcome.code, kExitUsage);
    EXPECT_TRUE(Contains(outcome.err, c.says)) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(counter)) << "no number taken";
    EXPECT_EQ(chip->Target().Peek(zentrix::Area::Program, 0x101), BlankValue(LayoutOf(c.device).programWordBits));
  }
}

TEST(SerialSource, TheCounterFileHoldsTheNextNumber) {
  TempFolder folder;
  const std::string path = (folder.Path() / "serial.txt").string();
  SerialArguments serial{.on = true, .start = 255, .width = 1, .file = path};
  CSerialSource source(serial);
  std::uint64_t number = 0;
  int code = 0;
  std::string error;
  ASSERT_TRUE(source.Take(number, code, error)) << error;  // made with START
  EXPECT_EQ(number, 255u);
  EXPECT_EQ(ReadText(path), "256\n");
  // 256 does not fit one byte: a usage error, and the file keeps its number.
  EXPECT_FALSE(source.Take(number, code, error));
  EXPECT_EQ(code, kExitUsage);
  EXPECT_TRUE(Contains(error, "256")) << error;
  EXPECT_EQ(ReadText(path), "256\n");

  // An existing file wins over START; a file that is not a number is a file error.
  WriteText(path, "1004\n");
  serial.width = 2;
  CSerialSource fromFile(serial);
  ASSERT_TRUE(fromFile.Take(number, code, error)) << error;
  EXPECT_EQ(number, 1004u);
  EXPECT_EQ(ReadText(path), "1005\n");
  WriteText(path, "12ab\n");
  EXPECT_FALSE(fromFile.Take(number, code, error));
  EXPECT_EQ(code, kExitFileError);
  EXPECT_EQ(ReadText(path), "12ab\n");

  // A number given back is the next one taken; the counter holds it on a line of its own.
  WriteText(path, "1004\n");
  CSerialSource withReturns(serial);
  ASSERT_TRUE(withReturns.Take(number, code, error)) << error;
  ASSERT_TRUE(withReturns.GiveBack(number, error)) << error;
  EXPECT_EQ(ReadText(path), "1005\n1004\n");
  ASSERT_TRUE(withReturns.Take(number, code, error)) << error;
  EXPECT_EQ(number, 1004u);
  EXPECT_EQ(ReadText(path), "1005\n");

  // Without a file the numbers are this run's alone.
  CSerialSource memory(SerialArguments{.on = true, .start = 7, .width = 4});
  ASSERT_TRUE(memory.Take(number, code, error));
  ASSERT_TRUE(memory.Take(number, code, error));
  EXPECT_EQ(number, 8u);
  ASSERT_TRUE(memory.GiveBack(7, error));
  ASSERT_TRUE(memory.Take(number, code, error));
  EXPECT_EQ(number, 7u);
  ASSERT_TRUE(memory.Take(number, code, error));
  EXPECT_EQ(number, 9u);
}

TEST(SerialSource, ACounterLockedTooLongIsAFileErrorNotAHang) {
  TempFolder folder;
  const std::string path = (folder.Path() / "serial.txt").string();
  WriteText(path, "10\n");
  const int holder = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  CSerialSource source(SerialArguments{.on = true, .width = 4, .file = path}, std::chrono::milliseconds(20));
  std::uint64_t number = 0;
  int code = 0;
  std::string error;
  EXPECT_FALSE(source.Take(number, code, error));
  EXPECT_EQ(code, kExitFileError);
  EXPECT_TRUE(Contains(error, "stays locked")) << error;
  ::close(holder);
  EXPECT_TRUE(source.Take(number, code, error)) << error;
  EXPECT_EQ(number, 10u);
}

}  // namespace
}  // namespace vorel::test
