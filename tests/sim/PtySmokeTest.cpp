// The zentrix-sim executable on its pseudo-terminal, as a host sees it.
// Every wait here is an upper bound for an answer that normally comes at once.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
constexpr int kAnswerTimeoutMs = 5000;

class SimProcess {
 public:
  ~SimProcess() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    for (int fd : {out, err}) if (fd >= 0) ::close(fd);
  }

  bool Start(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return false;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    ::posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    ::posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    std::vector<std::string> all = {ZENTRIX_SIM_EXECUTABLE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
    return rc == 0;
  }

  // One line of standard output, without its newline; empty on time-out or end.
  std::string ReadLine() {
    std::string line;
    char c;
    while (WaitReadable(out) && ::read(out, &c, 1) == 1) {
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  std::string ReadAllErrors() {
    std::string text;
    char buffer[256];
    ssize_t n;
    while (WaitReadable(err) && (n = ::read(err, buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }

  // The exit status, or -1 if it did not end in time.
  int Wait() {
    for (int i = 0; i < kAnswerTimeoutMs / 10; ++i) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::poll(nullptr, 0, 10);
    }
    return -1;
  }

  void Signal(int signal) { ::kill(pid, signal); }
  pid_t Pid() const { return pid; }

  static bool WaitReadable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kAnswerTimeoutMs) == 1;
  }

 private:
  pid_t pid = -1;
  int out = -1, err = -1;
};

class Port {
 public:
  explicit Port(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios mode{};
    if (fd >= 0 && ::tcgetattr(fd, &mode) == 0) {
      ::cfmakeraw(&mode);
      ::tcsetattr(fd, TCSANOW, &mode);
    }
  }
  ~Port() {
    if (fd >= 0) ::close(fd);
  }
  bool IsOpen() const { return fd >= 0; }

  // Writes the bytes, then reads `count` answer bytes (fewer on time-out or failure).
  Bytes Exchange(const Bytes& host, std::size_t count) {
    if (!host.empty() && ::write(fd, host.data(), host.size()) != static_cast<ssize_t>(host.size())) return {};
    Bytes answer;
    while (answer.size() < count && SimProcess::WaitReadable(fd)) {
      std::uint8_t buffer[256];
      const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, count - answer.size()));
      if (n <= 0) break;
      answer.insert(answer.end(), buffer, buffer + n);
    }
    return answer;
  }

  int fd;
};

class PtySmokeTest : public ::testing::Test {
 protected:
  PtySmokeTest() {
    char pattern[] = "/tmp/sim-pty-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~PtySmokeTest() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

constexpr std::uint8_t A5 = 0xA5;

TEST_F(PtySmokeTest, ServesUntilSigtermAndLeavesTheChipInTheStateFile) {
  const std::string link = Path("ports/COM5");
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--device", "PIC16F84A", "--link", link, "--state", Path("state.json"), "--stats",
                         Path("stats.json")}));
  ASSERT_EQ(sim.ReadLine(), "ready " + link);
  {
    Port port(link);
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(port.Exchange({0x00}, 1), Bytes{A5});
  }
  // The host closes and reopens the port; the programmer is still there.
  Port port(link);
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Exchange({0x00}, 1), Bytes{A5});
  // Program-memory bulk erase as on a PIC16F84A, three words through the block
  // engine, then a read of four words from address 0.
  EXPECT_EQ(port.Exchange({0x06, 0x0A, 0x08, 0x03}, 4), Bytes(4, A5));
  EXPECT_EQ(port.Exchange({0x12, 0x02, 0xFF, 0xFF, 0x10, 0x09, 0x15, 0x08, 0x64}, 6), Bytes(6, A5));
  EXPECT_EQ(port.Exchange({0x17, 0x02, 0x18, 0x64, 0xFF, 0x04, 0x0A, 0x01}, 2), Bytes(2, A5));
  EXPECT_EQ(port.Exchange({0x18, 0x03, 0x05, 0x28, 0xFF, 0x00, 0x34, 0x12}, 5), Bytes(5, A5));
  EXPECT_EQ(port.Exchange({0x06, 0x03, 0x14, 0x04, 0x04}, 4 + 8),
            (Bytes{A5, A5, A5, A5, 0x05, 0x28, 0xFF, 0x00, 0x34, 0x12, 0xFF, 0x3F}));
  EXPECT_EQ(port.Exchange({0x06}, 1), Bytes{A5});

  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  const auto state = nlohmann::json::parse(std::ifstream(Path("state.json")));
  EXPECT_EQ(state["device"], "PIC16F84A");
  ASSERT_EQ(state["program"].size(), 1024u);
  EXPECT_EQ(state["program"][0], 0x2805);
  EXPECT_EQ(state["program"][1], 0x00FF);
  EXPECT_EQ(state["program"][2], 0x1234);
  EXPECT_EQ(state["program"][3], 0x3FFF);
  const auto stats = nlohmann::json::parse(std::ifstream(Path("stats.json")));
  EXPECT_EQ(stats["hostBytes"], 2 + 4 + 9 + 8 + 8 + 5 + 1);
  EXPECT_EQ(stats["waitUnits"], 100 + 3 * 100);
  EXPECT_GT(stats["wireSeconds"].get<double>(), 0.04);
}

