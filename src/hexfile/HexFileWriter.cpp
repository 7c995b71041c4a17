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

HexArea ProgramArea(const MemoryImage& image) {
  const MemoryLayout& layout = *image.Layout();
  const HexWindow window = ProgramHexWindow(layout);
  return PlainArea(window.first, image.Program(), std::min<std::uint64_t>(window.size, image.ProgramBytes()),
                   ElementSize(layout.programWordBits), BlankValue(layout.programWordBits));
}

HexArea ConfigArea(const MemoryImage& image) {
  const MemoryLayout& layout = *image.Layout();
  const HexWindow window = ConfigHexWindow(layout);
  const std::uint32_t blank = BlankValue(layout.configWordBits);
  if (!ConfigInGroupsOfFour(layout)) {
    return PlainArea(window.first, image.Config(), std::min<std::uint64_t>(window.size, image.ConfigBytes()),
                     static_cast<std::size_t>(ConfigHexWordBytes(layout.configWordBits)), blank);
  }
  // dsPIC30F: word k as its two bytes and two zero bytes, the reader's groups of four.
  HexArea area;
  area.first = window.first;
  area.unit = 4;
  area.blankUnit = LittleEndian(blank & 0xFFFF, 4);
  const std::size_t words = std::min<std::size_t>(layout.configWords, image.ConfigBytes() / 2);
  for (std::size_t k = 0; k < words; ++k) {
    area.bytes.insert(area.bytes.end(), {image.Config()[2 * k], image.Config()[2 * k + 1], 0, 0});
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

std::string CHexFileWriter::ImageText(const MemoryImage& image) {
  RecordText records;
  records.Area(ProgramArea(image));
  records.Area(ConfigArea(image));
  return records.Finish();
}

std::string CHexFileWriter::BufferText(const std::uint8_t* buffer, std::uint32_t size) {
  RecordText records;
  if (buffer) records.Area(PlainArea(0, buffer, size, 1, 0xFF));
  return records.Finish();
}

bool CHexFileWriter::WriteImage(std::ostream& out, const MemoryImage& image) {
  return WriteText(out, ImageText(image));
}

bool CHexFileWriter::WriteBuffer(std::ostream& out, const std::uint8_t* buffer, std::uint32_t size) {
  return WriteText(out, BufferText(buffer, size));
}

bool CHexFileWriter::WriteImage(const std::string& path, const MemoryImage& image) {
  return WriteFile(path, ImageText(image));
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
