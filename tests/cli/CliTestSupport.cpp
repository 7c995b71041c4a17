#include "cli/CliTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "cli/OutputStreams.h"
#include "cli/VorelCli.h"
#include "hexfile/HexFileWriter.h"
#include "hexfile/HexImageReader.h"
#include "support/Recorders.h"

namespace vorel::test {

CliOutcome RunVorelCli(const std::vector<std::string>& args, const CliRunOptions& options) {
  std::ostringstream out;
  std::ostringstream err;
  COutputFailure failure(options.interrupt);
  std::optional<CDescriptorBuffer> outBuffer;
  std::optional<CDescriptorBuffer> errBuffer;
  if (options.outFd >= 0) outBuffer.emplace(options.outFd, StandardStream::Out, failure);
  if (options.errFd >= 0) errBuffer.emplace(options.errFd, StandardStream::Err, failure);
  std::ostream outOnFd(outBuffer ? &*outBuffer : nullptr);
  std::ostream errOnFd(errBuffer ? &*errBuffer : nullptr);
  const CliEnvironment env{.out = outBuffer ? outOnFd : out,
                           .err = errBuffer ? errOnFd : err,
                           .errIsTerminal = options.terminal,
                           .progressLines = options.progressLines,
                           .outputFailure = outBuffer || errBuffer ? &failure : nullptr,
                           .useDefaults = options.useDefaults,
                           .serialTimeout = options.serialTimeout,
                           .simulator = options.simulator,
                           .simulators = options.simulators,
                           .sleeper = options.sleeper,
                           .interrupt = options.interrupt};
  CliOutcome outcome;
  outcome.code = RunCli(args, env);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

std::unique_ptr<zentrix::Programmer> Simulator(const std::string& chip, zentrix::FirmwareOptions options) {
  auto target = zentrix::CreateChip(chip);
  EXPECT_NE(target, nullptr) << chip;
  return std::make_unique<zentrix::Programmer>(std::move(target), options);
}

MemoryLayout LayoutOf(const std::string& device) {
  const DeviceEntry* entry = FindDeviceEntry(FindDevice(device));
  EXPECT_NE(entry, nullptr) << device;
  return entry ? CatalogueLayout(*entry) : MemoryLayout{};
}

std::string WriteProgramHex(const std::filesystem::path& path, const MemoryImage& image) {
  CHexFileWriter writer;
  EXPECT_TRUE(writer.WriteImage(path.string(), image)) << writer.Error();
  return path.string();
}

std::string WriteDataHex(const std::filesystem::path& path, const MemoryImage& image) {
  CHexFileWriter writer;
  EXPECT_TRUE(writer.WriteBuffer(path.string(), image.Data(), image.Layout()->dataSize)) << writer.Error();
  return path.string();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  EXPECT_TRUE(file.good()) << path;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::vector<std::string>> CsvRecords(const std::string& text, bool* complete) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields(1);
  bool quoted = false;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    open = true;
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\r' && text.compare(i, 2, "\r\n") == 0) {
      records.push_back(std::move(fields));
      fields.assign(1, "");
      open = false;
      ++i;
    } else {
      fields.back() += c;
    }
  }
  if (complete) *complete = !open;
  return records;
}

bool LoadHex(const std::string& programPath, MemoryImage& image, const std::string& dataPath) {
  RecordingMessageSink prompts;
  prompts.defaultAnswer = MessageResult::Cancel;
  CHexImageReader program(prompts);
  if (!program.Open(programPath) || !program.ReadIntoImage(image, *image.Layout())) return false;
  if (dataPath.empty()) return true;
  CHexFileReader data(prompts);
  return data.Open(dataPath) && data.ReadIntoBuffer(image.Data(), image.Layout()->dataSize);
}

MemoryImage SampleImage(const MemoryLayout& layout) {
  MemoryImage image(&layout);
  const std::uint32_t mask = BlankValue(layout.programWordBits);
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    if (i % 7 != 3) image.SetProgramAt(i, (0x2800 + i * 0x35) & mask);
  // The oscillator calibration word is the chip's own: compiled files leave it blank.
  const DeviceEntry* entry = FindDeviceEntry(FindDevice(layout.name));
  if (entry && entry->midRange.oscCalAddress != 0) image.SetProgramAt(entry->midRange.oscCalAddress, mask);
  if (layout.family == Family::Pic16) {  // user IDs and a configuration word that protects nothing
    for (std::uint32_t i = 0; i < 4 && i < layout.configWords; ++i) image.SetConfigAt(i, 0x0A + i);
    if (layout.configWords > 7) image.SetConfigAt(7, 0x3FF1);
  }
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) image.SetDataAt(i, (i * 29 + 3) & 0xFF);
  return image;
}

}  // namespace vorel::test
