// The shorter command streams against the ones they replace, on the simulated chips: a write
// with --verify (and --erase on the chip erased first) through the operation flow, from each of
// the four starting chips, with blank regions skipped and sent. The chip's memories, the areas'
// outcomes and the report end the same either way; from a fresh chip the new stream is shorter.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/SimBench.h"
#include "e2e/StartingChips.h"
#include "families/MidRangeDevices.h"
#include "families/Pic18Devices.h"
#include "families/RowDevices.h"
#include "operations/MemoryOperation.h"
#include "sim/ChipState.h"

namespace vorel::test {
namespace {

// ---- the streams replaced ----

// Each pair loaded word by word, with its own increment between, and no block parameters.
struct PairsWordByWord : CPic16F7x {
  using CPic16F7x::CPic16F7x;
  bool PrepareProgramWrite() override { return true; }
  bool ProgramPairBlock(const std::uint16_t words[2]) override { return ProgramWordPair(words[0], words[1]); }
};

// The write's own verify pass leaves no verdict: a verify reads program memory again.
template <typename Device>
struct VerdictForgotten : Device {
  using Device::Device;
  void DoWriteProgram() override {
    Device::DoWriteProgram();
    this->writeVerdict = {};
  }
};

// Every chunk at its own table pointer, ended with 1111.
struct ChunksEachAtTheirPointer : CPic18F1220 {
  using CPic18F1220::CPic18F1220;
  bool WritePanelChunk(std::uint32_t address, const std::uint16_t* words, bool startProgramming) override {
    return CPic18Device::WritePanelChunk(address, words, startProgramming);
  }
};

// Rows of the PIC18F2550: `ownPointer` sets the pointer and ends with 1111; `oneList` sends the
// row as one command list of 16 items.
template <bool ownPointer, bool oneList>
struct RowsAs : CPic18F2550 {
  using CPic18F2550::CPic18F2550;
  bool WriteRow(std::uint32_t address, const std::uint16_t* words) override {
    const std::uint8_t last = ownPointer ? cmdTableWriteStartProgram : cmdTableWrite1110;
    std::vector<std::uint8_t> commands(16, cmdTableWritePostInc2);
    commands[15] = last;
    const bool pointerThere = !ownPointer && tablePointerAfterWrite == address;
    const bool ok = (pointerThere || SetTablePointer(address)) &&
                    (oneList ? port->Pic18SendCommands(commands.data(), words, 16)
                             : port->Pic18SendPayloads(cmdTableWritePostInc2, words, 15) &&
                                   port->Pic18SendCommands(&last, words + 15, 1)) &&
                    ProgramCycle();
    tablePointerAfterWrite = ok && !ownPointer ? std::optional(address + 32) : std::nullopt;
    return ok;
  }
};

// Every operation in a power-up of its own.
template <typename Device>
struct PoweredDownAfterEachOperation : Device {
  using Device::Device;
  void Finish(bool ok) override {
    this->ExitProgramMode();
    this->EndOperation(ok);
  }
};

template <typename Device>
DeviceMaker Make() {
  return [](const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress) {
    return std::unique_ptr<CTargetDevice>(std::make_unique<FinalDevice<Device>>(entry, port, options, progress));
  };
}

// ---- running a write both ways ----

struct Outcome {
  OperationStatus status;
  std::vector<std::pair<MemoryArea, AreaOutcome>> areas;
  std::vector<std::string> report;
  nlohmann::json chip;
  std::uint64_t hostBytes;  // of the write alone
};

Outcome WriteOnce(const std::string& name, Start start, std::uint8_t skipBlank, const DeviceMaker& make,
                  bool keepPowerDown) {
  SimBench bench(name);
  bench.KeepPowerDown(keepPowerDown);
  bench.NewDeviceObject(make);
  CTargetDevice& device = bench.Device();
  const MemoryLayout& layout = bench.Layout();
  device.Prepare();
  MemoryImage image = SparseImage(layout);
  if (HoldsBefore(start)) {
    const MemoryImage before = BeforeImage(start, layout, image);
    bench.options.skipBlank = 0;
    EXPECT_TRUE(device.WriteProgram(before.Program()));
    if (layout.dataSize) {
      EXPECT_TRUE(device.WriteData(before.Data()));
    }
  }
  bench.options.skipBlank = skipBlank;
  WriteRequest request;
  request.areas = {true, true, layout.dataSize > 0};
  request.eraseFirst = start == Start::ProgrammedThenErased;
  request.verify = true;
  const std::uint64_t before = bench.HostBytes();
  const OperationResult result = CMemoryOperation(device, bench.options).Write(image, request);
  Outcome outcome{result.status, {}, {}, {}, bench.HostBytes() - before};
  for (const AreaResult& area : result.areas) outcome.areas.emplace_back(area.area, area.outcome);
  for (const ReportLine& line : result.report) outcome.report.push_back(line.text);
  zentrix::SaveState(bench.Chip(), outcome.chip);
  EXPECT_FALSE(bench.Firmware().InProgramMode());  // switched off at the end, whatever came of it
  return outcome;
}

struct Change {
  const char* what;
  const char* device;
  DeviceMaker replaced;                // the stream without the change
  bool replacedKeepsPowerDown = true;  // false: the pause at every power-down, as before
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.what << " (" << change.device << ")"; }

class CommandChoiceTest : public testing::TestWithParam<Change> {};

TEST_P(CommandChoiceTest, LeavesTheChipAsTheStreamItReplaces) {
  const Change& change = GetParam();
  ASSERT_TRUE(SimBench(change.device).Ready());
  for (const Start start : kStarts) {
    for (const std::uint8_t skipBlank : {0, 1}) {
      SCOPED_TRACE(std::string(StartName(start)) + (skipBlank ? ", skipping blank" : ", sending all"));
      const Outcome now = WriteOnce(change.device, start, skipBlank, nullptr, true);
      const Outcome before = WriteOnce(change.device, start, skipBlank, change.replaced, change.replacedKeepsPowerDown);
      EXPECT_EQ(now.status, before.status);
      EXPECT_EQ(now.areas, before.areas);
      EXPECT_EQ(now.report, before.report);
      EXPECT_EQ(now.chip, before.chip);
      if (start == Start::Fresh || start == Start::ProgrammedThenErased) {
        EXPECT_EQ(now.status, OperationStatus::Done);
        EXPECT_LT(now.hostBytes, before.hostBytes);
      }
    }
  }
}

const Change kChanges[] = {
    {"PIC16F7x pairs in one block load", "PIC16F77", Make<PairsWordByWord>()},
    {"PIC16F7x verify after the write's own", "PIC16F77", Make<VerdictForgotten<CPic16F7x>>()},
    {"PIC16F87xA verify after the write's own", "PIC16F877A", Make<VerdictForgotten<CPic16F87xA>>()},
    {"PIC16F91x verify after the write's own", "PIC16F690", Make<VerdictForgotten<CPic16F91x>>()},
    {"PIC16F818 verify after the write's own", "PIC16F819", Make<VerdictForgotten<CPic16F818>>()},
    {"PIC18F1220 chunks ended with 1110", "PIC18F1320", Make<ChunksEachAtTheirPointer>()},
    {"PIC18F2550 rows ended with 1110", "PIC18F4550", Make<RowsAs<true, false>>()},
    {"PIC18F2550 rows with one shared command", "PIC18F4550", Make<RowsAs<false, true>>()},
    {"PIC18FXX2 write in one power-up", "PIC18F452", Make<PoweredDownAfterEachOperation<CPic18FXX2>>(), false},
    {"PIC18F2431 write in one power-up", "PIC18F2431", Make<PoweredDownAfterEachOperation<CPic18F2431>>(), false},
    {"PIC18F1220 write in one power-up", "PIC18F1320", Make<PoweredDownAfterEachOperation<CPic18F1220>>(), false},
    {"PIC18F2550 write in one power-up", "PIC18F4550", Make<PoweredDownAfterEachOperation<CPic18F2550>>(), false},
};

INSTANTIATE_TEST_SUITE_P(EveryChange, CommandChoiceTest, testing::ValuesIn(kChanges),
                         [](const testing::TestParamInfo<Change>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
}  // namespace vorel::test
