// The memory operations of both front ends against simulated chips: the device-ID check of
// every family, what a write does with a chip it cannot confirm, the order of a write's
// verify, and the production stamp.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "e2e/SimBench.h"
#include "operations/MemoryOperation.h"

namespace vorel::test {
namespace {

using zentrix::Area;

class Answer : public IWriteQuestions {
 public:
  explicit Answer(bool yes) : yes(yes) {}
  bool WriteDespite(const DeviceIdCheck& check) override {
    asked.push_back(check.verdict);
    return yes;
  }
  bool yes;
  std::vector<DeviceIdVerdict> asked;
};

class RecordingStamp : public IWriteStamp {
 public:
  explicit RecordingStamp(bool available) : available(available) {}
  bool Apply(MemoryImage& image) override {
    ++applied;
    if (available) image.SetProgramAt(0x10, 0x3412);
    return available;
  }
  void Withdraw() override { ++withdrawn; }
  bool available;
  int applied = 0;
  int withdrawn = 0;
};

std::string Names(const std::vector<int>& indices) {
  std::string names;
  for (const int index : indices) names += (names.empty() ? "" : ",") + std::string(kDeviceCatalogue[index].name);
  return names;
}

TEST(OperationFlowTest, TheDeviceIdIsCheckedInEveryFamilyThatHasOne) {
  const struct {
    const char* selected;
    const char* seated;
    DeviceIdVerdict verdict;
    const char* owners;
  } cases[] = {
      {"PIC16F648A", "PIC16F628A", DeviceIdVerdict::OtherChip, "PIC16F628A"},
      {"PIC16F628A", "PIC16F628A", DeviceIdVerdict::Matches, "PIC16F628A"},
      {"PIC18F452", "PIC18F4550", DeviceIdVerdict::OtherChip, "PIC18F4550"},
      {"PIC18F4550", "PIC18F4550", DeviceIdVerdict::Matches, "PIC18F4550"},
      {"dsPIC30F3014", "dsPIC30F4013", DeviceIdVerdict::OtherChip, "dsPIC30F4013"},
      {"dsPIC30F4013", "dsPIC30F4013", DeviceIdVerdict::Matches, "dsPIC30F4013"},
      {"PIC16F84", "PIC16F84", DeviceIdVerdict::NoId, ""},
      {"PIC12F509", "PIC12F509", DeviceIdVerdict::NoId, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.selected) + " selected, " + c.seated + " seated");
    SimBench bench(c.selected, {}, true, c.seated);
    ASSERT_TRUE(bench.Ready());
    const DeviceIdCheck check = CheckDeviceId(bench.Device());
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(Names(check.owners), c.owners);
    // A device without an ID sends nothing for the check.
    if (c.verdict == DeviceIdVerdict::NoId) {
      EXPECT_EQ(bench.HostBytes(), 0u);
    }
  }
}

TEST(OperationFlowTest, AChipOfAnotherIdIsWrittenOnlyWhenTheFrontEndSaysSo) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "answered yes" : "answered no");
    SimBench bench("PIC16F627A", {}, true, "PIC16F628A");
    ASSERT_TRUE(bench.Ready());
    MemoryImage image(&bench.Layout());
    image.SetProgramAt(0, 0x2805);
    Answer answer(yes);
    WriteRequest request;
    request.areas = {true, false, false};
    request.questions = &answer;
    const OperationResult result = CMemoryOperation(bench.Device(), bench.options).Write(image, request);
    EXPECT_EQ(answer.asked, std::vector<DeviceIdVerdict>{DeviceIdVerdict::OtherChip});
    EXPECT_EQ(result.deviceId.silicon.id, 0x1060);
    EXPECT_EQ(result.status, yes ? OperationStatus::Done : OperationStatus::Refused);
    EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), yes ? 0x2805u : 0x3FFFu);
  }
  // Without anyone to ask, such a chip is not written.
  SimBench bench("PIC18F452", {}, true, "PIC18F4550");
  MemoryImage image(&bench.Layout());
  WriteRequest request;
  request.areas = {true, true, true};
  const OperationResult result = CMemoryOperation(bench.Device(), bench.options).Write(image, request);
  EXPECT_EQ(result.status, OperationStatus::Refused);
  EXPECT_TRUE(result.areas.empty());
  EXPECT_TRUE(result.report.empty());
}

