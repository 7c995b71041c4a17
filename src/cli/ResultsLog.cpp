#include "cli/ResultsLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "cli/FileLock.h"
#include "cli/VorelCli.h"
#include "hexfile/FileAccess.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr const char* kColumns[] = {"utc_time", "port",    "device",    "device_id", "revision",
                                    "program_sha256", "data_sha256", "serial", "operations", "result",
                                    "exit_code", "duration_ms", "first_error"};

std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
  // RFC 4180 ends records with CRLF.
  return line + "\r\n";
}

}  // namespace

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string IsoUtcTime(std::chrono::system_clock::time_point time) {
  const auto since = time.time_since_epoch();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm parts{};
  ::gmtime_r(&whole, &parts);
  return FormatText("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                    parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
}

const char* ResultName(int exitCode) {
  switch (exitCode) {
    case kExitOk: return "ok";
    case kExitFailed: return "failed";
    case kExitUsage: return "usage";
    case kExitMismatch: return "mismatch";
    case kExitFileError: return "file error";
    case kExitNoProgrammer: return "no programmer";
    case kExitInterrupted: return "interrupted";
  }
  return "?";
}

std::string ResultsLogHeader() {
  return Join(std::vector<std::string>(std::begin(kColumns), std::end(kColumns)));
}

std::string ResultsLogLine(const ChipRecord& record) {
  return Join({IsoUtcTime(record.time),
               record.port,
               record.device,
               record.siliconId ? FormatText("0x%04X", record.siliconId->id) : "",
               record.siliconId ? std::to_string(record.siliconId->revision) : "",
               record.programSha256,
               record.dataSha256,
               record.serial ? std::to_string(*record.serial) : "",
               record.operations,
               ResultName(record.exitCode),
               std::to_string(record.exitCode),
               std::to_string(record.duration.count()),
               record.firstError});
}

bool ResultsLog::Append(const ChipRecord& record, std::string& error) const {
  const auto failed = [&] {
    error = TrFormat("結果ログ %s に書き込めません: %s", path.c_str(), ErrorText(errno).c_str());
    return false;
  };
  std::string reason;
  const int fd = OpenOutput(path, O_APPEND | O_CREAT, 0644, reason);
  if (fd < 0) {
    error = TrFormat("結果ログ %s に書き込めません: %s", path.c_str(), reason.c_str());
    return false;
  }
  // Under the lock, "empty, so the header goes first" and the write are one step for every writer;
  // O_APPEND puts each write at the end as one piece.
  std::string text = ResultsLogLine(record);
  struct stat status {};
  bool ok = LockFileWithin(fd, lockTimeout);
  if (!ok) {
    error = TrFormat("結果ログ %s は他のプログラムがロックしたままです", path.c_str());
  } else if (::fstat(fd, &status) != 0 || !WriteAll(fd, status.st_size == 0 ? ResultsLogHeader() + text : text)) {
    ok = failed();
  }
  ::close(fd);  // also releases the lock
  return ok;
}

}  // namespace vorel
