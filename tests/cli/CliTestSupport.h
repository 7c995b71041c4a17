#pragma once
// Runs vorel-cli in-process with captured streams, against a simulated programmer the
// test holds, and writes HEX files from images.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"
#include "device/OperationSeams.h"
#include "sim/Chip.h"
#include "sim/Programmer.h"

namespace vorel {
class CRunInterrupt;
}

namespace vorel::test {

struct CliOutcome {
  int code = -1;
  std::string out;
  std::string err;
};

struct CliRunOptions {
  zentrix::Programmer* simulator = nullptr;
  std::vector<zentrix::Programmer*> simulators{};  // one per port of a gang
  bool terminal = false;
  std::chrono::milliseconds serialTimeout{1000};
  ISleeper* sleeper = nullptr;
  CRunInterrupt* interrupt = nullptr;
  bool progressLines = false;
  bool useDefaults = false;  // $VOREL_PORT, $VOREL_DEVICE and the config file
  // A descriptor the stream writes to (through vorel-cli's own stream buffer) instead of the
  // outcome's string; -1: the string.
  int outFd = -1;
  int errFd = -1;
};

CliOutcome RunVorelCli(const std::vector<std::string>& args, const CliRunOptions& options = {});

// A simulated programmer with a factory-fresh chip of the catalogue name.
std::unique_ptr<zentrix::Programmer> Simulator(const std::string& chip, zentrix::FirmwareOptions options = {});

// The catalogue layout of a device name.
MemoryLayout LayoutOf(const std::string& device);

// Writes the image's program and configuration areas, or its data area, as a HEX file.
std::string WriteProgramHex(const std::filesystem::path& path, const MemoryImage& image);
std::string WriteDataHex(const std::filesystem::path& path, const MemoryImage& image);
void WriteText(const std::filesystem::path& path, const std::string& text);
std::string ReadText(const std::filesystem::path& path);

// The records of a CSV text (RFC 4180: fields in quotes may hold commas, quotes doubled and
// line breaks; every record ends with CRLF). A record that does not end so is left out
// and `complete` says so.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text, bool* complete = nullptr);

// Loads a program file (and a data file when given) into a blank image; false on any error.
bool LoadHex(const std::string& programPath, MemoryImage& image, const std::string& dataPath = "");

// A varied image: program words (the calibration word blank, as compiled files leave it),
// data, and on 12/14-bit chips user IDs and an unprotected configuration word (the other
// families keep a blank configuration).
MemoryImage SampleImage(const MemoryLayout& layout);

}  // namespace vorel::test
