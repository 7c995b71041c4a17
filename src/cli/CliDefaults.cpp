#include "cli/CliDefaults.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "hexfile/FileAccess.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr std::size_t kMaxDefaultsFileBytes = 64 * 1024;

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// True when the variable is set and not empty.
bool TakeEnvironment(const char* name, std::string& value) {
  const char* set = std::getenv(name);
  if (!set || !*set) return false;
  value = set;
  return true;
}

}  // namespace

std::string DefaultsFilePath() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/Vorel/vorel-cli.conf";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/Vorel/vorel-cli.conf";
}

bool ParseDefaultsFile(const std::string& text, const std::string& path, CliDefaults& defaults, std::string& error) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = path + ":" + std::to_string(number);
    const std::size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? line : Trimmed(line.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : Trimmed(line.substr(equals + 1));
    if (key != "port" && key != "device") {
      error = TrFormat("%s: 知らないキー '%s' です (port = COMn|PATH、device = NAME)", where.c_str(),
                       InputExcerpt(key).c_str());
      return false;
    }
    if (equals == std::string::npos || value.empty()) {
      error = TrFormat("%s: %s には値が必要です (%s = ...)", where.c_str(), key.c_str(), key.c_str());
      return false;
    }
    if (key == "port") {
      defaults.port = value;
    } else {
      defaults.device = value;
      defaults.deviceFrom = where;
    }
  }
  return true;
}

bool LoadCliDefaults(CliDefaults& defaults, std::string& error) {
  defaults = {};
  const std::string path = DefaultsFilePath();
  struct stat status{};
  if (::stat(path.c_str(), &status) == 0 || errno != ENOENT) {
    std::string text, reason;
    if (!ReadRegularFile(path, kMaxDefaultsFileBytes, text, reason)) {
      error = TrFormat("既定値ファイル %s を読めません: %s", path.c_str(), reason.c_str());
      return false;
    }
    if (!ParseDefaultsFile(text, path, defaults, error)) return false;
  }
  TakeEnvironment("VOREL_PORT", defaults.port);
  if (TakeEnvironment("VOREL_DEVICE", defaults.device)) defaults.deviceFrom = "VOREL_DEVICE";
  return true;
}

}  // namespace vorel
