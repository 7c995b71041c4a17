#pragma once
// The production log: one CSV line (RFC 4180) per chip, appended to a file that
// several ports and several processes may share.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/FileLock.h"
#include "operations/DeviceIdCheck.h"

namespace vorel {

// One chip's line, in column order.
struct ChipRecord {
  std::chrono::system_clock::time_point time;  // when the run on this port began
  std::string port;
  std::string device;
  std::optional<SiliconId> siliconId;
  std::string programSha256;
  std::string dataSha256;
  std::optional<std::uint64_t> serial;
  std::string operations;  // "erase+write+verify"
  int exitCode = 0;
  std::chrono::milliseconds duration{0};
  std::string firstError;
};

// The header line, with its line end.
std::string ResultsLogHeader();
// The record as a CSV line, with its line end.
std::string ResultsLogLine(const ChipRecord& record);
// One field, quoted when it holds a comma, a quote or a line break; one that begins with
// = + - @, a tab or a CR gets a leading apostrophe, so that a spreadsheet shows it as text.
std::string CsvField(const std::string& text);
// "2024-05-01T09:30:00.125Z".
std::string IsoUtcTime(std::chrono::system_clock::time_point time);
// The result column's word for an exit code.
const char* ResultName(int exitCode);

class ResultsLog {
 public:
  explicit ResultsLog(std::string path, std::chrono::milliseconds lockTimeout = kFileLockTimeout)
      : path(std::move(path)), lockTimeout(lockTimeout) {}
  // Appends one line with a single write; a file that is new or empty gets the header
  // first, under a lock, so that two writers never both write it. False with a reason.
  bool Append(const ChipRecord& record, std::string& error) const;
  const std::string& Path() const { return path; }

 private:
  std::string path;
  std::chrono::milliseconds lockTimeout;
};

}  // namespace vorel
