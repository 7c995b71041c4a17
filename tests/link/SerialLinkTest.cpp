#include <gtest/gtest.h>

#include "link/ProgrammerPort.h"
#include "support/Recorders.h"
#include "support/ScriptedLink.h"

namespace vorel::test {
namespace {

TEST(TrafficEcho, HeadersMarkEachChangeOfDirection) {
  StringTrafficLog log;
  ScriptedLink link("H 03 P A5 H 0A 08 P A5 A5");
  link.port.SetLogWindow(&log);
  std::uint8_t byte = 0;
  EXPECT_TRUE(link.port.WriteByte(0x03));
  EXPECT_TRUE(link.port.ReadByte(byte));
  EXPECT_EQ(log.Text(), "\nTx: 03 \nRx: A5 ");
  // Two writes in a row share one header; one ReadBytes shares one header.
  EXPECT_TRUE(link.port.WriteByte(0x0A));
  EXPECT_TRUE(link.port.WriteByte(0x08));
  std::uint8_t buffer[3];
  std::uint32_t count = 0;
  EXPECT_TRUE(link.port.ReadBytes(buffer, 2, count));
  EXPECT_EQ(log.Text(), "\nTx: 03 \nRx: A5 \nTx: 0A 08 \nRx: A5 A5 ");
}

TEST(TrafficEcho, TrafficStartingWithAReadHasNoHeader) {
  StringTrafficLog log;
  ScriptedLink link("H 01 P 7F H 00");  // leading programmer bytes would be drained by Open
  EXPECT_TRUE(link.port.WriteByte(0x01));
  link.port.SetLogWindow(&log);
  std::uint8_t byte = 0;
  EXPECT_TRUE(link.port.ReadByte(byte));
  EXPECT_TRUE(link.port.WriteByte(0x00));
  EXPECT_EQ(log.Text(), "7F \nTx: 00 ");
}

TEST(TrafficEcho, DirectionOnlyChangesWhileALogIsAttached) {
  StringTrafficLog log;
  ScriptedLink link("H 01 P A5 H 02");
  std::uint8_t byte = 0;
  EXPECT_TRUE(link.port.WriteByte(0x01));  // no log: the flag stays 0
  link.port.SetLogWindow(&log);
  EXPECT_TRUE(link.port.ReadByte(byte));
  EXPECT_TRUE(link.port.WriteByte(0x02));
  link.port.SetLogWindow(nullptr);
  EXPECT_FALSE(link.port.ReadByte(byte));
  EXPECT_EQ(log.Text(), "A5 \nTx: 02 ");
}

TEST(TrafficEcho, FailedTransfersEchoNothing) {
  StringTrafficLog log;
  ScriptedLink link("H 00");
  link.port.SetLogWindow(&log);
  link.device.failWritesFrom = 0;
  std::uint8_t byte = 0x42;
  EXPECT_FALSE(link.port.WriteByte(0x00));
  EXPECT_FALSE(link.port.ReadByte(byte));
  EXPECT_EQ(byte, 0x42) << "a failed read leaves the output untouched";
  EXPECT_EQ(log.Text(), "");
}

TEST(ReadBytes, OneReadOfUpToNBytesWithAZeroAfterThem) {
  ScriptedLink link("H 00 P 01 02 03");
  ASSERT_TRUE(link.port.WriteByte(0x00));
  std::uint8_t buffer[6] = {9, 9, 9, 9, 9, 9};
  std::uint32_t count = 0;
  EXPECT_TRUE(link.port.ReadBytes(buffer, 5, count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 5), (std::vector<std::uint8_t>{1, 2, 3, 0, 9}));
  EXPECT_FALSE(link.port.ReadBytes(buffer, 5, count)) << "nothing more arrives";
  EXPECT_FALSE(link.port.ReadBytes(buffer, 0, count));
}

TEST(ReadBytes, AFullReadWritesNothingPastTheCountGiven) {
  ScriptedLink link("H 00 P 01 02 03");
  ASSERT_TRUE(link.port.WriteByte(0x00));
  std::uint8_t buffer[4] = {9, 9, 9, 9};
  std::uint32_t count = 0;
  EXPECT_TRUE(link.port.ReadBytes(buffer, 3, count));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + 4), (std::vector<std::uint8_t>{1, 2, 3, 9}));
}