TEST_F(PtySmokeTest, StateFileIsLoadedAtStart) {
  auto state = nlohmann::json::object();
  {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--device", "PIC12F508", "--link", Path("COM7"), "--state", Path("s.json")}));
    ASSERT_EQ(sim.ReadLine(), "ready " + Path("COM7"));
    sim.Signal(SIGINT);
    ASSERT_EQ(sim.Wait(), 0);
    state = nlohmann::json::parse(std::ifstream(Path("s.json")));
  }
  state["program"][0] = 0x0C3;
  std::ofstream(Path("s.json")) << state.dump();
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--device", "PIC12F508", "--link", Path("COM7"), "--state", Path("s.json")}));
  ASSERT_EQ(sim.ReadLine(), "ready " + Path("COM7"));
  Port port(Path("COM7"));
  // Power on: the address starts at 0xFFF; one increment reaches program word 0.
  EXPECT_EQ(port.Exchange({0x03, 0x10, 0x06, 0x13, 0x04}, 6), (Bytes{A5, A5, A5, A5, 0xC3, 0x00}));
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
}

TEST_F(PtySmokeTest, RevisionGoesToTheStateFileAndStaysThere) {
  const auto serve = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--device", "PIC16F877A", "--link", Path("COM7"), "--state", Path("s.json")};
    args.insert(args.end(), extra.begin(), extra.end());
    SimProcess sim;
    ASSERT_TRUE(sim.Start(args));
    ASSERT_EQ(sim.ReadLine(), "ready " + Path("COM7"));
    sim.Signal(SIGINT);
    ASSERT_EQ(sim.Wait(), 0);
  };
  serve({"--revision", "0x3"});
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(Path("s.json")))["config"][6], 0x0E23);
  serve({});
  EXPECT_EQ(nlohmann::json::parse(std::ifstream(Path("s.json")))["config"][6], 0x0E23);
}

TEST_F(PtySmokeTest, HangUpFaultClosesTheLine) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--device", "PIC16F877A", "--link", Path("COM5"), "--fault", "hangup=2"}));
  ASSERT_EQ(sim.ReadLine(), "ready " + Path("COM5"));
  Port port(Path("COM5"));
  EXPECT_EQ(port.Exchange({0x00}, 1), Bytes{A5});
  EXPECT_EQ(port.Exchange({0x00}, 1), Bytes{});
  pollfd p{port.fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, kAnswerTimeoutMs), 1);
  EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0) << "the host sees the line go down";
  sim.Signal(SIGTERM);
  EXPECT_EQ(sim.Wait(), 0);
}

TEST_F(PtySmokeTest, RefusesWhatItCannotServe) {
  {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--device", "PIC99X", "--link", Path("COM5")}));
    EXPECT_EQ(sim.Wait(), 2);
    EXPECT_NE(sim.ReadAllErrors().find("--list"), std::string::npos);
  }
  {
    std::ofstream(Path("bad.json")) << "{\"device\": \"PIC16F84A\"}";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--device", "PIC16F84A", "--link", Path("COM5"), "--state", Path("bad.json")}));
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_NE(sim.ReadAllErrors().find("bad.json"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("COM5"))));
  }
  {
    std::ofstream(Path("COM5")) << "a regular file";
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--device", "PIC16F84A", "--link", Path("COM5")}));
    EXPECT_EQ(sim.Wait(), 1);
    EXPECT_TRUE(fs::is_regular_file(Path("COM5")));
  }
  {
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--device", "PIC16F84A", "--fault", "loud=1"}));
    EXPECT_EQ(sim.Wait(), 2);
  }
  for (const char* device : {"PIC16F877A", "PIC16F84"}) {  // revision 16 needs a fifth bit; no ID at all
    SimProcess sim;
    ASSERT_TRUE(sim.Start({"--device", device, "--link", Path("COM5"), "--revision", "16"}));
    EXPECT_EQ(sim.Wait(), 2);
    EXPECT_NE(sim.ReadAllErrors().find("revision"), std::string::npos);
  }
}

