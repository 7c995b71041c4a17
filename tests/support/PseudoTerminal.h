#pragma once
// A pseudo-terminal for tests of the real serial device: the test holds the master side and
// plays the programmer on it; the code under test opens SlavePath() like any serial port.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vorel::test {

class PseudoTerminal {
 public:
  PseudoTerminal();  // fails the current test if no pseudo-terminal can be made
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool Valid() const { return master >= 0; }
  const std::string& SlavePath() const { return slavePath; }
  int MasterFd() const { return master; }

  bool Write(const std::vector<std::uint8_t>& bytes);
  // Reads until `n` bytes arrived or `timeout` passed.
  std::vector<std::uint8_t> Read(std::size_t n, std::chrono::milliseconds timeout);
  // Closes the master side: the slave sees a hang-up.
  void CloseMaster();

  // Answers every byte the host sends with reply(byte) (nothing for a negative value) on a
  // thread of its own, until StopAnswering or destruction.
  void Answer(std::function<int(std::uint8_t)> reply);
  void StopAnswering();

 private:
  int master = -1;
  std::string slavePath;
  std::thread answerer;
  std::atomic<bool> stop{false};
};

}  // namespace vorel::test
