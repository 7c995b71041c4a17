#include "sim/PortLink.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "messages/Messages.h"

namespace zentrix {
namespace {

std::string ReadLink(const std::string& path) {
  char buffer[4096];
  const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

bool CreateParent(const std::string& path, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec)
    error = vorel::TrFormat("フォルダー %s を作れません: %s", parent.c_str(), vorel::ErrorText(ec.value()).c_str());
  return !ec;
}

// The lock file still is the file `fd` locked (a simulator ending in between removes it).
bool StillThere(int fd, const std::string& path) {
  struct stat opened{}, named{};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

std::string HolderOf(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
  return pid;
}

}  // namespace

PortLinkLock::~PortLinkLock() { Release(); }

bool PortLinkLock::Acquire(const std::string& link, std::string& error) {
  Release();
  if (!CreateParent(link, error)) return false;
  const std::string lockPath = link + ".lock";
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool created = false;
    int opened = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (opened < 0 && errno == ENOENT) {
      // A new lock file is locked before it appears under its name, so that nobody sees it
      // unlocked and takes the link for stale.
      std::string temporary = lockPath + ".XXXXXX";
      opened = ::mkostemp(temporary.data(), O_CLOEXEC);
      if (opened < 0) {
        error = vorel::TrFormat("%s を作れません: %s", lockPath.c_str(), vorel::ErrorText(errno).c_str());
        return false;
      }
      // Readable by all: a host of another user looks at it to tell a stale link.
      const bool placed = ::fchmod(opened, 0644) == 0 && ::flock(opened, LOCK_EX) == 0 &&
                          ::link(temporary.c_str(), lockPath.c_str()) == 0;
      ::unlink(temporary.c_str());
      if (!placed) {
        ::close(opened);
        continue;  // another simulator was quicker; look again
      }
      created = true;
    } else if (opened < 0) {
      error = vorel::TrFormat("%s を開けません: %s", lockPath.c_str(), vorel::ErrorText(errno).c_str());
      return false;
    } else if (::flock(opened, LOCK_EX | LOCK_NB) != 0) {
      // A host holds a shared lock for a moment while it looks; a simulator holds it for good.
      const std::string holder = HolderOf(opened);
      ::close(opened);
      if (attempt < 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      error = holder.empty()
                  ? vorel::TrFormat(
                        "%s はほかの zentrix-sim が使っています。それを止めるか、--link で別のリンクを選んでください",
                        link.c_str())
                  : vorel::TrFormat(
                        "%s はほかの zentrix-sim (プロセス %s) が使っています。それを止めるか、--link で別のリンクを"
                        "選んでください",
                        link.c_str(), holder.c_str());
      return false;
    }
    if (!StillThere(opened, lockPath)) {
      ::close(opened);
      continue;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(opened, 0) != 0 || ::pwrite(opened, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
      error = vorel::TrFormat("%s に書き込めません: %s", lockPath.c_str(), vorel::ErrorText(errno).c_str());
      ::close(opened);
      return false;
    }
    path = lockPath;
    fd = opened;
    inherited = !created;
    return true;
  }
  error = vorel::TrFormat("ロック %s を取れません: 変わり続けています", lockPath.c_str());
  return false;
}

void PortLinkLock::Release() {
  if (fd < 0) return;
  // Removed while still held: a simulator that opened it meanwhile finds it gone and looks again.
  ::unlink(path.c_str());
  ::close(fd);
  fd = -1;
  path.clear();
  inherited = false;
}

std::string DefaultPortsDir() {
  if (const char* dir = std::getenv("VOREL_PORTS_DIR"); dir && *dir) return dir;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/Vorel/ports";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/Vorel/ports";
}

bool CreatePortLink(const std::string& link, const std::string& target, std::string& error, bool replaceStale) {
  if (!CreateParent(link, error)) return false;
  struct stat info{};
  if (::lstat(link.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      error = vorel::TrFormat("%s はシンボリックリンクではないので、置き換えません", link.c_str());
      return false;
    }
    struct stat targetInfo{};
    if (!replaceStale && ::stat(link.c_str(), &targetInfo) == 0) {
      error = vorel::TrFormat(
          "%s は既に %s へのリンクで、リンク先があります。リンクを消すか、--link で別のものを選んでください",
          link.c_str(), ReadLink(link).c_str());
      return false;
    }
  }
  // A new link under a temporary name renamed over the old one: the path is
  // never missing for a host that looks at the wrong moment.
  const std::string temporary = link + ".tmp." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target.c_str(), temporary.c_str()) != 0) {
    error = vorel::TrFormat("リンク %s を作れません: %s", temporary.c_str(), vorel::ErrorText(errno).c_str());
    return false;
  }
  if (::rename(temporary.c_str(), link.c_str()) != 0) {
    error = vorel::TrFormat("リンク %s を作れません: %s", link.c_str(), vorel::ErrorText(errno).c_str());
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

void RemovePortLink(const std::string& link, const std::string& target) {
  if (ReadLink(link) == target) ::unlink(link.c_str());
}

}  // namespace zentrix