TEST_F(PtySmokeTest, Pic18F452ErasesWritesAndReadsWithTheBusPartsBeside) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--device", "PIC18F452", "--link", Path("COM5"), "--state", Path("s.json")}));
  ASSERT_EQ(sim.ReadLine(), "ready " + Path("COM5"));
  Port port(Path("COM5"));
  EXPECT_EQ(port.Exchange({0x06, 0x0A, 0x08, 0x03}, 4), Bytes(4, A5));
  // Chip erase: 0x80 to 0x3C0004, two NOPs, the erase wait (15 ms).
  EXPECT_EQ(port.Exchange({0x25, 0x04, 0x00, 0x3C, 0x20, 0x03, 0x0C, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x01, 0x96}, 9), Bytes(9, A5));
  // BSF EEPGD, BSF CFGS, BSF EECON1 bit 3; one chunk at 0 ending with a start-programming write and the hold.
  EXPECT_EQ(port.Exchange({0x21, 0x03, 0x00, 0xA6, 0x8E, 0xA6, 0x8C, 0xA6, 0x86}, 5), Bytes(5, A5));
  EXPECT_EQ(port.Exchange({0x25, 0x00, 0x00, 0x00, 0x20, 0x04, 0x0D, 0x34, 0x12, 0x0D, 0x78, 0x56, 0x0D, 0xBC, 0x9A,
                           0x0F, 0xF0, 0xDE, 0x22, 0x0A, 0x00, 0x00, 0x00}, 11), Bytes(11, A5));
  EXPECT_EQ(port.Exchange({0x25, 0x00, 0x00, 0x00, 0x24, 0x0A, 0x09}, 14),
            (Bytes{A5, A5, A5, A5, 0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0xF0, 0xDE, 0xFF, 0xFF}));
  // A data EEPROM byte through the status form.
  EXPECT_EQ(port.Exchange({0x27, 0x05, 0x00, 0x66, 0x29}, 3), Bytes(3, A5));
  for (int i = 0; i < 10; ++i) port.Exchange({0x2A}, 2);
  EXPECT_EQ(port.Exchange({0x2C, 0x2B, 0x05, 0x00}, 3), (Bytes{A5, A5, 0x66}));
  EXPECT_EQ(port.Exchange({0x06}, 1), Bytes{A5});
  // The developer console's bus buttons: an I2C byte write, the SPI read of address 0.
  EXPECT_EQ(port.Exchange({0x40, 0x42, 0xA0, 0x42, 0x10, 0x42, 0x5A, 0x41}, 8), Bytes(8, A5));
  EXPECT_EQ(port.Exchange({0x48, 0x4A, 0xC0, 0x03, 0x4A, 0x00, 0x07, 0x4B, 0x08, 0x49}, 8),
            (Bytes{A5, A5, A5, A5, A5, A5, 0xFF, A5}));
  sim.Signal(SIGTERM);
  ASSERT_EQ(sim.Wait(), 0);
  const auto state = nlohmann::json::parse(std::ifstream(Path("s.json")));
  EXPECT_EQ(state["device"], "PIC18F452");
  ASSERT_EQ(state["program"].size(), 16384u);
  EXPECT_EQ(state["program"][0], 0x1234);
  EXPECT_EQ(state["program"][3], 0xDEF0);
  EXPECT_EQ(state["program"][4], 0xFFFF);
  EXPECT_EQ(state["config"][1], 0x27);
  EXPECT_EQ(state["data"][5], 0x66);
  EXPECT_EQ(state["bus"]["i2cEeprom"][0x10], 0x5A);
  EXPECT_EQ(state["bus"]["spiEeprom"].size(), 128u);
}

