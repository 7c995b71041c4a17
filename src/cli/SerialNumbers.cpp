#include "cli/SerialNumbers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "cli/FileLock.h"
#include "cli/VorelCli.h"
#include "hexfile/FileAccess.h"
#include "link/TextFormat.h"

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
    error = "--serial-format retlw: a dsPIC30F reads constants from program memory with table reads, not from "
            "RETLW tables; use --serial-format word (" + std::to_string(BytesPerWord(layout)) +
            " bytes per program word) or bytes";
    return false;
  }
  const std::uint32_t size = data ? layout.dataSize : layout.programWords;
  const std::uint32_t cells = SerialCells(layout, serial);
  const char* area = data ? "data memory" : "program memory";
  if (size == 0) {
    error = layout.name + " has no data memory for --serial-format bytes";
    return false;
  }
  if (serial.address >= size || cells > size - serial.address) {
    error = FormatText("the serial number at %s takes %u %s up to %s: outside %s's %s (%04XH-%04XH)",
                       Hex(serial.address).c_str(), cells, data ? "bytes" : "words",
                       Hex(serial.address + cells - 1).c_str(), layout.name.c_str(), area, 0u, size - 1);
    return false;
  }
  const std::uint32_t oscCal = entry.midRange.oscCalAddress;
  if (!data && oscCal != 0 && oscCal >= serial.address && oscCal < serial.address + cells) {
    error = "the serial number at " + Hex(serial.address) + " covers the calibration word at " + Hex(oscCal);
    return false;
  }
  for (std::uint32_t i = serial.address; i < serial.address + cells; ++i) {
    const std::uint32_t value = data ? loaded.DataAt(i) : loaded.ProgramAt(i);
    const std::uint32_t blank = BlankValue(data ? layout.dataWordBits : layout.programWordBits);
    if (value != blank) {
      error = FormatText("the serial number at %s would overwrite %s %s, which the %s file sets to %0*XH",
                         Hex(serial.address).c_str(), area, Hex(i).c_str(), data ? "data" : "program",
                         data ? 2 : 4, value);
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

std::string WidthText(int width) { return std::to_string(width) + (width == 1 ? " byte" : " bytes"); }

// The smallest number given back comes first; none of them fits when it does not, nor the next.
int TakeFrom(SerialCounter& counter, const SerialArguments& serial, std::uint64_t& number, std::string& error) {
  const bool givenBack = !counter.givenBack.empty();
  const std::uint64_t candidate = givenBack ? *counter.givenBack.begin() : counter.next;
  if (!SerialFits(candidate, serial.width) || candidate == UINT64_MAX) {
    error = "the next serial number " + std::to_string(candidate) +
            (serial.file.empty() ? std::string() : " in " + serial.file) +
            (givenBack ? " (given back by a failed chip)" : "") + " does not fit in " + WidthText(serial.width) +
            " (--serial-width)";
    return kExitUsage;
  }
  number = candidate;
  if (givenBack) {
    counter.givenBack.erase(counter.givenBack.begin());
  } else {
    ++counter.next;
  }
  return kExitOk;
}

}  // namespace

bool CSerialSource::Take(std::uint64_t& number, int& code, std::string& error) {
  return Update([&](SerialCounter& counter) { return TakeFrom(counter, serial, number, error); }, true, code, error);
}

bool CSerialSource::CheckNumbersLeft(std::size_t chips, int& code, std::string& error) {
  return Update(
      [&](SerialCounter& counter) -> int {
        for (std::size_t i = 0; i < chips; ++i) {
          std::uint64_t number = 0;
          if (const int taken = TakeFrom(counter, serial, number, error); taken != kExitOk) {
            if (i > 0)
              error += FormatText(": %zu ports need one each, and %zu %s left", chips, i, i == 1 ? "is" : "are");
            return taken;
          }
        }
        return kExitOk;
      },
      false, code, error);
}

bool CSerialSource::GiveBack(std::uint64_t number, std::string& error) {
  int code = kExitOk;
  return Update(
      [&](SerialCounter& counter) {
        if (number < counter.next) counter.givenBack.insert(number);
        if (SerialFileText(counter).size() <= kCounterFileLimit) return kExitOk;
        error = "the serial number file " + serial.file + " has no room for " + std::to_string(number) +
                ", given back by a failed chip: it stays out of use";
        return kExitFileError;
      },
      true, code, error);
}

// The file is locked, read, changed and written in place: replacing it by a new file
// would let the next process lock the old one.
template <class Change>
bool CSerialSource::Update(Change change, bool keep, int& code, std::string& error) {
  std::lock_guard lock(mutex);
  if (serial.file.empty()) {
    SerialCounter changed = counter;
    code = change(changed);
    if (code != kExitOk) return false;
    if (keep) counter = std::move(changed);
    return true;
  }
  const std::string& path = serial.file;
  code = kExitFileError;
  // A look that changes nothing leaves a missing file missing: its folder must take it later.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (keep ? O_CREAT : 0), 0644);
  if (fd < 0 && !keep && errno == ENOENT) {
    std::string reason;
    if (!CheckOutputWritable(path, false, reason)) {
      error = "cannot write the serial number file " + path + ": " + reason;
      return false;
    }
    SerialCounter fresh{serial.start, {}};
    code = change(fresh);
    return code == kExitOk;
  }
  if (fd < 0) {
    error = "cannot open the serial number file " + path + ": " + std::strerror(errno);
    return false;
  }
  const auto fail = [&](const std::string& text) {
    if (!text.empty()) error = text;
    ::close(fd);
    return false;
  };
  if (!LockFileWithin(fd, lockTimeout)) return fail("the serial number file " + path + " stays locked by another program");
  char buffer[kCounterFileLimit + 1];
  ssize_t got;
  do {
    got = ::pread(fd, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return fail("cannot read the serial number file " + path + ": " + std::strerror(errno));
  const std::string text(buffer, static_cast<std::size_t>(got));
  SerialCounter current{serial.start, {}};  // a new or empty file starts at START
  if (!text.empty() && (text.size() > kCounterFileLimit || !ParseSerialFile(text, current)))
    return fail("the serial number file " + path + " does not hold a number (it holds the next number to hand out)");
  code = change(current);
  if (code != kExitOk) return fail("");
  if (!keep) {
    ::close(fd);
    return true;
  }
  const std::string changed = SerialFileText(current);
  // Written over the old text, then cut to length: the file never reads as empty in between.
  const bool written = ::pwrite(fd, changed.data(), changed.size(), 0) == static_cast<ssize_t>(changed.size()) &&
                       ::ftruncate(fd, static_cast<off_t>(changed.size())) == 0 && ::fsync(fd) == 0;
  if (!written) {
    code = kExitFileError;
    return fail("cannot write the serial number file " + path + ": " + std::strerror(errno));
  }
  ::close(fd);  // releases the lock
  return true;
}

}  // namespace vorel
