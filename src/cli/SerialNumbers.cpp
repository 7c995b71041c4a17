#include "cli/SerialNumbers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "cli/FileLock.h"
#include "cli/VorelCli.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// RETLW k: the instruction that returns the literal k, by core.
constexpr std::uint32_t kRetlw12Bit = 0x800;
constexpr std::uint32_t kRetlw14Bit = 0x3400;
constexpr std::uint32_t kRetlwPic18 = 0x0C00;

// The next number and the numbers given back by failed chips, one a line.
constexpr std::size_t kCounterFileLimit = 4096;

// Bytes of the number one program word holds in `word` form.
std::uint32_t BytesPerWord(const MemoryLayout& layout) {
  return static_cast<std::uint32_t>(layout.programWordBits / 8);
}

std::uint8_t ByteOf(std::uint64_t number, int width, int index) {  // index 0 = most significant
  return static_cast<std::uint8_t>(number >> (8 * (width - 1 - index)));
}

std::string Hex(std::uint32_t value) { return FormatText("%04XH", value); }

}  // namespace

bool SerialFits(std::uint64_t number, int width) { return width >= 8 || number >> (8 * width) == 0; }

std::uint32_t SerialCells(const MemoryLayout& layout, const SerialArguments& serial) {
  const auto width = static_cast<std::uint32_t>(serial.width);
  if (serial.format != SerialFormat::Word) return width;
  const std::uint32_t perWord = BytesPerWord(layout);
  return (width + perWord - 1) / perWord;
}

bool CheckSerialPlacement(const DeviceEntry& entry, const MemoryImage& loaded, const SerialArguments& serial,
                          std::string& error) {
  const MemoryLayout& layout = *loaded.Layout();
  const bool data = serial.format == SerialFormat::Bytes;
  if (serial.format == SerialFormat::Retlw && layout.family == Family::DsPic30) {
    error = TrFormat("--serial-format retlw: dsPIC30F は定数をプログラムメモリーからテーブル読み出しで読み、"
                     "RETLW のテーブルは使いません。--serial-format word (プログラムワードあたり %u バイト) か bytes を"
                     "使ってください",
                     BytesPerWord(layout));
    return false;
  }
  const std::uint32_t size = data ? layout.dataSize : layout.programWords;
  const std::uint32_t cells = SerialCells(layout, serial);
  if (size == 0) {
    error = TrFormat("%s には --serial-format bytes のためのデータメモリーがありません", layout.name.c_str());
    return false;
  }
  if (serial.address >= size || cells > size - serial.address) {
    const std::string first = Hex(serial.address), last = Hex(serial.address + cells - 1);
    const char* name = layout.name.c_str();
    error = data ? TrNFormat(
                       "%s のシリアル番号は %u バイト (%s まで) を使い、%s のデータメモリー (%04XH-%04XH) から"
                       "はみ出します",
                       "%s のシリアル番号は %u バイト (%s まで) を使い、%s のデータメモリー (%04XH-%04XH) から"
                       "はみ出します",
                       cells, first.c_str(), cells, last.c_str(), name, 0u, size - 1)
                 : TrNFormat(
                       "%s のシリアル番号は %u ワード (%s まで) を使い、%s のプログラムメモリー (%04XH-%04XH) から"
                       "はみ出します",
                       "%s のシリアル番号は %u ワード (%s まで) を使い、%s のプログラムメモリー (%04XH-%04XH) から"
                       "はみ出します",
                       cells, first.c_str(), cells, last.c_str(), name, 0u, size - 1);
    return false;
  }
  const std::uint32_t oscCal = entry.midRange.oscCalAddress;
  if (!data && oscCal != 0 && oscCal >= serial.address && oscCal < serial.address + cells) {
    error = TrFormat("%s のシリアル番号が %s のキャリブレーションワードに重なります", Hex(serial.address).c_str(),
                     Hex(oscCal).c_str());
    return false;
  }
  for (std::uint32_t i = serial.address; i < serial.address + cells; ++i) {
    const std::uint32_t value = data ? loaded.DataAt(i) : loaded.ProgramAt(i);
    const std::uint32_t blank = BlankValue(data ? layout.dataWordBits : layout.programWordBits);
    if (value != blank) {
      const std::string at = Hex(serial.address), cell = Hex(i);
      error = data
                  ? TrFormat(
                        "%s のシリアル番号はデータメモリー %s を上書きしますが、データファイルはそこを %02XH に"
                        "しています",
                        at.c_str(), cell.c_str(), value)
                  : TrFormat(
                        "%s のシリアル番号はプログラムメモリー %s を上書きしますが、プログラムファイルはそこを %04XH に"
                        "しています",
                        at.c_str(), cell.c_str(), value);
      return false;
    }
  }
  return true;
}

void PlaceSerial(MemoryImage& image, const SerialArguments& serial, std::uint64_t number) {
  const MemoryLayout& layout = *image.Layout();
  const int width = serial.width;
  switch (serial.format) {
    case SerialFormat::Bytes:
      for (int i = 0; i < width; ++i) image.SetDataAt(serial.address + i, ByteOf(number, width, i));
      return;
    case SerialFormat::Retlw: {
      const std::uint32_t retlw = layout.family == Family::Pic18 ? kRetlwPic18 : layout.programWordBits == 12 ? kRetlw12Bit
                                                                                                   : kRetlw14Bit;
      for (int i = 0; i < width; ++i) image.SetProgramAt(serial.address + i, retlw | ByteOf(number, width, i));
      return;
    }
    case SerialFormat::Word: {
      // Whole bytes per word, the first word holding the most significant ones.
      const auto perWord = static_cast<int>(BytesPerWord(layout));
      const auto cells = static_cast<int>(SerialCells(layout, serial));
      for (int cell = 0; cell < cells; ++cell) {
        std::uint32_t word = 0;
        for (int b = 0; b < perWord; ++b) {
          const int index = width - (cells - cell) * perWord + b;  // may start before the number: a zero byte
          word = word << 8 | (index >= 0 ? ByteOf(number, width, index) : 0);
        }
        image.SetProgramAt(serial.address + cell, word);
      }
      return;
    }
  }
}