TEST_F(PtySmokeTest, DsPic30F4013ErasesWritesAndReads) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start({"--device", "dsPIC30F4013", "--link", Path("COM5"), "--state", Path("s.json")}));
  ASSERT_EQ(sim.ReadLine(), "ready " + Path("COM5"));
  Port port(Path("COM5"));
  EXPECT_EQ(port.Exchange({0x06, 0x0A, 0x07, 0x03}, 4), Bytes(4, A5));
  const Bytes resetVector = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00};
  // Bulk erase: NVMCON 0x407F, then the write start.
  Bytes erase = {0x30, 0x06};
  erase.insert(erase.end(), resetVector.begin(), resetVector.end());
  erase.insert(erase.end(), {0xFA, 0x07, 0x24, 0x0A, 0x3B, 0x88, 0x38});
  EXPECT_EQ(port.Exchange(erase, 9), Bytes(9, A5));
  // One row of 32 instructions at 0: word i is i * 0x111.
  EXPECT_EQ(port.Exchange({0x39, 0x00, 0x00, 0x00}, 2), Bytes(2, A5));
  for (std::uint32_t group = 0; group < 8; ++group) {
    std::uint32_t w[4];
    for (std::uint32_t i = 0; i < 4; ++i) w[i] = (group * 4 + i) * 0x111;
    Bytes load = {0x35};
    for (int pair = 0; pair < 2; ++pair) {
      const std::uint32_t a = w[2 * pair], b = w[2 * pair + 1];
      load.insert(load.end(), {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                               static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(b >> 16),
                               static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(b >> 8)});
    }
    EXPECT_EQ(port.Exchange(load, 2), Bytes(2, A5));
  }
  EXPECT_EQ(port.Exchange({0x38}, 1), Bytes{A5});
  // Table page and pointer to 0, then four instructions packed.
  Bytes prepare = {0x30, 0x07};
  prepare.insert(prepare.end(), resetVector.begin(), resetVector.end());
  prepare.insert(prepare.end(), {0x00, 0x00, 0x20, 0x90, 0x01, 0x88, 0x06, 0x00, 0x20});
  EXPECT_EQ(port.Exchange(prepare, 9), Bytes(9, A5));
  EXPECT_EQ(port.Exchange({0x32}, 13),
            (Bytes{A5, 0x00, 0x00, 0x00, 0x00, 0x11, 0x01, 0x22, 0x02, 0x00, 0x00, 0x33, 0x03}));
  EXPECT_EQ(port.Exchange({0x06}, 1), Bytes{A5});
  sim.Signal(SIGTERM);
  ASSERT_EQ(sim.Wait(), 0);
  const auto state = nlohmann::json::parse(std::ifstream(Path("s.json")));
  EXPECT_EQ(state["device"], "dsPIC30F4013");
  ASSERT_EQ(state["program"].size(), 16384u);
  EXPECT_EQ(state["program"][31], 31 * 0x111);
  EXPECT_EQ(state["program"][32], 0xFFFFFF);
  EXPECT_EQ(state["data"].size(), 1024u);
  EXPECT_EQ(state["config"].size(), 7u);
}

// A zentrix-sim killed with SIGKILL leaves its link and lock file behind. The next one takes
// the lock the kernel let go of and replaces the link, even when it points to a terminal that
// exists (a pseudo-terminal number is soon reused); one that finds the lock held refuses.
TEST_F(PtySmokeTest, AKilledSimulatorsLinkIsReplacedALiveOnesIsNot) {
  const std::string link = Path("COM9");
  SimProcess first;
  ASSERT_TRUE(first.Start({"--device", "PIC16F84A", "--link", link}));
  ASSERT_EQ(first.ReadLine(), "ready " + link);
  const std::string firstTerminal = fs::read_symlink(link).string();
  {
    SimProcess second;
    ASSERT_TRUE(second.Start({"--device", "PIC16F84A", "--link", link}));
    EXPECT_EQ(second.Wait(), 1);
    EXPECT_NE(second.ReadAllErrors().find("served by another zentrix-sim (process " + std::to_string(first.Pid()) + ")"),
              std::string::npos);
    EXPECT_EQ(fs::read_symlink(link).string(), firstTerminal) << "the live link stays";
  }
  first.Signal(SIGKILL);
  first.Wait();
  ASSERT_TRUE(fs::is_symlink(link));
  ASSERT_TRUE(fs::exists(link + ".lock"));

  // Another program has the terminal the link names now.
  const int other = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::grantpt(other), 0);
  ASSERT_EQ(::unlockpt(other), 0);
  fs::remove(link);
  fs::create_symlink(::ptsname(other), link);

  SimProcess next;
  ASSERT_TRUE(next.Start({"--device", "PIC16F84A", "--link", link}));
  ASSERT_EQ(next.ReadLine(), "ready " + link);
  const std::string nextTerminal = fs::read_symlink(link).string();
  EXPECT_NE(nextTerminal, ::ptsname(other));
  Port port(link);
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Exchange({0x00}, 1), (Bytes{A5}));
  next.Signal(SIGTERM);
  EXPECT_EQ(next.Wait(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(link + ".lock"));
  ::close(other);
}

}  // namespace
