#include "sim/StateFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "messages/Messages.h"

namespace zentrix {
namespace {

constexpr int kMaxLinkHops = 40;  // as the kernel's limit

std::string Reason(int code) { return vorel::ErrorText(code); }

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return vorel::TrFormat("%s に書き込めません: %s", path.c_str(), reason.c_str());
}

std::string NotRegular(mode_t mode) {
  using vorel::Tr;
  if (S_ISDIR(mode)) return Tr("ディレクトリで、通常のファイルではありません");
  if (S_ISFIFO(mode)) return Tr("FIFO で、通常のファイルではありません");
  if (S_ISCHR(mode)) return Tr("キャラクターデバイスで、通常のファイルではありません");
  if (S_ISBLK(mode)) return Tr("ブロックデバイスで、通常のファイルではありません");
  if (S_ISSOCK(mode)) return Tr("ソケットで、通常のファイルではありません");
  return Tr("特殊ファイルで、通常のファイルではありません");
}

struct Descriptor {
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  bool Close() {
    const int closing = fd;
    fd = -1;
    return ::close(closing) == 0;
  }
  int fd;
};

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The end of the chain of links at `path`, and whether it is to be replaced (a regular file
// or none yet). A link inside /proc (/dev/stdout) names a process's open file: written into.
bool Resolve(const std::string& path, std::string& target, bool& replace, std::string& error) {
  target = path;
  for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      replace = errno == ENOENT;
      if (!replace) error = CannotWrite(path, Reason(errno));
      return replace;
    }
    if (!S_ISLNK(status.st_mode)) {
      replace = S_ISREG(status.st_mode);
      return true;
    }
    char folder[PATH_MAX];
    char next[PATH_MAX];
    const ssize_t length = ::readlink(target.c_str(), next, sizeof next - 1);
    if (!::realpath(FolderOf(target).c_str(), folder) || length < 0) {
      error = CannotWrite(path, Reason(errno));
      return false;
    }
    next[length] = '\0';
    const std::string canonical = folder;
    if (canonical == "/proc" || canonical.starts_with("/proc/")) {
      replace = false;
      return true;
    }
    target = next[0] == '/' ? std::string(next) : canonical + "/" + next;
  }
  error = CannotWrite(path, Reason(ELOOP));
  return false;
}

bool WriteInto(const std::string& path, const std::string& target, const std::string& text, std::string& error) {
  // Without blocking: a FIFO nobody reads fails at once. Appending: a file the shell opened
  // for appending keeps what it held.
  Descriptor out(::open(target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (out.fd < 0) {
    error = CannotWrite(path, errno == ENXIO ? vorel::Tr("読み出すプロセスがありません") : Reason(errno));
    return false;
  }
  const int flags = ::fcntl(out.fd, F_GETFL);
  if (flags < 0 || ::fcntl(out.fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || !WriteAll(out.fd, text) || !out.Close()) {
    error = CannotWrite(path, Reason(errno));
    return false;
  }
  return true;
}

bool Replace(const std::string& path, const std::string& target, const std::string& text, std::string& error) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // O_EXCL and O_NOFOLLOW: a file or link planted under this name is never written through.
  std::string temporary;
  int fd = -1;
  for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = vorel::TrFormat("%s の隣にファイルを作れません: %s", path.c_str(), Reason(errno).c_str());
    return false;
  }
  Descriptor out(fd);
  if (exists) {
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(out.fd, old.st_uid, old.st_gid) != 0) {
      old.st_mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
    }
    ::fchmod(out.fd, old.st_mode & 07777);  // should it fail, the umask's permissions stay
  }
  bool written = WriteAll(out.fd, text) && ::fsync(out.fd) == 0;
  written = out.Close() && written;
  if (!written) {
    error = CannotWrite(path, Reason(errno));
  } else if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    error = vorel::TrFormat("%s を置き換えられません: %s", path.c_str(), Reason(errno).c_str());
    written = false;
  }
  if (!written) ::unlink(temporary.c_str());
  return written;
}

}  // namespace

bool ReadStateText(const std::string& path, std::string& text, bool& missing, std::string& error) {
  text.clear();
  missing = false;
  const auto fail = [&](const std::string& reason) {
    text.clear();
    error = vorel::TrFormat("%s を読めません: %s", path.c_str(), reason.c_str());
    return false;
  };
  // Looked at before it is opened: opening a device can have effects of its own.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    missing = errno == ENOENT;
    return missing || fail(Reason(errno));
  }
  if (!S_ISREG(status.st_mode)) return fail(NotRegular(status.st_mode));
  Descriptor in(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (in.fd < 0) return fail(Reason(errno));
  if (::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode)) return fail(vorel::Tr("通常のファイルではありません"));
  const std::string tooLarge = vorel::TrFormat("%zu MiB を超えています", kMaxStateFileBytes >> 20);
  if (static_cast<std::size_t>(status.st_size) > kMaxStateFileBytes) return fail(tooLarge);
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(in.fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(Reason(errno));
    if (n == 0) return true;
    if (text.size() + static_cast<std::size_t>(n) > kMaxStateFileBytes) return fail(tooLarge);
    text.append(chunk, static_cast<std::size_t>(n));
  }
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  std::string target;
  bool replace = false;
  if (!Resolve(path, target, replace, error)) return false;
  return replace ? Replace(path, target, text, error) : WriteInto(path, target, text, error);
}

}  // namespace zentrix
