#include "link/PosixSerialDevice.h"

#include "link/PortNames.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "messages/Messages.h"

namespace vorel {

namespace {

using Clock = std::chrono::steady_clock;

// Rates the mode parser accepts (kSerialBaudRates) and their termios constants.
speed_t BaudConstant(int baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

tcflag_t CharacterSize(int dataBits) {
  switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// USB adapters batch input for their latency timer (often 16 ms) unless asked not to.
// Pseudo-terminals and many drivers do not know the request; that is fine.
void RequestLowLatency(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY)) return;
  serial.flags |= ASYNC_LOW_LATENCY;
  ioctl(fd, TIOCSSERIAL, &serial);
}

// The group that may use the device: the one of its node when that group may read and write
// it, else dialout, which owns the serial ports on Debian.
std::string PortGroup(const std::string& path) {
  struct stat node{};
  if (::stat(path.c_str(), &node) == 0 && (node.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP)) {
    if (const group* entry = ::getgrgid(node.st_gid); entry && entry->gr_gid != 0) return entry->gr_name;
  }
  return "dialout";
}

std::string PermissionAdvice(const std::string& path) {
  const std::string group = PortGroup(path);
  return TrFormat("アクセスが拒否されました: ユーザーを %s グループに加え (sudo adduser $USER %s)、"
                  "ログアウトしてログインし直してください。",
                  group.c_str(), group.c_str());
}

std::string InUse(const std::string& path) {
  const std::string holder = PortHolder(path);
  return holder.empty() ? Tr("ポートは他のプログラムが使用中です。")
                        : TrFormat("ポートは %s が使用中です。", holder.c_str());
}

PortOpenProblem InUseProblem(const std::string& path, PortProblem withoutHolder) {
  PortOpenProblem problem{.problem = PortProblem::InUse};
  if (!FindPortHolder(path, problem.holderPid, problem.holderName)) problem.problem = withoutHolder;
  return problem;
}

// Why open(2) refused `path`, as a sentence; the cases a user meets with a wrong port name
// get their own words, the rest the system's.
std::string OpenErrorText(const std::string& path, int error) {
  switch (error) {
    case ENOENT: {
      struct stat link{};
      char target[PATH_MAX];
      const ssize_t length = ::readlink(path.c_str(), target, sizeof target - 1);
      if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && length > 0)
        return TrFormat("%s へのシンボリックリンクですが、その先がありません。",
                        std::string(target, static_cast<std::size_t>(length)).c_str());
      return Tr("存在しません。");
    }
    case ELOOP: return Tr("シンボリックリンクが輪になっています。");
    case EISDIR: return Tr("フォルダーであり、シリアルポートではありません。");
    case ENXIO:
    case ENODEV: return Tr("その先に装置がありません (抜かれたアダプターがこのようなノードを残します)。");
    case EIO:
      return Tr("入出力エラーを返します: その先で応えるハードウェアがありません (UART のない ttyS ノードがそうです)。");
    default: break;
  }
  return ErrorText(error) + ".";
}

}  // namespace

std::string PortHolder(const std::string& path) {
  std::string pid, name;
  if (!FindPortHolder(path, pid, name)) return {};
  return name.empty() ? TrFormat("プロセス %s", pid.c_str()) : TrFormat("プロセス %s (%s)", pid.c_str(), name.c_str());
}

bool FindPortHolder(const std::string& path, std::string& pid, std::string& name) {
  struct stat node{};
  if (::stat(path.c_str(), &node) != 0) return false;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                static_cast<unsigned long long>(node.st_ino));
  // "1: FLOCK  ADVISORY  WRITE 31863 00:1b:4 0 EOF"; lines of waiters carry "->" after the number.
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, file;
    if (!(fields >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK" || file != wanted) continue;
    name.clear();
    std::ifstream comm("/proc/" + pid + "/comm");
    std::getline(comm, name);
    return true;
  }
  pid.clear();
  return false;
}

PosixSerialDevice::PosixSerialDevice(std::chrono::milliseconds timeout) : timeout(timeout) {}

PosixSerialDevice::~PosixSerialDevice() { Close(); }

