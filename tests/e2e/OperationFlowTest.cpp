// The memory operations of both front ends against simulated chips: the device-ID check of
// every family, what a write does with a chip it cannot confirm, the order of a write's
// verify, and the production stamp.

#include <gtest/gtest.h>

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
