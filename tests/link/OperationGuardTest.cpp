// The guard a device operation puts on the link: bytes nobody asked for fail a command instead
// of being taken as its answer, a stop request refuses every command but the power-down, and
// the power-down after a wrong answer first waits for the programmer to give up its command.

#include <gtest/gtest.h>

#include <atomic>

#include "link/ProgrammerPort.h"
#include "support/Recorders.h"
#include "support/ScriptedLink.h"

namespace vorel::test {
namespace {

TEST(OperationGuardTest, InputWaitingBeforeACommandFailsItUnderTheGuardOnly) {
  // After the ping's answer one more 0xA5 is waiting, as from a line that repeats itself.
  const char* script = "H 00 P A5 A5 H 03 P A5";
  {
    SCOPED_TRACE("raw, as the developer console uses the link");
    ScriptedLink link(script);
    ASSERT_TRUE(link.port.Ping());
    link.port.PowerOnVddFirst();
    EXPECT_EQ(link.Sent(), "00 03") << "the command goes out over the waiting byte";
  }
  {
    SCOPED_TRACE("inside an operation");
    StringTrafficLog log;
    ScriptedLink link(script);
    link.port.SetLogWindow(&log);
    ASSERT_TRUE(link.port.Ping());
    std::atomic<bool> stop{false};
    link.port.SetOperationGuard(&stop);
    EXPECT_FALSE(link.port.PowerOnVddFirst());
    EXPECT_EQ(link.port.Failure(), LinkFailure::UnexpectedInput);
    EXPECT_EQ(link.Sent(), "00") << "the command byte is not sent";
    EXPECT_EQ(log.Text(), "\nTx: 00 \nRx: A5 \nUnexpected: A5 ");
    link.port.SetOperationGuard(nullptr);
    EXPECT_EQ(link.port.Failure(), LinkFailure::UnexpectedInput) << "readable after the operation";
  }
}

TEST(OperationGuardTest, AStopRefusesEveryCommandButThePowerDown) {
  ScriptedLink link("H 06 P A5 H 0C P A5 H 04 P A5");
  std::atomic<bool> stop{true};
  link.port.SetOperationGuard(&stop);
  EXPECT_FALSE(link.port.SetOption(0x08));
  EXPECT_FALSE(link.port.PowerOnVddFirst());
  EXPECT_FALSE(link.port.Ping());
  EXPECT_EQ(link.port.Failure(), LinkFailure::Stopped);
  EXPECT_TRUE(link.port.PowerOffVddFirst());
  EXPECT_TRUE(link.port.SetVddOff());
  EXPECT_TRUE(link.port.PowerOffVppFirst());
  EXPECT_EQ(link.Sent(), link.Expected());
  EXPECT_TRUE(link.device.Done());
}

TEST(OperationGuardTest, ThePowerDownAfterAWrongAnswerDrainsTheRestFirst) {
  // The option's acknowledge is refused and two late bytes follow it.
  StringTrafficLog log;
  ScriptedLink link("H 0A P 00 7F 7F H 06 P A5");
  link.port.SetLogWindow(&log);
  std::atomic<bool> stop{false};
  link.port.SetOperationGuard(&stop);
  EXPECT_FALSE(link.port.SetOption(0x08));
  EXPECT_TRUE(link.port.PowerOffVddFirst());
  EXPECT_EQ(link.port.Failure(), LinkFailure::WrongAnswer) << "the first failure is kept";
  EXPECT_EQ(link.Sent(), "0A 06");
  EXPECT_EQ(log.Text(), "\nTx: 0A \nRx: 00 \nDrained: 7F 7F \nTx: 06 \nRx: A5 ");
}

// A line that never stops sending 0xA5.
class FloodingDevice : public ScriptedSerialDevice {
 public:
  bool BytesWaiting(std::size_t& count) override {
    count = 4000;
    return true;
  }
  int Read(std::uint8_t* buffer, std::size_t n) override {
    read += n;
    std::fill(buffer, buffer + n, 0xA5);
    return static_cast<int>(n);
  }
  std::size_t read = 0;
};

TEST(OperationGuardTest, AFloodingLineFailsEveryCommandAndHoldsNothingForEver) {
  auto owned = std::make_unique<FloodingDevice>();
  FloodingDevice& device = *owned;
  CProgrammerPort port(nullptr, std::move(owned));
  port.SetPathResolver([](std::string_view name) { return std::string(name); });
  port.Open("COM5: baud=38400 parity=N data=8 stop=1");
  ASSERT_TRUE(port.IsConnected());
  std::atomic<bool> stop{false};
  port.SetOperationGuard(&stop);
  std::uint16_t words[8] = {};
  EXPECT_FALSE(port.ReadDataWords(0x04, words, 8));
  EXPECT_EQ(port.Failure(), LinkFailure::UnexpectedInput);
  EXPECT_TRUE(device.written.empty());
  device.read = 0;
  port.PowerOffVddFirst();  // bounded although the line is never quiet
  EXPECT_LE(device.read, 4096u + 1) << "about a second of input at 38400 baud, then the acknowledge";
}

}  // namespace
}  // namespace vorel::test
