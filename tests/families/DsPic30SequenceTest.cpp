// dsPIC30F sequences a simulated chip would not tell apart: the read-pointer
// set-up, the power-down of Prepare, the programming-mode option by pin count,
// the six steps of the erase with their progress values, and which rows a write sends.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "families/DsPic30Devices.h"
#include "families/FamilyScripts.h"
#include "support/DeviceRecorders.h"

namespace vorel {
namespace {

using test::CommandScript;
using test::ScriptedProgrammer;

const DeviceEntry& Entry(const char* name) { return *FindDeviceEntry(FindDevice(name)); }

template <typename Run>
void ExpectSequence(const CommandScript& expected, Run run) {
  ScriptedProgrammer programmer(expected.Text());
  EXPECT_TRUE(run(programmer.port.get()));
  EXPECT_EQ(test::Hex(programmer.device->written), test::Hex(programmer.device->ExpectedHostBytes()));
  EXPECT_TRUE(programmer.device->Done());
}

struct ExposedDsPic : CDsPic30F {
  using CDsPic30F::CDsPic30F;
  using CDsPic30F::PrepareCodeRead;
  using CDsPic30F::PrepareDataRead;
};

const std::vector<std::uint32_t> kResetVector{0x000000, 0x000000, 0x040100, 0x000000};

std::vector<std::uint32_t> AfterReset(std::vector<std::uint32_t> tail) {
  std::vector<std::uint32_t> sequence = kResetVector;
  sequence.insert(sequence.end(), tail.begin(), tail.end());
  return sequence;
}

TEST(DsPic30SequenceTest, ReadPreparationsSetTablePageAndPointer) {
  ProgrammerOptions options;
  {
    SCOPED_TRACE("program memory from 0");
    CommandScript expected;
    test::DspicExecute(expected, AfterReset({0x200000, 0x880190, 0x200006}));
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return ExposedDsPic(Entry("dsPIC30F4013"), port, &options, nullptr).PrepareCodeRead(0);
    });
  }
  {
    SCOPED_TRACE("data EEPROM from 0x7FFC00");
    CommandScript expected;
    test::DspicExecute(expected, AfterReset({0x2007F0, 0x880190, 0x2FC006}));
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return ExposedDsPic(Entry("dsPIC30F4013"), port, &options, nullptr).PrepareDataRead(0x7FFC00);
    });
  }
  {
    SCOPED_TRACE("Prepare powers the target down, Vpp first");
    CommandScript expected;
    expected.Command(0x04);
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice("dsPIC30F2011"), port, &options, nullptr)->Prepare();
    });
  }
}

TEST(DsPic30SequenceTest, EraseIsBulkEraseThenErasedConfigurationInASecondPowerCycle) {
  struct Case {
    const char* device;
    std::uint8_t option;  // 0x0F for 28 pins
  };
  for (const Case c : {Case{"dsPIC30F4012", 0x0F}, Case{"dsPIC30F4013", 0x07}, Case{"dsPIC30F2011", 0x07}}) {
    SCOPED_TRACE(c.device);
    CommandScript expected;
    const auto enter = [&] { expected.PowerOffVddFirst().SetOption(c.option).PowerOnVddFirst(); };
    enter();
    test::DspicExecute(expected, AfterReset({0x2407FA, 0x883B0A}));
    expected.Command(0x38).PowerOffVddFirst();
    enter();
    for (std::uint16_t value : {0xC100, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003})
      test::DspicLoadConfig(expected, value);
    expected.PowerOffVddFirst();
    expected.PowerOffVddFirst();  // Finish

    ProgrammerOptions options;
    test::RecordingProgressView progress;
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice(c.device), port, &options, &progress)->Erase();
    });
    EXPECT_EQ(progress.Texts(), std::vector<std::string>{"イレース中..."});
    EXPECT_EQ(progress.Positions(), (std::vector<int>{0, 0, 16, 33, 50, 66, 83}));  // BeginProgress sets 0 first
    EXPECT_FALSE(progress.IsOpen());
  }
}

// The write sends each register's forced and masked value.
TEST(DsPic30SequenceTest, ConfigurationWritesSendForcedAndMaskedValues) {
  struct Case {
    const char* device;
    std::uint8_t option;
    std::uint16_t fgs;
    std::vector<std::uint16_t> written;
  };
  const Case cases[] = {
      {"dsPIC30F3013", 0x0F, 0x0002, {0xC71F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0002, 0xC003}},
      {"dsPIC30F4011", 0x07, 0x0000, {0xC30F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0004, 0xC003}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = CatalogueLayout(Entry(c.device));
    MemoryImage image(&layout);
    image.SetConfigAt(5, c.fgs);
    CommandScript expected;
    expected.PowerOffVddFirst().SetOption(c.option).PowerOnVddFirst();
    test::DspicExecute(expected, AfterReset({0x200007}));
    for (std::uint16_t value : c.written) test::DspicLoadConfig(expected, value);
    expected.PowerOffVddFirst();
    ProgrammerOptions options;
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice(c.device), port, &options, nullptr)->WriteConfig(image.Config());
    });
  }
}

// A row of 32 instruction words at one address, each 0x000000 + value, four words per load.
CommandScript& CodeRow(CommandScript& s, std::uint32_t byteAddress, std::uint32_t value) {
  s.Command(0x39).Host({test::HighByte(byteAddress), test::LowByte(byteAddress), test::MidByte(byteAddress)});
  s.Programmer({kAck});
  const std::uint8_t low = test::LowByte(value), mid = test::MidByte(value), high = test::HighByte(value);
  for (int load = 0; load < 8; ++load) {
    s.Command(0x35).Host({low, mid, high, high, low, mid, low, mid, high, high, low, mid}).Programmer({kAck});
  }
  return s.Command(0x38);
}

// Every row is sent in the literal write; with skipping, only the rows that hold data, each
// with its own address.
TEST(DsPic30SequenceTest, CodeWriteSendsTheRowsThatHoldData) {
  const MemoryLayout layout = CatalogueLayout(Entry("dsPIC30F2010"));
  MemoryImage image(&layout);
  for (std::uint32_t i = 64; i < 96; ++i) image.SetProgramAt(i, 0x123456);
  for (const std::uint8_t skipBlank : {0, 1}) {
    SCOPED_TRACE(skipBlank ? "skipping" : "literal");
    CommandScript expected;
    expected.PowerOffVddFirst().SetOption(0x0F).PowerOnVddFirst();
    test::DspicExecute(expected, kResetVector);
    for (std::uint32_t offset = 0; offset < layout.programWords; offset += 32) {
      const bool holdsData = offset == 64;
      if (holdsData || !skipBlank) CodeRow(expected, 2 * offset, holdsData ? 0x123456 : 0xFFFFFF);
    }
    expected.PowerOffVddFirst();
    ProgrammerOptions options;
    options.skipBlank = skipBlank;
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice("dsPIC30F2010"), port, &options, nullptr)->WriteProgram(image.Program());
    });
  }
}

}  // namespace
}  // namespace vorel