TEST(OperationFlowTest, AWriteVerifiesProgramAndDataBeforeTheConfigurationProtectsThem) {
  SimBench bench("PIC16F84A");
  ASSERT_TRUE(bench.Ready());
  MemoryImage image(&bench.Layout());
  for (std::uint32_t i = 0; i < 32; ++i) image.SetProgramAt(i, 0x3000 + i);
  image.SetDataAt(3, 0x5A);
  image.SetConfigAt(7, 0x000F);  // every code-protection bit on
  WriteRequest request;
  request.areas = {true, true, true};
  request.verify = true;
  CMemoryOperation operation(bench.Device(), bench.options);
  const OperationResult written = operation.Write(image, request);
  ASSERT_EQ(written.status, OperationStatus::Done);
  ASSERT_EQ(written.report.size(), 2u);
  EXPECT_EQ(written.report[0].text,
            "書き込み結果\nプログラムメモリー : 完了\nデータメモリー : 完了\nコンフィグレーションメモリー : 完了");
  EXPECT_EQ(written.report[0].icon, MessageIcon::Information);
  EXPECT_EQ(written.report[1].text, "コンペア結果：一致");
  // The order matters: once protected, program memory reads as zeros.
  ASSERT_TRUE(bench.Chip().CodeProtected());
  const OperationResult compared = operation.Compare(image, {true, false, false});
  EXPECT_EQ(compared.status, OperationStatus::Mismatch);
  ASSERT_EQ(compared.report.size(), 1u);
  EXPECT_EQ(compared.report[0].text,
            "コンペア結果：不一致\nプログラムメモリー\nアドレス　　　\t0000H\n読み出しデータ\t0000H\nコンペアデータ\t3000H\n");
  EXPECT_EQ(compared.report[0].icon, MessageIcon::Warning);
}

// The row devices and the PIC16F7x read program memory back at the end of their write: a
// verify takes that verdict and does not read it again. A difference found there fails the
// write, as always, and the area carries where it was.
TEST(OperationFlowTest, AWriteThatVerifiedItselfIsNotReadASecondTime) {
  for (const char* name : {"PIC16F877A", "PIC16F690", "PIC16F819", "PIC16F77"}) {
    SCOPED_TRACE(name);
    std::uint64_t bytes[2] = {};
    for (const bool verify : {false, true}) {
      SimBench bench(name);
      ASSERT_TRUE(bench.Ready());
      MemoryImage image(&bench.Layout());
      for (std::uint32_t i = 0; i < 40; ++i) image.SetProgramAt(i, 0x2A00 + i);
      WriteRequest request;
      request.areas = {true, false, false};
      request.verify = verify;
      const OperationResult result = CMemoryOperation(bench.Device(), bench.options).Write(image, request);
      ASSERT_EQ(result.status, OperationStatus::Done);
      bytes[verify] = bench.HostBytes();
      if (!verify) continue;
      ASSERT_EQ(result.report.size(), 2u);
      EXPECT_EQ(result.report[0].text, "書き込み結果\nプログラムメモリー : 完了");
      EXPECT_EQ(result.report[1].text, "コンペア結果：一致");
      ASSERT_EQ(result.areas.size(), 2u);  // the write, then the compare it stands for
      EXPECT_EQ(result.areas[1].area, MemoryArea::Program);
      EXPECT_EQ(result.areas[1].outcome, AreaOutcome::Done);
      EXPECT_TRUE(result.areas[1].compare.done && result.areas[1].compare.match);
    }
    EXPECT_EQ(bytes[1], bytes[0]);
  }
  zentrix::Faults faults;
  faults.stuckCells.push_back({0x21, 0x0001});
  SimBench bench("PIC16F877A", faults);
  MemoryImage image(&bench.Layout());
  for (std::uint32_t i = 0; i < 40; ++i) image.SetProgramAt(i, 0x2A00 + 2 * i);
  WriteRequest request;
  request.areas = {true, false, false};
  request.verify = true;
  const OperationResult result = CMemoryOperation(bench.Device(), bench.options).Write(image, request);
  EXPECT_EQ(result.status, OperationStatus::Failed);
  ASSERT_EQ(result.report.size(), 1u);
  EXPECT_EQ(result.report[0].text, "書き込み結果\nプログラムメモリー : 失敗");
  ASSERT_EQ(result.areas.size(), 1u);
  const CompareResult& found = result.areas[0].compare;
  EXPECT_TRUE(found.done && !found.match);
  EXPECT_EQ(found.address, 0x21u);
  EXPECT_EQ(found.expected, 0x2A42u);
  EXPECT_EQ(found.actual, 0x2A43u);
}

// The simulated chip's pauses, recorded.
class RecordedPauses : public ISleeper {
 public:
  explicit RecordedPauses(ISleeper& clock) : clock(clock) {}
  void Sleep(std::chrono::milliseconds duration) override {
    pauses.push_back(duration);
    clock.Sleep(duration);
  }
  std::chrono::steady_clock::time_point Now() override { return clock.Now(); }
  ISleeper& clock;
  std::vector<std::chrono::milliseconds> pauses;
};

