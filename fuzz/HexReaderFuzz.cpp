// libFuzzer target for the HEX readers. The first input byte chooses the target and how
// the prompts are answered; the rest is the file. A load that succeeds is written out
// again and must read back into the same image without a single prompt. The same file
// with every line end replaced by LF, CR LF or CR must load exactly alike: the same
// result, the same prompts, the same bytes and the same count of data records.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "device/MemoryImage.h"
#include "hexfile/HexFileReader.h"
#include "hexfile/HexFileWriter.h"
#include "hexfile/HexImageReader.h"

namespace {

using vorel::MemoryLayout;
using vorel::MessageResult;

MemoryLayout Layout(vorel::Family family, std::int32_t programBits, std::uint32_t programWords,
                    std::int32_t configBits, std::uint32_t configBase, std::uint32_t configWords,
                    std::uint32_t dataSize) {
  MemoryLayout layout;
  layout.family = family;
  layout.programWordBits = programBits;
  layout.programWords = programWords;
  layout.configWordBits = configBits;
  layout.configBase = configBase;
  layout.configWords = configWords;
  layout.dataSize = dataSize;
  // Where the catalogue puts the dsPIC30F EEPROM and the PIC18F ID locations.
  if (family == vorel::Family::DsPic30) layout.dataBase = 0x800000 - dataSize;
  if (family == vorel::Family::Pic18) {
    layout.idBase = 0x200000;
    layout.idWords = 8;
    layout.configWords += layout.idWords;
  }
  return layout;
}

// One device per way of mapping addresses; index 0 stands for a data file.
const MemoryLayout layouts[] = {
    Layout(vorel::Family::Pic16, 14, 1024, 14, 0x2000, 8, 64),         // data file of a PIC16F84A
    Layout(vorel::Family::Pic16, 14, 1024, 14, 0x2000, 8, 64),         // PIC16F84A
    Layout(vorel::Family::Pic16, 12, 512, 12, 0xFFF, 1, 0),            // PIC12F508: configuration at an odd word
    Layout(vorel::Family::Pic18, 16, 16384, 8, 0x300000, 14, 256),     // PIC18F452
    Layout(vorel::Family::DsPic30, 24, 16384, 16, 0xF80000, 7, 1024),    // dsPIC30F4013
};
constexpr unsigned layoutCount = sizeof layouts / sizeof layouts[0];

class ScriptedSink : public vorel::IMessageSink {
 public:
  ScriptedSink(unsigned mode, unsigned promptsBeforeCancel)
      : mode(mode), promptsBeforeCancel(promptsBeforeCancel) {}

  MessageResult ShowMessage(const std::string&, const std::string&, vorel::MessageIcon,
                            vorel::MessageButtons) override {
    ++shown;
    switch (mode) {
      case 0: return MessageResult::Yes;
      case 1: return MessageResult::No;
      case 2: return MessageResult::Cancel;
      default: return shown <= promptsBeforeCancel ? MessageResult::No : MessageResult::Cancel;
    }
  }

  unsigned shown = 0;