bool ParseSerialFile(const std::string& text, SerialCounter& counter) {
  SerialCounter read;
  std::string_view rest = text;
  bool first = true;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (line.empty()) {
      if (first) return false;
      continue;
    }
    std::uint64_t number = 0;
    const auto [stop, status] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (status != std::errc() || stop != line.data() + line.size()) return false;
    if (first) {
      read.next = number;
    } else if (number < read.next) {
      read.givenBack.insert(number);
    }
    first = false;
  }
  if (first) return false;
  counter = std::move(read);
  return true;
}

std::string SerialFileText(const SerialCounter& counter) {
  std::string text = std::to_string(counter.next) + "\n";
  for (const std::uint64_t number : counter.givenBack) text += std::to_string(number) + "\n";
  return text;
}

namespace {

int TakeFrom(SerialCounter& counter, const SerialArguments& serial, std::uint64_t& number, std::string& error) {
  if (!counter.givenBack.empty()) {
    number = *counter.givenBack.begin();
    counter.givenBack.erase(counter.givenBack.begin());
    return kExitOk;
  }
  if (!SerialFits(counter.next, serial.width) || counter.next == UINT64_MAX) {
    const auto next = static_cast<unsigned long long>(counter.next);
    const auto width = static_cast<unsigned long>(serial.width);
    error = serial.file.empty() ? TrNFormat("次のシリアル番号 %llu は %d バイトに収まりません (--serial-width)",
                                            "次のシリアル番号 %llu は %d バイトに収まりません (--serial-width)", width,
                                            next, serial.width)
                                : TrNFormat("次のシリアル番号 %llu (%s) は %d バイトに収まりません (--serial-width)",
                                            "次のシリアル番号 %llu (%s) は %d バイトに収まりません (--serial-width)",
                                            width, next, serial.file.c_str(), serial.width);
    return kExitUsage;
  }
  number = counter.next++;
  return kExitOk;
}

}  // namespace

bool CSerialSource::Take(std::uint64_t& number, int& code, std::string& error) {
  return Update([&](SerialCounter& counter) { return TakeFrom(counter, serial, number, error); }, code, error);
}

bool CSerialSource::GiveBack(std::uint64_t number, std::string& error) {
  int code = kExitOk;
  return Update(
      [&](SerialCounter& counter) {
        if (number < counter.next) counter.givenBack.insert(number);
        if (SerialFileText(counter).size() <= kCounterFileLimit) return kExitOk;
        error = TrFormat("シリアル番号ファイル %s には、失敗したチップから戻った %llu を書く余地がありません: "
                         "この番号は使いません",
                         serial.file.c_str(), static_cast<unsigned long long>(number));
        return kExitFileError;
      },
      code, error);
}

// The file is locked, read, changed and written in place: replacing it by a new file
// would let the next process lock the old one.
template <class Change>
bool CSerialSource::Update(Change change, int& code, std::string& error) {
  std::lock_guard lock(mutex);
  if (serial.file.empty()) {
    SerialCounter changed = counter;
    code = change(changed);
    if (code != kExitOk) return false;
    counter = std::move(changed);
    return true;
  }
  const std::string& path = serial.file;
  code = kExitFileError;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = TrFormat("シリアル番号ファイル %s を開けません: %s", path.c_str(), ErrorText(errno).c_str());
    return false;
  }
  const auto fail = [&](const std::string& text) {
    if (!text.empty()) error = text;
    ::close(fd);
    return false;
  };
  if (!LockFileWithin(fd, lockTimeout))
    return fail(TrFormat("シリアル番号ファイル %s は他のプログラムがロックしたままです", path.c_str()));
  char buffer[kCounterFileLimit + 1];
  ssize_t got;
  do {
    got = ::pread(fd, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0)
    return fail(TrFormat("シリアル番号ファイル %s を読めません: %s", path.c_str(), ErrorText(errno).c_str()));
  const std::string text(buffer, static_cast<std::size_t>(got));
  SerialCounter current{serial.start, {}};  // a new or empty file starts at START
  if (!text.empty() && (text.size() > kCounterFileLimit || !ParseSerialFile(text, current)))
    return fail(
        TrFormat("シリアル番号ファイル %s に番号がありません (次に使う番号を入れておくファイルです)", path.c_str()));
  code = change(current);
  if (code != kExitOk) return fail("");
  const std::string changed = SerialFileText(current);
  // Written over the old text, then cut to length: the file never reads as empty in between.
  const bool written = ::pwrite(fd, changed.data(), changed.size(), 0) == static_cast<ssize_t>(changed.size()) &&
                       ::ftruncate(fd, static_cast<off_t>(changed.size())) == 0 && ::fsync(fd) == 0;
  if (!written) {
    code = kExitFileError;
    return fail(TrFormat("シリアル番号ファイル %s に書き込めません: %s", path.c_str(), ErrorText(errno).c_str()));
  }
  ::close(fd);  // releases the lock
  return true;
}

}  // namespace vorel
