// Faults injected into the simulated programmer: every operation that meets one
// ends with false, its progress closed and the main window enabled again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/Operations.h"
#include "e2e/SimBench.h"

namespace vorel {
namespace {

using test::IsCompare;
using test::Operation;
using test::SimBench;
using zentrix::Area;

constexpr Operation kOperations[] = {Operation::Erase,         Operation::WriteProgram, Operation::ReadProgram,
                                     Operation::CompareProgram, Operation::WriteConfig, Operation::ReadConfig,
                                     Operation::CompareConfig,  Operation::WriteData,   Operation::ReadData,
                                     Operation::CompareData};

const char* NameOf(Operation operation) {
  constexpr const char* kNames[] = {"Erase",      "WriteProgram", "ReadProgram", "CompareProgram", "WriteConfig",
                                    "ReadConfig", "CompareConfig", "WriteData",  "ReadData",       "CompareData"};
  return kNames[static_cast<int>(operation)];
}

bool TouchesData(Operation operation) {
  return operation == Operation::WriteData || operation == Operation::ReadData || operation == Operation::CompareData;
}

// Runs one operation on the bench with a blank image; fills `compare` for the compares.
bool RunOperation(SimBench& bench, Operation operation, CompareResult& compare) {
  MemoryImage image(&bench.Layout());
  return test::RunOperation(bench.Device(), image, operation, compare);
}

struct Fault {
  const char* where;
  std::function<zentrix::Faults(std::uint64_t hostBytes)> make;
};

// The last host byte is the power-down that ends every operation (its answer is
// not needed), so the last acknowledge that counts answers the byte before it.
const Fault kFaults[] = {
    {"first acknowledge answered 0x00", [](std::uint64_t) { zentrix::Faults f; f.nakAcknowledge = 1; return f; }},
    {"line hung up in the middle", [](std::uint64_t n) { zentrix::Faults f; f.hangUpAfterHostByte = n / 2; return f; }},
    {"silent from the last acknowledge on",
     [](std::uint64_t n) { zentrix::Faults f; f.silenceAfterHostByte = n - 1; return f; }},
};

// One device of each class.
const std::vector<std::string> kClassDevices = {"PIC16F84A", "PIC16F84",  "PIC16F716",  "PIC16F73",
                                                "PIC16F627A", "PIC12F629", "PIC16F54",   "PIC12F508",
                                                "PIC16F873A", "PIC12F683", "PIC16F818"};

class FailureTest : public testing::TestWithParam<std::string> {};

TEST_P(FailureTest, EveryOperationFailsCleanlyAtTheFirstTheMiddleAndTheLastExchange) {
  for (const Operation operation : kOperations) {
    SCOPED_TRACE(NameOf(operation));
    std::uint64_t hostBytes = 0;
    {
      SimBench clean(GetParam());
      ASSERT_TRUE(clean.Ready());
      if (TouchesData(operation) && clean.Layout().dataSize == 0) continue;
      CompareResult compare;
      ASSERT_TRUE(RunOperation(clean, operation, compare));
      hostBytes = clean.HostBytes();
      ASSERT_GT(hostBytes, 2u);
    }
    for (const Fault& fault : kFaults) {
      SCOPED_TRACE(fault.where);
      SimBench bench(GetParam(), fault.make(hostBytes));
      CompareResult compare{1, 1, 0, 0, 0};
      EXPECT_FALSE(RunOperation(bench, operation, compare));
      EXPECT_FALSE(bench.progress.IsOpen());
      EXPECT_TRUE(bench.window.IsEnabled());
      if (IsCompare(operation)) {
        EXPECT_EQ(compare.done, 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OneDeviceOfEachClass, FailureTest, testing::ValuesIn(kClassDevices),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- faults in the chip itself ----

class RowWriteTest : public testing::TestWithParam<std::string> {};

TEST_P(RowWriteTest, WritingOverAnUnerasedChipFailsTheVerifyPass) {
  SimBench bench(GetParam());
  ASSERT_TRUE(bench.Ready());
  MemoryImage image(&bench.Layout());
  image.SetProgramAt(0, 0x1234);
  // Left over from earlier contents, in a row the write skips as blank.
  bench.Chip().Poke(Area::Program, 100, 0x0000);
  EXPECT_FALSE(bench.Device().WriteProgram(image.Program()));
  EXPECT_FALSE(bench.progress.IsOpen());
  EXPECT_TRUE(bench.window.IsEnabled());
  // After an erase the same write succeeds.
  ASSERT_TRUE(bench.Device().Erase());
  EXPECT_TRUE(bench.Device().WriteProgram(image.Program()));
  EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x1234u);
}

INSTANTIATE_TEST_SUITE_P(RowDevices, RowWriteTest, testing::Values(std::string("PIC16F873A"), std::string("PIC12F683"),
                                         std::string("PIC16F916"), std::string("PIC16F818")),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// A bit stuck at one: every write that reads back fails; the compare names the word.
TEST_P(FailureTest, AStuckBitFailsTheWriteOrShowsInTheCompare) {
  zentrix::Faults faults;
  faults.stuckCells.push_back({5, 0x0001});
  SimBench bench(GetParam(), faults);
  ASSERT_TRUE(bench.Ready());
  MemoryImage image(&bench.Layout());
  image.SetProgramAt(5, 0x0002);
  EXPECT_FALSE(bench.Device().WriteProgram(image.Program()));
  CompareResult compare;
  ASSERT_TRUE(bench.Device().CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.done, 1);
  EXPECT_EQ(compare.match, 0);
  EXPECT_EQ(compare.address, 5u);
  EXPECT_EQ(compare.actual & 0x0001u, 1u);
}

// ---- the framework over a real device ----

TEST(FrameworkOverADeviceTest, OperationsInARowWithoutAProgressViewTouchNoWindow) {
  SimBench bench("PIC16F628A", {}, false);
  ASSERT_TRUE(bench.Ready());
  MemoryImage image(&bench.Layout());
  image.SetProgramAt(0, 0x2805);
  EXPECT_TRUE(bench.Device().Erase());
  EXPECT_TRUE(bench.Device().WriteProgram(image.Program()));
  CompareResult compare;
  EXPECT_TRUE(bench.Device().CompareProgram(image.Program(), &compare));
  EXPECT_EQ(compare.match, 1);
  EXPECT_TRUE(bench.window.Events().empty());
  EXPECT_TRUE(bench.progress.Events().empty());
}

TEST(FrameworkOverADeviceTest, ProgressShowsTheOperationsTextAndStaysBelow100) {
  SimBench bench("PIC16F873A");
  ASSERT_TRUE(bench.Ready());
  MemoryImage image(&bench.Layout());
  image.SetProgramAt(0, 0x2805);
  ASSERT_TRUE(bench.Device().WriteProgram(image.Program()));
  EXPECT_EQ(bench.progress.Texts(),
            (std::vector<std::string>{"プログラムメモリー書き込み中...", "プログラムメモリー ベリファイ中..."}));
  const std::vector<int> positions = bench.progress.Positions();
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(positions.front(), 0);
  for (int position : positions) EXPECT_LT(position, 100);
  EXPECT_EQ(bench.window.Events(), (std::vector<std::string>{"disable", "enable", "front"}));
}

}  // namespace
}  // namespace vorel
