// The POSIX serial device on real pseudo-terminals. Time-outs are injected (50 ms) so that
// nothing here waits the programmer's 1000 ms; elapsed times are loose bounds.

#include "link/PosixSerialDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "link/PortNames.h"
#include "link/ProgrammerPort.h"
#include "support/PseudoTerminal.h"
#include "support/ScriptedSerialDevice.h"
#include "support/Recorders.h"
#include "support/TempFolder.h"

namespace vorel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kShort = 50ms;

std::unique_ptr<PosixSerialDevice> OpenConfigured(const std::string& path, std::chrono::milliseconds timeout) {
  auto device = std::make_unique<PosixSerialDevice>(timeout);
  if (!device->Open(path)) return nullptr;
  EXPECT_TRUE(device->Configure(SerialMode{}));
  return device;
}

// Polls a condition the kernel fulfils shortly (pseudo-terminal input arrives through a work queue).
template <typename F>
bool Eventually(F condition) {
  const auto deadline = Clock::now() + 1s;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(PosixSerialDeviceTest, PassesEveryByteValueUnchangedBothWays) {
  PseudoTerminal pty;
  auto device = OpenConfigured(pty.SlavePath(), kShort);
  ASSERT_TRUE(device);
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);  // includes CR, LF, XON, XOFF, ^C and 0xFF

  for (std::uint8_t byte : all) ASSERT_TRUE(device->WriteByte(byte));
  EXPECT_EQ(pty.Read(all.size(), 1s), all) << "no CR added to LF, nothing translated";

  ASSERT_TRUE(pty.Write(all));
  std::vector<std::uint8_t> received;
  std::uint8_t buffer[300];
  while (received.size() < all.size()) {
    const int got = device->Read(buffer, sizeof buffer);
    ASSERT_GT(got, 0);
    received.insert(received.end(), buffer, buffer + got);
  }
  EXPECT_EQ(received, all);
  EXPECT_TRUE(pty.Read(1, 20ms).empty()) << "input must not be echoed back";
}

TEST(PosixSerialDeviceTest, ReadTimesOutAfterTheInjectedTimeout) {
  PseudoTerminal pty;
  auto device = OpenConfigured(pty.SlavePath(), kShort);
  ASSERT_TRUE(device);
  std::uint8_t byte = 0;
  const auto start = Clock::now();
  EXPECT_EQ(device->Read(&byte, 1), 0);
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, kShort);
  EXPECT_LT(elapsed, 500ms);
}

TEST(PosixSerialDeviceTest, WriteTimesOutWhenThePeerStopsReading) {
  PseudoTerminal pty;
  auto device = OpenConfigured(pty.SlavePath(), kShort);
  ASSERT_TRUE(device);
  int written = 0;
  const auto start = Clock::now();
  while (device->WriteByte(0x55) && written < 1'000'000) ++written;
  EXPECT_LT(written, 1'000'000) << "the queue never filled";
  EXPECT_LT(Clock::now() - start, 5s);
}

TEST(PosixSerialDeviceTest, PeerHangUpFailsTheWaitingReadAtOnce) {
  PseudoTerminal pty;
  auto device = OpenConfigured(pty.SlavePath(), 3000ms);  // far longer than the bound below
  ASSERT_TRUE(device);
  Clock::time_point closedAt;
  std::thread peer([&] {
    std::this_thread::sleep_for(20ms);  // let the read reach its wait
    closedAt = Clock::now();
    pty.CloseMaster();
  });
  std::uint8_t byte = 0;
  const int got = device->Read(&byte, 1);
  const auto failedAt = Clock::now();
  peer.join();
  EXPECT_EQ(got, -1);
  EXPECT_LT(failedAt - closedAt, 100ms);

  const auto start = Clock::now();
  EXPECT_EQ(device->Read(&byte, 1), -1);
  EXPECT_FALSE(device->WriteByte(0x00));
  EXPECT_LT(Clock::now() - start, 100ms);
}

TEST(PosixSerialDeviceTest, BytesWaitingCountsTheInputQueue) {
  PseudoTerminal pty;
  auto device = OpenConfigured(pty.SlavePath(), kShort);
  ASSERT_TRUE(device);
  std::size_t waiting = 99;
  ASSERT_TRUE(device->BytesWaiting(waiting));
  EXPECT_EQ(waiting, 0u);
  ASSERT_TRUE(pty.Write({1, 2, 3, 4, 5}));
  EXPECT_TRUE(Eventually([&] { return device->BytesWaiting(waiting) && waiting == 5; })) << waiting;
  std::uint8_t buffer[2];
  ASSERT_EQ(device->Read(buffer, 2), 2);
  ASSERT_TRUE(device->BytesWaiting(waiting));
  EXPECT_EQ(waiting, 3u);
  device->Purge();
  ASSERT_TRUE(device->BytesWaiting(waiting));
  EXPECT_EQ(waiting, 0u);
}

TEST(PosixSerialDeviceTest, SecondOpenOfThePortFailsUntilTheFirstCloses) {
  PseudoTerminal pty;
  PosixSerialDevice first(kShort);
  PosixSerialDevice second(kShort);
  ASSERT_TRUE(first.Open(pty.SlavePath()));
  EXPECT_FALSE(second.Open(pty.SlavePath()));
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  EXPECT_TRUE(second.Open(pty.SlavePath()));
}

