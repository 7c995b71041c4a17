#include "link/PosixSerialDevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace vorel {

namespace {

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
    default: return 0;
  }
}

// USB adapters batch input for their latency timer (often 16 ms) unless asked not to.
void RequestLowLatency(int fd) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
  }
}

}  // namespace

PosixSerialDevice::PosixSerialDevice(std::chrono::milliseconds timeout) : timeout(timeout) {}

PosixSerialDevice::~PosixSerialDevice() { Close(); }

bool PosixSerialDevice::Open(const std::string& path) {
  Close();
  const int opened = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return false;
  // Exclusive: flock keeps out other programs that lock; TIOCEXCL keeps out every later open of a tty.
  if (::flock(opened, LOCK_EX | LOCK_NB) != 0 || (isatty(opened) && ioctl(opened, TIOCEXCL) != 0)) {
    ::close(opened);
    return false;
  }
  fd = opened;
  RequestLowLatency(fd);
  return true;
}

bool PosixSerialDevice::Configure(const SerialMode& mode) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return false;
  const speed_t speed = BaudConstant(mode.baud);
  if (speed == 0) return false;
  cfmakeraw(&tio);
  cfsetispeed(&tio, speed);
  cfsetospeed(&tio, speed);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  tio.c_cflag |= sizes[mode.dataBits - 5];
  switch (mode.parity) {
    case 'E': tio.c_cflag |= PARENB; break;
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (mode.parity != 'N') tio.c_iflag |= INPCK;
  if (mode.stopTenths > 10) tio.c_cflag |= CSTOPB;  // 1.5 stop bits is 2 here
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &tio) == 0;
}

void PosixSerialDevice::Purge() {
  if (fd >= 0) tcflush(fd, TCIOFLUSH);
}

bool PosixSerialDevice::WaitFor(short events, std::chrono::steady_clock::time_point deadline, bool& hungUp) {
  hungUp = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      hungUp = true;
      return false;
    }
    if (ready == 0) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      continue;
    }
    if (p.revents & events) return true;
    // Hang-up or error without data: the adapter is gone.
    hungUp = true;
    return false;
  }
}

bool PosixSerialDevice::WriteByte(std::uint8_t byte) {
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const ssize_t written = ::write(fd, &byte, 1);
    if (written == 1) return true;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN) return false;
    bool hungUp = false;
    if (!WaitFor(POLLOUT, deadline, hungUp)) return false;
  }
}

int PosixSerialDevice::Read(std::uint8_t* buffer, std::size_t n) {
  if (fd < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, n);
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return -1;  // end of file: the other side is gone
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return -1;  // EIO when an adapter is unplugged or a pty peer hangs up
    bool hungUp = false;
    if (!WaitFor(POLLIN, deadline, hungUp)) return hungUp ? -1 : 0;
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
  ::close(fd);
  fd = -1;
}

}  // namespace vorel