 private:
  unsigned mode;
  unsigned promptsBeforeCancel;
};

// An empty area (no data memory) has null buffers, which memcmp must not see.
bool SameArea(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return n == 0 || std::memcmp(a, b, n) == 0;
}

// Images are built once per layout and reset by copying, which keeps each run cheap.
struct Images {
  explicit Images(const MemoryLayout& layout) : blank(&layout), loaded(&layout), back(&layout) {}
  vorel::MemoryImage blank, loaded, back;
};

Images& ImagesFor(unsigned target) {
  static std::vector<Images>* images = [] {
    auto* all = new std::vector<Images>;
    for (const MemoryLayout& layout : layouts) all->emplace_back(layout);
    return all;
  }();
  return (*images)[target];
}

void CheckImageRoundTrip(const vorel::MemoryImage& loaded, vorel::MemoryImage& back,
                         const MemoryLayout& layout) {
  std::istringstream written(vorel::CHexFileWriter::ImageText(loaded, true));
  ScriptedSink strict(2, 0);
  vorel::CHexImageReader reader(strict);
  reader.Attach(written);
  if (!reader.ReadIntoImage(back, layout) || strict.shown != 0 ||
      !SameArea(back.Program(), loaded.Program(), loaded.ProgramBytes()) ||
      !SameArea(back.Config(), loaded.Config(), loaded.ConfigBytes()) ||
      !SameArea(back.Data(), loaded.Data(), loaded.DataBytes())) {
    std::abort();
  }
}

void CheckBufferRoundTrip(const std::vector<std::uint8_t>& loaded) {
  std::istringstream written(vorel::CHexFileWriter::BufferText(loaded.data(), static_cast<std::uint32_t>(loaded.size())));
  ScriptedSink strict(2, 0);
  vorel::CHexFileReader reader(strict);
  reader.Attach(written);
  std::vector<std::uint8_t> back(loaded.size(), 0xFF);
  if (!reader.ReadIntoBuffer(back.data(), static_cast<std::uint32_t>(back.size())) || strict.shown != 0 ||
      back != loaded) {
    std::abort();
  }
}

// The file with each line end (LF, CR LF or a CR alone) replaced by `end`.
std::string WithLineEnds(const std::string& file, const char* end) {
  std::string out;
  out.reserve(file.size() * 2);
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\r' || file[i] == '\n') {
      if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') ++i;
      out += end;
    } else {
      out += file[i];
    }
  }
  return out;
}

struct Load {
  bool loaded = false;
  unsigned prompts = 0;
  std::int64_t dataRecords = 0;
  std::vector<std::uint8_t> bytes;
};

Load LoadFile(const std::string& text, unsigned target, unsigned control) {
  const MemoryLayout& layout = layouts[target];
  ScriptedSink sink((control / layoutCount) % 4, control / (layoutCount * 4));
  std::istringstream file(text);
  Load load;
  if (target == 0) {
    // Exactly the buffer's size, so the address sanitizer sees any byte past its end.
    load.bytes.assign(layout.dataSize, 0xFF);
    vorel::CHexFileReader reader(sink);
    reader.Attach(file);
    load.loaded = reader.ReadIntoBuffer(load.bytes.data(), layout.dataSize);
    load.dataRecords = reader.DataRecordsRead();
  } else {
    Images& images = ImagesFor(target);
    // A program file fills the data area too (its EEPROM records).
    images.loaded.CopyFrom(images.blank);
    vorel::CHexImageReader reader(sink);
    reader.Attach(file);
    load.loaded = reader.ReadIntoImage(images.loaded, layout);
    load.dataRecords = reader.DataRecordsRead();
    load.bytes.assign(images.loaded.Program(), images.loaded.Program() + images.loaded.ProgramBytes());
    load.bytes.insert(load.bytes.end(), images.loaded.Config(), images.loaded.Config() + images.loaded.ConfigBytes());
    load.bytes.insert(load.bytes.end(), images.loaded.Data(), images.loaded.Data() + images.loaded.DataBytes());
  }
  load.prompts = sink.shown;
  return load;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned control = data[0];
  const unsigned target = control % layoutCount;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const MemoryLayout& layout = layouts[target];

  const Load load = LoadFile(text, target, control);
  if (load.loaded) {
    if (target == 0) {
      CheckBufferRoundTrip(load.bytes);
    } else {
      Images& images = ImagesFor(target);
      images.back.CopyFrom(images.blank);
      CheckImageRoundTrip(images.loaded, images.back, layout);
    }
  }
  static const char* const lineEnds[] = {"\n", "\r\n", "\r"};
  const Load again = LoadFile(WithLineEnds(text, lineEnds[size % 3]), target, control);
  if (again.loaded != load.loaded || again.prompts != load.prompts || again.dataRecords != load.dataRecords ||
      again.bytes != load.bytes) {
    std::abort();
  }
  return 0;
}