TEST(FlushInputTest, DrainsInRoundsOfAtMostOneHundred) {
  std::string script = "P";
  for (int i = 0; i < 250; ++i) script += " 5A";
  script += " H 00 P A5";
  StringTrafficLog log;
  ScriptedLink link(script);  // Open drains: 100, 100, 50, then the queue reports zero
  EXPECT_EQ(link.device.readRequests, (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_TRUE(link.port.Ping());

  ScriptedLink later("H 00 P 01 02 03");
  later.port.SetLogWindow(&log);
  EXPECT_FALSE(later.port.Ping());  // 01 is no acknowledge; 02 03 stay queued
  later.port.FlushInput();
  EXPECT_EQ(later.device.readRequests.back(), 2u);
  EXPECT_EQ(log.Text(), "\nTx: 00 \nRx: 01 02 03 ") << "drained bytes are echoed as received";
}

// Serial devices that misbehave under FlushInput.
class QueueDevice : public ScriptedSerialDevice {
 public:
  explicit QueueDevice(bool yields) : yields(yields) {}
  bool BytesWaiting(std::size_t& count) override {
    count = 100;
    return true;
  }
  int Read(std::uint8_t* buffer, std::size_t n) override {
    ++reads;
    if (!yields) return 0;
    std::fill(buffer, buffer + n, 0x55);
    return static_cast<int>(n);
  }
  bool yields;
  int reads = 0;
};

TEST(FlushInputTest, EndsForAQueueThatNeverEmpties) {
  for (bool yields : {false, true}) {
    SCOPED_TRACE(yields ? "a peer that never stops sending" : "bytes reported but none read");
    auto owned = std::make_unique<QueueDevice>(yields);
    QueueDevice& device = *owned;
    CProgrammerPort port(nullptr, std::move(owned));
    port.SetPathResolver([](std::string_view name) { return std::string(name); });
    port.Open("COM5: baud=38400 parity=N data=8 stop=1");
    EXPECT_TRUE(port.IsConnected());
    EXPECT_EQ(device.reads, yields ? 16 * 4096 / 100 + 1 : 1);
  }
}

TEST(DisconnectTest, SecondDisconnectSaysSoAndFails) {
  RecordingMessageSink messages;
  ScriptedLink link("", &messages);
  EXPECT_TRUE(link.port.Disconnect());
  EXPECT_FALSE(link.port.IsConnected());
  EXPECT_FALSE(link.device.IsOpen());
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_FALSE(link.port.Disconnect());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "COM port has already been disconnected.");
  EXPECT_EQ(messages.shown[0].caption, "Error");
}

TEST(DisconnectTest, ConnectedWithAClosedHandleShowsTwoBoxes) {
  RecordingMessageSink messages;
  ScriptedLink link("", &messages);
  link.device.Close();  // the handle went away underneath the port
  EXPECT_FALSE(link.port.Disconnect());
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, "COM port has already been closed.");
  EXPECT_EQ(messages.shown[1].text, "Can not close COM port.");
}

TEST(CloseTest, IsSilentForGood) {
  RecordingMessageSink messages;
  ScriptedLink link("", &messages);
  EXPECT_TRUE(link.port.Disconnect());
  link.port.Close();
  link.port.Close();
  EXPECT_FALSE(link.port.Disconnect());  // would say "already disconnected", but boxes are off
  EXPECT_EQ(link.port.ShowError(0, "%s", "anything"), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(CloseTest, ClosesAnOpenPortAndLeavesTheConnectedFlag) {
  ScriptedLink link;
  link.port.Close();
  EXPECT_FALSE(link.device.IsOpen());
  EXPECT_TRUE(link.port.IsConnected());
  EXPECT_FALSE(link.port.Ping());
}

TEST(ReopenTest, OpenWorksAgainAfterAFailedOpenAndAfterDisconnect) {
  RecordingMessageSink messages;
  ScriptedLink link("H 00 P A5 H 00 P A5", &messages);
  link.device.absentPaths = {"COM7"};
  link.port.Open("COM7: baud=38400 parity=N data=8 stop=1");
  EXPECT_FALSE(link.port.IsConnected());
  link.port.Open("COM5: baud=38400 parity=N data=8 stop=1");
  EXPECT_TRUE(link.port.IsConnected());
  EXPECT_TRUE(link.port.Ping());
  EXPECT_TRUE(link.port.Disconnect());
  link.port.Open("COM5: baud=38400 parity=N data=8 stop=1");
  EXPECT_TRUE(link.port.Ping());
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot open COM7.");
}

TEST(ShowErrorTest, AtMost255CharactersWithoutSplittingACharacter) {
  RecordingMessageSink messages;
  ScriptedLink link("", &messages);
  const std::string longAscii(300, 'x');
  EXPECT_EQ(link.port.ShowError(0, "Cannot open %s.", longAscii.c_str()), static_cast<int>(MessageResult::Ok));
  EXPECT_EQ(messages.shown.back().text, "Cannot open " + std::string(243, 'x'));

  // 12 + 81 three-byte characters: the 82nd would straddle byte 255.
  std::string japanese;
  for (int i = 0; i < 100; ++i) japanese += "ポ";
  link.port.ShowError(0, "Cannot open %s.", japanese.c_str());
  EXPECT_EQ(messages.shown.back().text.size(), 12u + 3 * 81);
  EXPECT_EQ(messages.shown.back().text.substr(12, 3), "ポ");

  messages.defaultAnswer = MessageResult::Cancel;
  EXPECT_EQ(link.port.ShowError(0, "short"), static_cast<int>(MessageResult::Cancel));
  EXPECT_EQ(messages.shown.back().text, "short");
}

TEST(ShowErrorTest, OwnerWindowCanBeChanged) {
  RecordingMessageSink first;
  RecordingMessageSink view;
  ScriptedLink link("", &first);
  link.port.SetOwnerWindow(&view);
  EXPECT_TRUE(link.port.Disconnect());
  EXPECT_FALSE(link.port.Disconnect());
  EXPECT_TRUE(first.shown.empty());
  EXPECT_EQ(view.shown.size(), 1u);
}

}  // namespace
}  // namespace vorel::test
