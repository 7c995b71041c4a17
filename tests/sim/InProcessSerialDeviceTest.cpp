// The host's serial seam wired to the firmware in the same process.

#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/InProcessSerialDevice.h"

namespace zentrix::test {
namespace {

TEST(InProcessSerialDeviceTest, WritesFeedTheFirmwareAndReadsNeverWait) {
  auto programmer = MakeProgrammer("PIC16F84A");
  InProcessSerialDevice device(*programmer);
  EXPECT_FALSE(device.WriteByte(0x00)) << "not open";
  ASSERT_TRUE(device.Open("COM5"));
  EXPECT_FALSE(device.Open("COM5")) << "exclusive";
  EXPECT_TRUE(device.Configure({}));

  std::uint8_t buffer[8] = {};
  std::size_t waiting = 99;
  ASSERT_TRUE(device.WriteByte(0x02));
  ASSERT_TRUE(device.BytesWaiting(waiting));
  EXPECT_EQ(waiting, 5u);
  EXPECT_EQ(device.Read(buffer, 2), 2);
  EXPECT_EQ(buffer[0], 0xA5);
  EXPECT_EQ(device.Read(buffer, 8), 3);
  EXPECT_EQ(device.Read(buffer, 8), 0) << "nothing more will come";

  ASSERT_TRUE(device.WriteByte(0x00));
  device.Purge();
  EXPECT_EQ(device.Read(buffer, 8), 0);
  device.Close();
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(device.Read(buffer, 8), -1);
}

TEST(InProcessSerialDeviceTest, AHangUpFailsReadsAndWrites) {
  FirmwareOptions options;
  options.faults.hangUpAfterHostByte = 2;
  auto programmer = MakeProgrammer("PIC16F84A", options);
  InProcessSerialDevice device(*programmer);
  ASSERT_TRUE(device.Open("/dev/whatever"));
  EXPECT_TRUE(device.WriteByte(0x00));
  EXPECT_FALSE(device.WriteByte(0x00));
  std::uint8_t byte;
  EXPECT_EQ(device.Read(&byte, 1), -1);
  std::size_t waiting;
  EXPECT_FALSE(device.BytesWaiting(waiting));
}

// A host pause passes on the simulated chip's clock: a self-timed EEPROM write that is still
// busy when it starts has finished after the pause, without the test sleeping.
TEST(InProcessSleeperTest, APauseLetsTheChipsTimeGoOn) {
  auto programmer = MakeProgrammer("PIC18F452");
  InProcessSleeper sleeper(*programmer);
  const auto status = [&] { return Exchange(*programmer, {0x2A}).at(1) & 0x02; };  // bit 1: write in progress
  Exchange(*programmer, {0x06, 0x0A, 0x08, 0x03});                                 // programming mode
  Exchange(*programmer, {0x27, 0x10, 0x00, 0x5A, 0x29});                            // byte 0x10 = 0x5A, start
  EXPECT_NE(status(), 0);
  sleeper.Sleep(std::chrono::milliseconds(5));
  EXPECT_EQ(status(), 0);
  EXPECT_EQ(programmer->Target().Peek(Area::Data, 0x10), 0x5Au);
}

}  // namespace
}  // namespace zentrix::test
