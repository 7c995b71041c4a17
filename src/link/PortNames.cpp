#include "link/PortNames.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "messages/Messages.h"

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

std::string PortLinkPath(std::string_view deviceName, const std::string& portsFolder) {
  const int n = ComPortNumber(deviceName);
  if (n <= 0) return {};
  return (std::filesystem::path(portsFolder) / ("COM" + std::to_string(n))).string();
}

std::string StaleSimulatorLink(const std::string& linkPath) {
  std::error_code error;
  if (linkPath.empty() || !std::filesystem::is_symlink(linkPath, error)) return {};
  const std::string lockPath = linkPath + ".lock";
  const int lock = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (lock < 0) return {};
  // A shared lock is refused while the simulator holds its exclusive one; taken, it is
  // given back at once.
  const bool held = ::flock(lock, LOCK_SH | LOCK_NB) != 0;
  char text[32] = {};
  const ssize_t n = held ? 0 : ::pread(lock, text, sizeof text - 1, 0);
  ::close(lock);
  if (held) return {};
  std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  if (pid.empty())
    return TrFormat("リンク %s を作ったシミュレーターはもう動いていません。zentrix-sim を起動し直してください。",
                    linkPath.c_str());
  return TrFormat(
      "リンク %s を作ったシミュレーター (プロセス %s) はもう動いていません。zentrix-sim を起動し直してください。",
      linkPath.c_str(), pid.c_str());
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

std::string PowerDownStampPath(const std::string& devicePath, const std::string& portsFolder) {
  std::error_code error;
  std::string name = std::filesystem::canonical(devicePath, error).string();
  if (error) name = devicePath;
  for (char& c : name)
    if (c == '/') c = '%';
  return (std::filesystem::path(portsFolder) / ".power-down" / name).string();
}

}  // namespace vorel
