// What the user is told when a port cannot be opened, and what a closed port is left like.
// Real pseudo-terminals; the permission case drops to an unprivileged user in a child process.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/file.h>

#include <fstream>

#include "link/PortNames.h"
#include "link/PosixSerialDevice.h"
#include "link/ProgrammerPort.h"
#include "link/Startup.h"
#include "support/PseudoTerminal.h"
#include "support/Recorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kMode = "baud=38400 parity=N data=8 stop=1";

std::string ThisProcess() {
  std::string name;
  std::ifstream comm("/proc/self/comm");
  std::getline(comm, name);
  return "プロセス " + std::to_string(::getpid()) + " (" + name + ")";
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         cfgetispeed(&a) == cfgetispeed(&b) && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(PortProblemsTest, ASecondOpenerIsToldWhichProcessHoldsThePort) {
  PseudoTerminal pty;
  RecordingMessageSink messages;
  CProgrammerPort holder(nullptr, std::make_unique<PosixSerialDevice>(50ms));
  CProgrammerPort second(&messages, std::make_unique<PosixSerialDevice>(50ms));
  holder.OpenPath(pty.SlavePath(), kMode);
  ASSERT_TRUE(holder.IsConnected());
  EXPECT_EQ(PortHolder(pty.SlavePath()), ThisProcess());
  second.OpenPath(pty.SlavePath(), kMode);
  EXPECT_FALSE(second.IsConnected());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Cannot open " + pty.SlavePath() + ".\nポートは " + ThisProcess() + " が使用中です。");
  EXPECT_EQ(second.OpenProblem().problem, PortProblem::InUse);
  EXPECT_EQ(second.OpenProblem().path, pty.SlavePath());
  EXPECT_EQ(second.OpenProblem().holderPid, std::to_string(::getpid()));
  holder.Disconnect();
  EXPECT_EQ(PortHolder(pty.SlavePath()), "");
}

// A terminal that is not a programmer, or one whose mode text is refused, is handed back with
// its own settings and without the exclusive flag.
TEST(PortProblemsTest, EveryCloseGivesTheTerminalBackAsItWasFound) {
  PseudoTerminal pty;
  const int probe = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(probe, 0);
  // A terminal as a shell leaves it: line-buffered, echoing, with XON/XOFF and CR/LF mapping.
  termios found{};
  ASSERT_EQ(tcgetattr(probe, &found), 0);
  found.c_lflag |= ICANON | ECHO | ISIG;
  found.c_iflag |= ICRNL | IXON;
  found.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(probe, TCSANOW, &found), 0);
  ASSERT_EQ(tcgetattr(probe, &found), 0);

  RecordingMessageSink messages;
  CProgrammerPort port(&messages, std::make_unique<PosixSerialDevice>(10ms));
  const auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    termios now{};
    ASSERT_EQ(tcgetattr(probe, &now), 0);
    EXPECT_TRUE(SameSettings(now, found));
    int exclusive = 1;
    ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
  };

  EXPECT_FALSE(ConnectPath(port, pty.SlavePath(), messages));  // nothing answers the presence check
  check("no programmer");
  port.OpenPath(pty.SlavePath(), "baud=12345");
  EXPECT_FALSE(port.IsConnected());
  check("mode text refused");
  port.OpenPath(pty.SlavePath(), kMode);
  ASSERT_TRUE(port.IsConnected());
  termios raw{};
  ASSERT_EQ(tcgetattr(probe, &raw), 0);
  EXPECT_EQ(raw.c_lflag & ICANON, 0u) << "raw while connected";
  ShutdownPort(port);
  check("disconnected");
  ::close(probe);
}

// COM4 links to a terminal; what its lock file says decides whether it may be opened.
TEST(PortProblemsTest, ALinkWhoseSimulatorHasGoneIsNotOpened) {
  PseudoTerminal pty;
  TempFolder folder;
  const std::string link = (folder.Path() / "COM4").string();
  ASSERT_EQ(::symlink(pty.SlavePath().c_str(), link.c_str()), 0);
  ScopedEnv ports("VOREL_PORTS_DIR", folder.Path().string());
  std::ofstream(link + ".lock") << "4242\n";
  const int lock = ::open((link + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(lock, 0);

  RecordingMessageSink messages;
  CProgrammerPort port(&messages, std::make_unique<PosixSerialDevice>(10ms));
  const std::string definition = "COM4: " + std::string(kMode);
  {
    SCOPED_TRACE("the lock file is there and nobody holds it: its simulator was killed");
    port.Open(definition);
    EXPECT_FALSE(port.IsConnected());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Cannot open " + pty.SlavePath() + ".\nリンク " + link +
                                          " を作ったシミュレーター (プロセス 4242) はもう動いていません。"
                                          "zentrix-sim を起動し直してください。");
    EXPECT_EQ(PortHolder(pty.SlavePath()), "") << "the terminal was not opened";
    port.OpenPath(link, kMode);
    EXPECT_FALSE(port.IsConnected()) << "nor through the link's own path";
  }
  {
    SCOPED_TRACE("a live simulator holds the lock");
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    port.Open(definition);
    EXPECT_TRUE(port.IsConnected());
    port.Disconnect();
    ::close(lock);
  }
  {
    SCOPED_TRACE("no lock file: a link of the user's own");
    std::filesystem::remove(link + ".lock");
    port.Open(definition);
    EXPECT_TRUE(port.IsConnected());
  }
  EXPECT_EQ(messages.shown.size(), 2u);
}

// Run as an ordinary user: root opens any node. As root the test drops to nobody in a child;
// as an ordinary user it takes its own permission away from the pseudo-terminal it owns.
TEST(PortProblemsTest, AMissingPermissionSaysHowToGetIt) {
  PseudoTerminal pty;
  const std::string path = pty.SlavePath();
  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const bool root = ::geteuid() == 0;
  if (!root) {
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    PosixSerialDevice device(10ms);
    const bool opened = device.Open(path);
    const std::string why = device.OpenFailure();
    [[maybe_unused]] const ssize_t n = ::write(result[1], why.data(), why.size());
    ::_exit(opened ? 1 : 0);
  }
  ::close(result[1]);
  std::string why;
  char chunk[256];
  for (ssize_t n; (n = ::read(result[0], chunk, sizeof chunk)) > 0;) why.append(chunk, static_cast<std::size_t>(n));
  ::close(result[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (!root) ::chmod(path.c_str(), 0620);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "could not become nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the open must fail";
  EXPECT_EQ(why,
            "アクセスが拒否されました: ユーザーを dialout グループに加え (sudo adduser $USER dialout)、"
            "ログアウトしてログインし直してください。");
}

}  // namespace
}  // namespace vorel::test
