// The developer console's "02" button writes the version command and leaves its five answer
// bytes unread on purpose. The next operation drains them first, and the traffic log shows
// them; before, its first command took the stale 0xA5 as its acknowledge and the operation
// failed one answer later.

#include <gtest/gtest.h>

#include "e2e/SimBench.h"
#include "families/DeviceIdentify.h"
#include "support/Recorders.h"

namespace vorel {
namespace {

TEST(StaleInputTest, AnOperationDrainsWhatWasLeftUnreadAndShowsIt) {
  test::SimBench bench("PIC16F84A");
  ASSERT_TRUE(bench.Ready());
  test::StringTrafficLog log;
  bench.Port().SetLogWindow(&log);
  ASSERT_TRUE(bench.Port().WriteByte(0x02));
  MemoryImage image(&bench.Layout());
  EXPECT_TRUE(bench.Device().ReadConfig(image.Config()));
  EXPECT_EQ(log.Text().rfind("\nTx: 02 \nDrained: A5 00 01 05 00 \nTx: 06 \nRx: A5 \nTx: 0A \nRx: A5 ", 0), 0u)
      << log.Text();
  EXPECT_EQ(image.ConfigAt(6) & 0x3FE0, bench.Layout().deviceId & 0x3FE0) << "the device ID, read in step";
}

// The same for identifying the chip, which runs on the port without a device operation.
TEST(StaleInputTest, IdentifyDrainsWhatWasLeftUnreadAndShowsIt) {
  test::SimBench bench("PIC16F877A");
  ASSERT_TRUE(bench.Ready());
  test::StringTrafficLog log;
  bench.Port().SetLogWindow(&log);
  ASSERT_TRUE(bench.Port().WriteByte(0x02));
  zentrix::InProcessSleeper pauses(bench.Firmware());
  DeviceIdentity identity;
  ASSERT_TRUE(IdentifyDevice(bench.Port(), pauses, identity)) << log.Text();
  EXPECT_EQ(IdentityNames(identity), "PIC16F877A");
  EXPECT_EQ(log.Text().rfind("\nTx: 02 \nDrained: A5 00 01 05 00 \nTx: ", 0), 0u) << log.Text();
}

}  // namespace
}  // namespace vorel
