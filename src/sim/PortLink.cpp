#include "sim/PortLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zentrix {
namespace {

std::string ReadLink(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string DefaultPortsDir() {
  if (const char* dir = std::getenv("VOREL_PORTS_DIR"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/Vorel/ports";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/Vorel/ports";
}

bool CreatePortLink(const std::string& link, const std::string& target, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(link).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) {
    error = "cannot create the folder " + parent.string() + ": " + ec.message();
    return false;
  }
  struct stat info{};
  if (::lstat(link.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      error = link + " exists and is not a symbolic link; not replacing it";
      return false;
    }
    struct stat targetInfo{};
    if (::stat(link.c_str(), &targetInfo) == 0) {
      error = link + " already links to " + ReadLink(link) + ", which exists; remove the link or choose another with --link";
      return false;
    }
  }
  // A new link under a temporary name renamed over the old one: the path is
  // never missing for a host that looks at the wrong moment.
  const std::string temporary = link + ".tmp." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    error = "cannot create the link " + temporary + ": " + std::strerror(errno);
    return false;
  }
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    error = "cannot create the link " + link + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void RemovePortLink(const std::string& link, const std::string& target) {
  if (ReadLink(link) == target) ::unlink(link.c_str());
}

}  // namespace zentrix
