// A programmer out of step with the host, over pseudo-terminals: a line that floods 0xA5,
// and the real zentrix-sim left inside a command by a host that crashed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "cli/ChildProcess.h"
#include "cli/CliTestSupport.h"
#include "cli/VorelCli.h"
#include "support/PseudoTerminal.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using namespace std::chrono_literals;

// Before: every acknowledge and every reply byte was 0xA5, read exited 0 and the file held
// 0x25A5 words.
TEST(ConfusedProgrammerTest, ALineThatFloodsAcknowledgesFailsTheReadAndWritesNoFile) {
  PseudoTerminal pty;
  ASSERT_EQ(::fcntl(pty.MasterFd(), F_SETFL, O_NONBLOCK), 0);
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    const std::vector<std::uint8_t> bytes(512, 0xA5);
    while (!stop) {
      pollfd p{pty.MasterFd(), POLLOUT, 0};
      if (::poll(&p, 1, 10) == 1) [[maybe_unused]] const ssize_t n = ::write(pty.MasterFd(), bytes.data(), bytes.size());
    }
  });
  TempFolder folder;
  const std::string out = (folder.Path() / "chip.hex").string();
  const CliOutcome outcome =
      RunVorelCli({"--port", pty.SlavePath(), "--device", "PIC16F84A", "read", "-o", out}, {.serialTimeout = 50ms});
  stop = true;
  flood.join();
  EXPECT_EQ(outcome.code, kExitFailed);
  EXPECT_EQ(outcome.err, "vorel-cli: Read failed\nvorel-cli: unexpected bytes from the programmer\n");
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The crashed host sent LoadDataWord's command byte, read its acknowledge, sent the code
// and nothing more. The next
// run's first ping is the command's data and goes unanswered; the simulator gives the command
// up after 500 ms without a byte, and the presence check's second ping, one read time-out
// later, finds it. Before, the run reported no programmer.
TEST(ConfusedProgrammerTest, AProgrammerLeftInsideACommandIsBroughtBack) {
  TempFolder folder;
  const std::string link = (folder.Path() / "COM9").string();
  ChildProcess sim;
  ASSERT_TRUE(sim.Start({ZENTRIX_SIM_EXECUTABLE, "--device", "PIC16F84A", "--link", link}));
  std::string ready;
  ASSERT_TRUE(sim.ReadLine(ready, 10s));
  ASSERT_EQ(ready, "ready " + link);
  {
    const int crashed = ::open(link.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(crashed, 0);
    termios raw{};
    ASSERT_EQ(tcgetattr(crashed, &raw), 0);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(crashed, TCSANOW, &raw), 0);
    const std::uint8_t command = 0x12, code = 0x02;
    std::uint8_t acknowledge = 0;
    pollfd p{crashed, POLLIN, 0};
    ASSERT_EQ(::write(crashed, &command, 1), 1);
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    ASSERT_EQ(::read(crashed, &acknowledge, 1), 1);
    ASSERT_EQ(acknowledge, 0xA5);
    ASSERT_EQ(::write(crashed, &code, 1), 1);
    ::close(crashed);
  }
  ScopedEnv ports("VOREL_PORTS_DIR", folder.Path().string());
  const CliOutcome outcome =
      RunVorelCli({"--port", "COM9", "--device", "PIC16F84A", "version"}, {.serialTimeout = 800ms});
  EXPECT_EQ(outcome.code, kExitOk) << outcome.err;
  EXPECT_EQ(outcome.out, "Firmware Version 1.5QN\n");
}

}  // namespace
}  // namespace vorel::test