bool PosixSerialDevice::Open(const std::string& path) {
  Close();
  openFailure.clear();
  openProblem = {};
  // Non-blocking: the time-outs come from poll, and a port without carrier does not hang the open.
  const int opened = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) {
    const int error = errno;
    openFailure = OpenErrorText(path, error);
    if (error == ENOENT) openProblem.problem = PortProblem::Missing;
    if (error == ENXIO || error == ENODEV || error == EIO) openProblem.problem = PortProblem::NoDevice;
    if (error == EISDIR) openProblem.problem = PortProblem::NotATerminal;
    if (error == EACCES || error == EPERM) {
      openFailure = PermissionAdvice(path);
      openProblem = {.problem = PortProblem::NotPermitted, .group = PortGroup(path)};
    }
    if (error == EBUSY) {
      openProblem = InUseProblem(path, PortProblem::LeftExclusive);
      // Another program's exclusive flag. Without a lock holder, a program that was killed left
      // it on a terminal that stayed open (a simulator's pseudo-terminal keeps it until its end).
      const std::string holder = PortHolder(path);
      openFailure = !holder.empty()
                        ? TrFormat("ポートは %s が使用中です。", holder.c_str())
                        : Tr("ポートは使用中です: 排他フラグが立っていますが、ロックを持つプログラムはありません "
                             "(強制終了されたプログラムが残したものかもしれません)。");
    }
    return false;
  }
  // TIOCEXCL turns away later opens by ordinary users but not by root; the lock turns away
  // every program that locks, root included.
  if (!isatty(opened) || tcgetattr(opened, &found) != 0) {
    const int error = errno;
    openProblem.problem = error == EIO ? PortProblem::NoDevice : PortProblem::NotATerminal;
    openFailure = error == ENOTTY ? Tr("端末の装置ではないので、シリアルポートではありえません。")
                                  : OpenErrorText(path, error);
    ::close(opened);
    return false;
  }
  if (::flock(opened, LOCK_EX | LOCK_NB) != 0 || ioctl(opened, TIOCEXCL) != 0) {
    if (errno == EWOULDBLOCK) {
      openFailure = InUse(path);
      openProblem = InUseProblem(path, PortProblem::InUse);
    }
    ::close(opened);
    return false;
  }
  fd = opened;
  RequestLowLatency(fd);
  stampPath = PowerDownStampPath(path, PortsFolder());
  return true;
}

bool PosixSerialDevice::Configure(const SerialMode& mode) {
  const speed_t speed = BaudConstant(mode.baud);
  termios tio{};
  if (fd < 0 || speed == B0 || tcgetattr(fd, &tio) != 0) return false;
  cfmakeraw(&tio);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  // Binary protocol: no software flow control (IXOFF would inject XON/XOFF bytes), no modem lines.
  tio.c_iflag &= ~(IXOFF | IXANY);
  tio.c_iflag |= INPCK;  // parity checking on; it only acts when a parity is set
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  tio.c_cflag |= CLOCAL | CREAD | CharacterSize(mode.dataBits);
  switch (mode.parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (mode.stopTenths > 10) tio.c_cflag |= CSTOPB;  // termios knows no 1.5; it is 2 here
  // VMIN 1: an empty queue gives EAGAIN, so a read of 0 bytes can only mean a hang-up.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

void PosixSerialDevice::Purge() {
  if (fd >= 0) tcflush(fd, TCIOFLUSH);
}

PosixSerialDevice::WaitResult PosixSerialDevice::WaitFor(short events, Clock::time_point deadline) const {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return WaitResult::HungUp;
    }
    // With data still queued a hang-up reports readable too; the read then drains it first.
    if (ready > 0) return (p.revents & events) ? WaitResult::Ready : WaitResult::HungUp;
    if (Clock::now() >= deadline) return WaitResult::TimedOut;
  }
}

bool PosixSerialDevice::WriteByte(std::uint8_t byte) {
  if (fd < 0) return false;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const ssize_t written = ::write(fd, &byte, 1);
    if (written == 1) return true;
    if (written < 0 && errno != EINTR && errno != EAGAIN) return false;  // EIO: the port is gone
    if (WaitFor(POLLOUT, deadline) != WaitResult::Ready) return false;
  }
}

int PosixSerialDevice::Read(std::uint8_t* buffer, std::size_t n) {
  if (fd < 0) return -1;
  if (n == 0) return 0;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    switch (WaitFor(POLLIN, deadline)) {
      case WaitResult::TimedOut: return 0;
      case WaitResult::HungUp: return -1;
      case WaitResult::Ready: break;
    }
    const ssize_t got = ::read(fd, buffer, std::min<std::size_t>(n, INT_MAX));
    if (got > 0) return static_cast<int>(got);
    // Readable but empty is end of file: an unplugged adapter or a closed pseudo-terminal peer.
    if (got == 0) return -1;
    if (errno != EINTR && errno != EAGAIN) return -1;
  }
}

bool PosixSerialDevice::BytesWaiting(std::size_t& count) {
  int waiting = 0;
  if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0) return false;
  count = static_cast<std::size_t>(waiting);
  return true;
}

void PosixSerialDevice::Close() {
  if (fd < 0) return;
  // The exclusive flag and the settings live on the tty, not on this descriptor: a terminal
  // that turned out not to be a programmer is handed back as it was.
  ioctl(fd, TIOCNXCL);
  tcsetattr(fd, TCSANOW, &found);
  ::close(fd);
  fd = -1;
  stampPath.clear();
}

bool PosixSerialDevice::KeepPowerDownStamp(std::int64_t nanoseconds) {
  if (fd < 0) return false;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(stampPath).parent_path(), error);
  const int file = ::open(stampPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (file < 0) return false;
  const std::string text = std::to_string(nanoseconds) + "\n";
  const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(file) == 0 && written;
}

std::optional<std::int64_t> PosixSerialDevice::PowerDownStamp() const {
  if (fd < 0) return std::nullopt;
  const int file = ::open(stampPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  char text[32] = {};
  const ssize_t n = ::read(file, text, sizeof text - 1);
  ::close(file);
  char* end = nullptr;
  errno = 0;
  const long long value = n > 0 ? std::strtoll(text, &end, 10) : 0;
  // Only a whole number as written; anything else is no stamp.
  if (n <= 0 || errno != 0 || end == text || *end != '\n') return std::nullopt;
  return value;
}

}  // namespace vorel