// A PIC18F write --erase --verify: the ID check, the erase, program and data with their
// compares in one power-up, the configuration and its compare in a second. The host pauses
// once, before the second power-up, for what is left of the chip's time unpowered, and not
// after the last power-down. A question about the chip is asked with the chip switched off.
TEST(OperationFlowTest, APic18WritePowersUpTwiceAndPausesOnlyBetween) {
  SimBench bench("PIC18F1320");
  ASSERT_TRUE(bench.Ready());
  RecordedPauses sleeper(bench.Pauses());
  bench.Device().SetSleeper(&sleeper);
  MemoryImage image(&bench.Layout());
  for (std::uint32_t i = 0; i < 300; ++i) image.SetProgramAt(i, 0x1000 + i);
  image.SetDataAt(7, 0x42);
  WriteRequest request;
  request.areas = {true, true, true};
  request.eraseFirst = true;
  request.verify = true;
  const OperationResult result = CMemoryOperation(bench.Device(), bench.options).Write(image, request);
  ASSERT_EQ(result.status, OperationStatus::Done);
  ASSERT_EQ(sleeper.pauses.size(), 1u);
  // The configuration write's entry: the chip's time off since the first power-down is all
  // that passed; what is left of the 500 ms is waited out.
  EXPECT_GT(sleeper.pauses[0], std::chrono::milliseconds(490));
  EXPECT_LE(sleeper.pauses[0], std::chrono::milliseconds(500));
  EXPECT_FALSE(bench.Firmware().InProgramMode());
  EXPECT_EQ(bench.Chip().Peek(Area::Data, 7), 0x42u);

  SimBench other("PIC18F452", {}, true, "PIC18F4550");
  struct PoweredAnswer : IWriteQuestions {
    bool WriteDespite(const DeviceIdCheck&) override {
      poweredWhenAsked = firmware->InProgramMode();
      return true;
    }
    zentrix::Programmer* firmware;
    bool poweredWhenAsked = true;
  } answer;
  answer.firmware = &other.Firmware();
  request.questions = &answer;
  MemoryImage blank(&other.Layout());
  CMemoryOperation(other.Device(), other.options).Write(blank, request);
  EXPECT_FALSE(answer.poweredWhenAsked);
  EXPECT_FALSE(other.Firmware().InProgramMode());
}

TEST(OperationFlowTest, TheStampGoesInAfterTheChecksAndIsWithdrawnWhenTheWriteFails) {
  {
    SimBench bench("PIC16F628A");
    MemoryImage image(&bench.Layout());
    RecordingStamp stamp(true);
    WriteRequest request;
    request.areas = {true, false, false};
    request.stamp = &stamp;
    EXPECT_TRUE(CMemoryOperation(bench.Device(), bench.options).Write(image, request).Ok());
    EXPECT_EQ(bench.Chip().Peek(Area::Program, 0x10), 0x3412u);
    EXPECT_EQ(stamp.withdrawn, 0);
  }
  {
    // A refused stamp: nothing is written.
    SimBench bench("PIC16F628A");
    MemoryImage image(&bench.Layout());
    image.SetProgramAt(0, 0x2805);
    RecordingStamp stamp(false);
    WriteRequest request;
    request.areas = {true, false, false};
    request.stamp = &stamp;
    EXPECT_EQ(CMemoryOperation(bench.Device(), bench.options).Write(image, request).status, OperationStatus::Refused);
    EXPECT_EQ(bench.Chip().Peek(Area::Program, 0), 0x3FFFu);
  }
  {
    // A chip of another ID never takes a stamp; a failed write gives it back.
    SimBench other("PIC16F648A", {}, true, "PIC16F628A");
    MemoryImage image(&other.Layout());
    RecordingStamp stamp(true);
    WriteRequest request;
    request.areas = {true, false, false};
    request.stamp = &stamp;
    CMemoryOperation(other.Device(), other.options).Write(image, request);
    EXPECT_EQ(stamp.applied, 0);

    SimBench bench("PIC16F628A");
    std::uint16_t id = 0;
    ASSERT_TRUE(bench.Device().ReadDeviceId(id));
    const std::uint64_t idCheck = bench.Firmware().Stats().acknowledges;
    zentrix::Faults faults;
    faults.nakAcknowledge = 2 * idCheck + 1;  // the program write's first command, after the write's own check
    bench.Firmware().SetFaults(faults);
    MemoryImage written(&bench.Layout());
    const OperationResult result = CMemoryOperation(bench.Device(), bench.options).Write(written, request);
    EXPECT_EQ(result.status, OperationStatus::Failed);
    EXPECT_EQ(stamp.applied, 1);
    EXPECT_EQ(stamp.withdrawn, 1);
    ASSERT_EQ(result.report.size(), 1u);
    EXPECT_EQ(result.report[0].text, "書き込み結果\nプログラムメモリー : 失敗");
  }
}

}  // namespace
}  // namespace vorel::test
