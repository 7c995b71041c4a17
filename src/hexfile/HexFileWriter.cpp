#include "hexfile/HexFileWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "hexfile/FileAccess.h"
#include "hexfile/HexMapping.h"
#include "hexfile/HexRecord.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr std::uint64_t recordBytes = 16;
constexpr std::uint64_t addressSpace = std::uint64_t{1} << 32;  // what a HEX file can address

// Consecutive HEX bytes from `first`, in units (elements) that are left out when blank.
struct HexArea {
  std::uint64_t first = 0;
  std::vector<std::uint8_t> bytes;
  std::size_t unit = 1;
  std::vector<std::uint8_t> blankUnit;
};

std::vector<std::uint8_t> LittleEndian(std::uint32_t value, std::size_t width) {
  std::vector<std::uint8_t> bytes(width);
  for (std::size_t b = 0; b < width && b < 4; ++b) bytes[b] = static_cast<std::uint8_t>(value >> (8 * b));
  return bytes;
}

HexArea PlainArea(std::uint64_t first, const std::uint8_t* bytes, std::uint64_t count,
                  std::size_t unit, std::uint32_t blankValue) {
  HexArea area;
  area.first = first;
  area.bytes.assign(bytes, bytes + count);
  area.unit = std::max<std::size_t>(unit, 1);
  area.blankUnit = LittleEndian(blankValue, area.unit);
  return area;
}

// One window of a program file from the image: each group's carried bytes, then zeros. A
// group is the unit left out when blank: its carried bytes hold the area's blank elements.
HexArea WindowArea(const MemoryImage& image, const HexWindow& window) {
  const MemoryLayout& layout = *image.Layout();
  const std::uint8_t* bytes = window.target == HexTarget::Program ? image.Program()
                              : window.target == HexTarget::Config ? image.Config()
                                                                    : image.Data();
  const std::size_t available = window.target == HexTarget::Program  ? image.ProgramBytes()
                                : window.target == HexTarget::Config ? image.ConfigBytes()
                                                                      : image.DataBytes();
  const std::int32_t bits = window.target == HexTarget::Program  ? layout.programWordBits
                            : window.target == HexTarget::Config ? layout.configWordBits
                                                                  : layout.dataWordBits;
  const std::vector<std::uint8_t> blankElement = LittleEndian(BlankValue(bits), ElementSize(bits));
  HexArea area;
  area.first = window.first;
  area.unit = window.group;
  area.blankUnit.assign(window.group, 0);
  for (std::uint32_t b = 0; b < window.carried; ++b) area.blankUnit[b] = blankElement[b % blankElement.size()];
  const std::uint64_t groups = window.size / window.group;
  for (std::uint64_t g = 0; g < groups; ++g) {
    const std::uint64_t from = window.areaOffset + g * window.carried;
    if (from + window.carried > available) break;
    area.bytes.insert(area.bytes.end(), bytes + from, bytes + from + window.carried);
    area.bytes.insert(area.bytes.end(), window.group - window.carried, 0);
  }
  return area;
}

class RecordText {
 public:
  void Data(std::uint64_t address, const std::uint8_t* data, std::size_t count) {
    const auto high = static_cast<std::uint32_t>(address >> 16);
    if (high != upper) {
      const std::uint8_t word[2] = {static_cast<std::uint8_t>(high >> 8), static_cast<std::uint8_t>(high)};
      Line(FormatHexRecord(HexExtendedLinearRecord, 0, word, 2));
      upper = high;
    }
    Line(FormatHexRecord(HexDataRecord, static_cast<std::uint16_t>(address), data, count));
  }

  // One record per 16-byte block, without the blank units at its ends. A unit cut off
  // by the end of the area is never blank.
  void Area(const HexArea& area) {
    if (area.first >= addressSpace) return;
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(area.bytes.size(), addressSpace - area.first));
    const std::size_t unit = area.unit;
    auto blank = [&](std::size_t u) {
      const std::size_t at = u * unit;
      return at + unit <= n && std::memcmp(area.bytes.data() + at, area.blankUnit.data(), unit) == 0;
    };
    // Blank units end to end, to pass over a whole blank block with one comparison.
    std::vector<std::uint8_t> blankBlock;
    while (blankBlock.size() < recordBytes) {
      blankBlock.insert(blankBlock.end(), area.blankUnit.begin(), area.blankUnit.end());
    }
    for (std::size_t start = 0; start < n;) {
      const std::size_t end =
          std::min<std::size_t>(n, start + (recordBytes - (area.first + start) % recordBytes));
      if (start % unit == 0 && (end - start) % unit == 0 &&
          std::memcmp(area.bytes.data() + start, blankBlock.data(), end - start) == 0) {
        start = end;
        continue;
      }
      const std::size_t lastUnit = (end - 1) / unit;
      std::size_t first = start / unit;
      while (first <= lastUnit && blank(first)) ++first;
      if (first <= lastUnit) {
        std::size_t last = lastUnit;
        while (blank(last)) --last;
        const std::size_t from = std::max(start, first * unit);
        const std::size_t to = std::min(end, (last + 1) * unit);
        Data(area.first + from, area.bytes.data() + from, to - from);
      }
      start = end;
    }
  }

  std::string Finish() {
    Line(FormatHexRecord(HexEndOfFileRecord, 0, nullptr, 0));
    return std::move(text);
  }

 private:
  void Line(const std::string& record) {
    text += record;
    text += '\n';
  }

  std::string text;
  std::uint32_t upper = 0;  // the reader starts from base 0
};

}  // namespace

std::string CHexFileWriter::ImageText(const MemoryImage& image, bool withData) {
  RecordText records;
  for (const HexWindow& window : ProgramFileWindows(*image.Layout()))
    if (withData || window.target != HexTarget::Data) records.Area(WindowArea(image, window));
  return records.Finish();
}

std::string CHexFileWriter::BufferText(const std::uint8_t* buffer, std::uint32_t size) {
  RecordText records;
  if (buffer) records.Area(PlainArea(0, buffer, size, 1, 0xFF));
  return records.Finish();
}

bool CHexFileWriter::WriteImage(std::ostream& out, const MemoryImage& image, bool withData) {
  return WriteText(out, ImageText(image, withData));
}

bool CHexFileWriter::WriteBuffer(std::ostream& out, const std::uint8_t* buffer, std::uint32_t size) {
  return WriteText(out, BufferText(buffer, size));
}

bool CHexFileWriter::WriteImage(const std::string& path, const MemoryImage& image, bool withData) {
  return WriteFile(path, ImageText(image, withData));
}

bool CHexFileWriter::WriteBuffer(const std::string& path, const std::uint8_t* buffer,
                                 std::uint32_t size) {
  return WriteFile(path, BufferText(buffer, size));
}

bool CHexFileWriter::WriteText(std::ostream& out, const std::string& text) {
  error.clear();
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    error = Tr("HEXテキストを出力に書き込めません");
    return false;
  }
  return true;
}

bool CHexFileWriter::WriteFile(const std::string& path, const std::string& text) {
  return WriteFileSafely(path, text, error);
}

}  // namespace vorel
