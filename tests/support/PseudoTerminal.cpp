#include "support/PseudoTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

namespace vorel::test {

PseudoTerminal::PseudoTerminal() {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || !ptsname(fd)) {
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "no pseudo-terminal available";
    return;
  }
  // The master side passes bytes unchanged too.
  termios tio{};
  if (tcgetattr(fd, &tio) == 0) {
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
  }
  master = fd;
  slavePath = ptsname(fd);
}

PseudoTerminal::~PseudoTerminal() {
  StopAnswering();
  CloseMaster();
}

bool PseudoTerminal::Write(const std::vector<std::uint8_t>& bytes) {
  return master >= 0 && ::write(master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<std::uint8_t> PseudoTerminal::Read(std::size_t n, std::chrono::milliseconds timeout) {
  std::vector<std::uint8_t> bytes;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (master >= 0 && bytes.size() < n) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{master, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 || !(p.revents & POLLIN)) break;
    std::uint8_t buffer[256];
    const ssize_t got = ::read(master, buffer, std::min(sizeof buffer, n - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

void PseudoTerminal::CloseMaster() {
  if (master < 0) return;
  ::close(master);
  master = -1;
}

void PseudoTerminal::Answer(std::function<int(std::uint8_t)> reply) {
  StopAnswering();
  stop = false;
  answerer = std::thread([this, reply = std::move(reply)] {
    while (!stop) {
      pollfd p{master, POLLIN, 0};
      // A short poll so that StopAnswering is noticed.
      if (::poll(&p, 1, 10) <= 0) continue;
      if (!(p.revents & POLLIN)) {
        // No slave side open (yet, or any more): the master reports a hang-up at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      std::uint8_t byte = 0;
      if (::read(master, &byte, 1) != 1) continue;
      const int answer = reply(byte);
      if (answer < 0) continue;
      const std::uint8_t out = static_cast<std::uint8_t>(answer);
      if (::write(master, &out, 1) != 1) return;
    }
  });
}

void PseudoTerminal::StopAnswering() {
  stop = true;
  if (answerer.joinable()) answerer.join();
}

}  // namespace vorel::test
