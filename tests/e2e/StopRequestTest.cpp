// A stop requested while a write runs (the CLI's SIGINT, the window closing): at the host's
// first, a middle and the last byte of the operation, for one device of every class. The
// command in flight is finished, the target switched off, the operation ends false with its
// progress closed, and the next device object on the same line works at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/SimBench.h"
#include "support/ClassDevices.h"
#include "support/DeviceRecorders.h"

namespace vorel {
namespace {

using test::SimBench;

using test::kOneDeviceOfEachClass;

// The commands that switch the target off.
bool IsPowerDown(std::uint8_t byte) { return byte == 0x04 || byte == 0x06 || byte == 0x0C; }

class StopRequestTest : public testing::TestWithParam<std::string> {};

TEST_P(StopRequestTest, AWriteStoppedAtTheFirstAMiddleAndTheLastByteEndsPoweredDown) {
  test::InstantSleeper sleeper;
  std::uint64_t hostBytes = 0;
  {
    SimBench clean(GetParam());
    ASSERT_TRUE(clean.Ready());
    clean.Device().SetSleeper(&sleeper);
    MemoryImage image(&clean.Layout());
    ASSERT_TRUE(clean.Device().WriteProgram(image.Program()));
    hostBytes = clean.HostBytes();
  }
  for (const std::uint64_t stopAt : {std::uint64_t{1}, hostBytes / 2, hostBytes}) {
    SCOPED_TRACE("stop at host byte " + std::to_string(stopAt) + " of " + std::to_string(hostBytes));
    SimBench bench(GetParam());
    bench.Device().SetSleeper(&sleeper);
    bench.OnHostByte([&](std::uint64_t n) {
      if (n == stopAt) bench.Device().RequestStop();
    });
    MemoryImage image(&bench.Layout());
    image.SetProgramAt(0, 0x0012);
    EXPECT_FALSE(bench.Device().WriteProgram(image.Program()));
    EXPECT_FALSE(bench.Firmware().InProgramMode()) << "the target is switched off";
    ASSERT_GE(bench.HostBytes(), stopAt);
    EXPECT_TRUE(IsPowerDown(bench.HostTraffic().back()));
    EXPECT_LT(bench.HostBytes(), stopAt + 520) << "at most the command in flight and the power-down";
    EXPECT_FALSE(bench.progress.IsOpen());
    EXPECT_TRUE(bench.window.IsEnabled());
    // Every later operation of the stopped device object refuses at once.
    const std::uint64_t sent = bench.HostBytes();
    EXPECT_FALSE(bench.Device().Erase());
    EXPECT_EQ(bench.HostBytes(), sent);

    // The next run: a new device object on the same line.
    bench.OnHostByte(nullptr);
    bench.NewDeviceObject();
    bench.Device().SetSleeper(&sleeper);
    EXPECT_TRUE(bench.Device().Erase());
    EXPECT_TRUE(bench.Device().WriteProgram(image.Program()));
    CompareResult compare;
    bench.options.skipCalibrationCompare = 1;  // the kept calibration word is the chip's own
    EXPECT_TRUE(bench.Device().CompareProgram(image.Program(), &compare));
    EXPECT_EQ(compare.match, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(OneDeviceOfEachClass, StopRequestTest, testing::ValuesIn(kOneDeviceOfEachClass),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace vorel
