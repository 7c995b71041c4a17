#include "hexfile/FileAccess.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "messages/Messages.h"

namespace vorel {

namespace {

// As the kernel's own limit on links followed in one path.
constexpr int kMaxLinkHops = 40;

std::string SystemReason(int code) { return ErrorText(code); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd(fd) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd; }
  // Closes now, so that a failing close (a full disk on NFS) can be reported.
  bool Close() {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0;
  }

 private:
  int fd;
};

// Why a file that is no regular file is refused.
const char* NotRegularText(mode_t mode) {
  if (S_ISDIR(mode)) return Tr("ディレクトリで、通常のファイルではありません");
  if (S_ISFIFO(mode)) return Tr("FIFO で、通常のファイルではありません");
  if (S_ISCHR(mode)) return Tr("キャラクターデバイスで、通常のファイルではありません");
  if (S_ISBLK(mode)) return Tr("ブロックデバイスで、通常のファイルではありません");
  if (S_ISSOCK(mode)) return Tr("ソケットで、通常のファイルではありません");
  return Tr("特殊ファイルで、通常のファイルではありません");
}

std::string TooLargeText(std::size_t bytes) {
  if (bytes % (std::size_t{1} << 20) == 0) return TrFormat("%zu MiB を超えています", bytes >> 20);
  return TrFormat("%zu バイトを超えています", bytes);
}

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return TrFormat("%s に書き込めません: %s", path.c_str(), reason.c_str());
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a write to a path lands: the path itself, or the end of its chain of links.
struct OutputTarget {
  std::string path;
  bool replace = false;  // a regular file, or none yet: temporary file and rename
};

// Follows the links at the end of `path`. A link inside /proc (/dev/stdout leads to
// /proc/self/fd/1) stands for an open file of a process, not for a name to replace: the
// write goes through it, as into a terminal or a FIFO.
bool ResolveOutput(const std::string& path, OutputTarget& target, std::string& error) {
  std::string current = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0) {
      if (errno != ENOENT) {
        error = CannotWrite(path, SystemReason(errno));
        return false;
      }
      target = {current, true};  // a new file, also where a dangling link points
      return true;
    }
    if (!S_ISLNK(status.st_mode)) {
      target = {current, S_ISREG(status.st_mode)};
      return true;
    }
    char folder[PATH_MAX];
    char next[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), next, sizeof next - 1);
    if (!::realpath(FolderOf(current).c_str(), folder) || length < 0) {
      error = CannotWrite(path, SystemReason(errno));
      return false;
    }
    next[length] = '\0';
    const std::string canonicalFolder = folder;
    if (canonicalFolder == "/proc" || canonicalFolder.starts_with("/proc/")) {
      target = {current, false};
      return true;
    }
    current = next[0] == '/' ? std::string(next) : canonicalFolder + "/" + next;
  }
  error = CannotWrite(path, SystemReason(ELOOP));
  return false;
}

// Into a terminal, a FIFO, a device or an open file named through /proc. Opened without
// blocking, so a FIFO nobody reads fails at once instead of waiting for a reader; appending,
// so a file the shell opened for appending is not overwritten from its start.
bool WriteInto(const std::string& path, const std::string& target, const std::string& text, std::string& error) {
  std::string reason;
  FileDescriptor fd(OpenOutput(target, O_APPEND, 0, reason));
  if (fd.Get() < 0) {
    error = CannotWrite(path, reason);
    return false;
  }
  if (!WriteAll(fd.Get(), text) || !fd.Close()) {
    error = CannotWrite(path, SystemReason(errno));
    return false;
  }
  return true;
}

// A temporary file beside the target, then a rename over it. The temporary is created with
// O_EXCL and O_NOFOLLOW: a planted file or link of the same name is never written through.
bool ReplaceFile(const std::string& path, const std::string& target, const std::string& text, std::string& error) {
  static std::atomic<unsigned> serial{0};
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  std::string temp;
  int created = -1;
  for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    created = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (created < 0 && errno != EEXIST) break;
  }
  if (created < 0) {
    error = TrFormat("%s の隣にファイルを作れません: %s", path.c_str(), SystemReason(errno).c_str());
    return false;
  }
  FileDescriptor fd(created);
  if (exists) {
    // Only root may give a file away; anyone else's copy simply becomes theirs.
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
      old.st_mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    }
    // Should this fail, the umask's permissions stay: the contents matter more than the mode.
    ::fchmod(fd.Get(), old.st_mode & 07777);
  }
  bool written = WriteAll(fd.Get(), text) && ::fsync(fd.Get()) == 0;
  written = fd.Close() && written;
  if (!written) {
    error = CannotWrite(path, SystemReason(errno));
  } else if (std::rename(temp.c_str(), target.c_str()) != 0) {
    error = TrFormat("%s を置き換えられません: %s", path.c_str(), SystemReason(errno).c_str());
    written = false;
  }
  if (!written) ::unlink(temp.c_str());
  return written;
}

}  // namespace

int OpenOutput(const std::string& path, int flags, unsigned mode, std::string& reason) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | flags, static_cast<mode_t>(mode));
  if (fd < 0) {
    reason = errno == ENXIO ? Tr("読み出すプロセスがありません") : SystemReason(errno);
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    reason = SystemReason(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason) {
  text.clear();
  // Looked at before it is opened: opening some devices has effects of its own (a serial
  // port's modem lines change, a tape rewinds).
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    reason = SystemReason(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    reason = NotRegularText(status.st_mode);
    return false;
  }
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) {
    reason = SystemReason(errno);
    return false;
  }
  // The name may have been swapped for something else in between.
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    reason = Tr("通常のファイルではありません");
    return false;
  }
  const std::string tooLarge = TooLargeText(maxBytes);
  if (static_cast<std::size_t>(status.st_size) > maxBytes) {
    reason = tooLarge;
    return false;
  }
  text.reserve(static_cast<std::size_t>(status.st_size));
  // Bounded while reading too: a file may grow, and some report no size at all.
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = SystemReason(errno);
      text.clear();
      return false;
    }
    if (n == 0) return true;
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      reason = tooLarge;
      text.clear();
      return false;
    }
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

bool WriteFileSafely(const std::string& path, const std::string& text, std::string& error) {
  error.clear();
  if (path.empty()) {
    error = Tr("ファイル名がありません");
    return false;
  }
  OutputTarget target;
  if (!ResolveOutput(path, target, error)) return false;
  return target.replace ? ReplaceFile(path, target.path, text, error) : WriteInto(path, target.path, text, error);
}

}  // namespace vorel
