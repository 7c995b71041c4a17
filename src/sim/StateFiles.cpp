#include "sim/StateFiles.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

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

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (1 for ASCII), 0 if there is none.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  const unsigned char second = length > 1 ? at(i + 1) : 0;
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F)) {
    return 0;
  }
  return length;
}

// The end of the string whose opening quote is at `at` (one past its closing quote).
std::size_t StringEnd(const std::string& text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// The end of the (valid) value that starts at `at`, and how deep it nests: one pass with a
// counter, no recursion.
std::size_t ValueEnd(const std::string& text, std::size_t at, int& depth) {
  depth = 0;
  if (text[at] == '"') return StringEnd(text, at);
  if (text[at] != '[' && text[at] != '{') return text.find_first_of(",}] \t\r\n", at);
  int open = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = StringEnd(text, i) - 1;
    } else if (c == '[' || c == '{') {
      depth = std::max(depth, ++open);
    } else if ((c == ']' || c == '}') && --open == 0) {
      return i + 1;
    }
  }
  return text.size();
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  const std::size_t next = text.find_first_not_of(" \t\r\n", at);
  return next == std::string::npos ? text.size() : next;
}

}  // namespace

bool SplitStateText(const std::string& text, std::vector<StateMember>& members, bool& notObject) {
  members.clear();
  notObject = false;
  // Checked first as a whole, without building anything, so the scan below meets valid JSON only.
  if (!nlohmann::json::accept(text)) return false;
  std::size_t at = SkipBlanks(text, 0);
  if (text[at] != '{') {
    notObject = true;
    return false;
  }
  at = SkipBlanks(text, at + 1);
  while (text[at] == '"') {
    StateMember member;
    const std::size_t keyEnd = StringEnd(text, at);
    member.keyText = text.substr(at, keyEnd - at);
    member.key = nlohmann::json::parse(member.keyText).get<std::string>();
    at = SkipBlanks(text, SkipBlanks(text, keyEnd) + 1);  // past the colon
    const std::size_t valueEnd = ValueEnd(text, at, member.depth);
    member.text = text.substr(at, valueEnd - at);
    std::erase_if(members, [&](const StateMember& earlier) { return earlier.key == member.key; });
    members.push_back(std::move(member));
    at = SkipBlanks(text, valueEnd);
    if (text[at] == ',') at = SkipBlanks(text, at + 1);
  }
  return true;
}

std::string TextExcerpt(std::string_view text) {
  if (text.size() <= kQuotedTextLimit) return std::string(text);
  std::size_t cut = kQuotedTextLimit;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  return vorel::TrFormat("%s… (%zu バイト)", std::string(text.substr(0, cut)).c_str(), text.size());
}

std::string PrintableText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = Utf8Length(text, i);
    const bool control = (length == 1 && ((byte < 0x20 && byte != '\t') || byte == 0x7F)) ||
                         (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (length != 0 && !control) {
      shown.append(text.substr(i, length));
      i += length;
      continue;
    }
    if (length == 0) length = 1;
    for (std::size_t k = 0; k < length; ++k) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[i + k]));
      shown += escaped;
    }
    i += length;
  }
  return shown;
}

}  // namespace zentrix