TEST(PosixSerialDeviceTest, RefusesWhatIsNotATerminal) {
  TempFolder folder;
  const auto file = folder.Path() / "plain";
  std::ofstream(file) << "data";
  PosixSerialDevice device(kShort);
  EXPECT_FALSE(device.Open(file.string()));
  EXPECT_FALSE(device.Open((folder.Path() / "missing").string()));
  EXPECT_FALSE(device.IsOpen());
  std::uint8_t byte = 0;
  EXPECT_EQ(device.Read(&byte, 1), -1);
  EXPECT_FALSE(device.WriteByte(0));
  std::size_t waiting = 0;
  EXPECT_FALSE(device.BytesWaiting(waiting));
}

TEST(PosixSerialDeviceTest, PortOfAnotherProgramShowsCannotOpen) {
  PseudoTerminal pty;
  RecordingMessageSink messages;
  CProgrammerPort holder(nullptr, std::make_unique<PosixSerialDevice>(kShort));
  CProgrammerPort second(&messages, std::make_unique<PosixSerialDevice>(kShort));
  holder.OpenPath(pty.SlavePath(), "baud=38400 parity=N data=8 stop=1");
  ASSERT_TRUE(holder.IsConnected());
  second.OpenPath(pty.SlavePath(), "baud=38400 parity=N data=8 stop=1");
  EXPECT_FALSE(second.IsConnected());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.substr(0, messages.shown[0].text.find('\n')), "Cannot open " + pty.SlavePath() + ".")
      << "the first line; the holder follows it";
}

TEST(PosixSerialDeviceTest, OpenDrainsStaleInputAndPingWorks) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.Write({0xDE, 0xAD}));  // queued before the port is opened: purged or drained
  CProgrammerPort port(nullptr, std::make_unique<PosixSerialDevice>(kShort));
  port.OpenPath(pty.SlavePath(), "baud=38400 parity=N data=8 stop=1");
  ASSERT_TRUE(port.IsConnected());
  pty.Answer([](std::uint8_t byte) { return byte == 0x00 ? 0xA5 : -1; });
  EXPECT_TRUE(port.Ping());
  EXPECT_TRUE(port.Ping());
  pty.StopAnswering();
  EXPECT_FALSE(port.Ping());
}

// The time of the target's last power-down is kept in the ports folder under the terminal's own
// path, whichever name opened it, for the next program on the port; only while the port is
// open, and what is not a stamp written there is no stamp.
TEST(PosixSerialDeviceTest, KeepsThePowerDownStampForTheNextProgramOnThePort) {
  TempFolder folder;
  const ScopedEnv ports("VOREL_PORTS_DIR", folder.Path().string());
  PseudoTerminal pty;
  const std::filesystem::path link = folder.Path() / "COM7";
  std::filesystem::create_symlink(pty.SlavePath(), link);
  PosixSerialDevice closed;
  EXPECT_FALSE(closed.KeepPowerDownStamp(5));
  EXPECT_EQ(closed.PowerDownStamp(), std::nullopt);
  {
    auto first = OpenConfigured(link.string(), kShort);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->PowerDownStamp(), std::nullopt);
    EXPECT_TRUE(first->KeepPowerDownStamp(123456789012345));
  }
  const std::string stamp = PowerDownStampPath(pty.SlavePath(), folder.Path().string());
  EXPECT_EQ(std::filesystem::path(stamp).parent_path(), folder.Path() / ".power-down");
  auto next = OpenConfigured(pty.SlavePath(), kShort);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->PowerDownStamp(), 123456789012345);
  for (const char* text : {"", "12x\n", "99999999999999999999999\n", "42"}) {
    std::ofstream(stamp, std::ios::trunc) << text;
    EXPECT_EQ(next->PowerDownStamp(), std::nullopt) << text;
  }
}

// The port notes the power-down where its serial device keeps it and hands out what the
// device kept before; where nothing is kept, it notes nothing.
TEST(PosixSerialDeviceTest, ThePortsLastPowerDownComesFromItsSerialDevice) {
  const auto at = [](std::int64_t ns) { return Clock::time_point(std::chrono::nanoseconds(ns)); };
  for (const bool keeps : {false, true}) {
    auto scripted = std::make_unique<ScriptedSerialDevice>();
    ScriptedSerialDevice* device = scripted.get();
    device->keepsPowerDown = keeps;
    CProgrammerPort port(nullptr, std::move(scripted));
    port.SetPathResolver([](std::string_view name) { return std::string(name); });
    port.Open("COM1: baud=38400 parity=N data=8 stop=1");
    EXPECT_EQ(port.LastPowerDown(), std::nullopt);
    EXPECT_EQ(port.KeepPowerDown(at(1000)), keeps);
    EXPECT_EQ(port.LastPowerDown(), keeps ? std::optional(at(1000)) : std::nullopt);
    // Opened again, the port takes what the serial device holds from an earlier program.
    device->powerDownStamp = 777;
    port.Open("COM1: baud=38400 parity=N data=8 stop=1");
    EXPECT_EQ(port.LastPowerDown(), at(777));
  }
}

}  // namespace
}  // namespace vorel::test
