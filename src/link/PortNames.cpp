#include "link/PortNames.h"

#include <cstdlib>
#include <filesystem>

namespace vorel {

std::string PortsFolder() {
  if (const char* dir = std::getenv("VOREL_PORTS_DIR"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/Vorel/ports";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/Vorel/ports";
}

int ComPortNumber(std::string_view name) {
  if (name.size() < 4 || name.size() > 6) return 0;
  for (int i = 0; i < 3; ++i)
    if ((name[i] | 0x20) != "com"[i]) return 0;
  int n = 0;
  for (char c : name.substr(3)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string ResolvePortName(std::string_view deviceName, const std::string& portsFolder) {
  const int n = ComPortNumber(deviceName);
  if (n <= 0) return std::string(deviceName);
  std::error_code error;
  const std::filesystem::path link = std::filesystem::path(portsFolder) / ("COM" + std::to_string(n));
  if (std::filesystem::is_symlink(link, error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (!error) return (target.is_absolute() ? target : link.parent_path() / target).string();
  }
  return "/dev/ttyS" + std::to_string(n - 1);
}

}  // namespace vorel
