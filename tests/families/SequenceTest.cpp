// Byte-exact sequences where the order matters and a simulated chip would not
// notice a slip: the exchanges are scripted, every host byte is checked.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "families/BaselineDevices.h"
#include "families/CalibrationDevices.h"
#include "families/MidRangeDevices.h"
#include "families/RowDevices.h"
#include "support/CommandScript.h"

namespace vorel {
namespace {

using test::CommandScript;
using test::ScriptedProgrammer;

const DeviceEntry& Entry(const char* name) { return *FindDeviceEntry(FindDevice(name)); }

// Runs `run` against a programmer that answers exactly `expected`, then checks every byte.
template <typename Run>
void ExpectSequence(const CommandScript& expected, Run run, bool result = true) {
  ScriptedProgrammer programmer(expected.Text());
  EXPECT_EQ(run(programmer.port.get()), result);
  EXPECT_EQ(programmer.device->written, programmer.device->ExpectedHostBytes());
  EXPECT_TRUE(programmer.device->Done());
}

struct Exposed84A : CPic16F84A {
  using CPic16F84A::CPic16F84A;
  using CPic16F84A::IncrementAddress;
};

struct Exposed508 : CPic12F508 {
  using CPic12F508::CPic12F508;
  using CPic12F508::SkipAddresses;
};

TEST(SequenceTest, IncrementAddressSendsBurstsOfAtMost255) {
  struct Case {
    std::uint16_t count;
    std::vector<int> bursts;  // 1 = the single-command form
  };
  const Case cases[] = {{0, {1}}, {1, {1}}, {2, {2}}, {255, {255}}, {256, {255, 1}}, {600, {255, 255, 90}}};
  ProgrammerOptions options;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    CommandScript expected;
    for (int burst : c.bursts) burst == 1 ? expected.Icsp(0x06) : expected.IcspRepeat(0x06, static_cast<std::uint8_t>(burst));
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      Exposed84A device(Entry("PIC16F84A"), port, &options, nullptr);
      return device.IncrementAddress(c.count);
    });
  }
}

TEST(SequenceTest, SkipAddressesGoesInSteps64ThenSingles) {
  ProgrammerOptions options;
  CommandScript expected;
  for (int i = 0; i < 8; ++i) expected.IcspRepeat(0x06, 64);
  for (int i = 0; i < 4; ++i) expected.Icsp(0x06);
  ExpectSequence(expected, [&](CProgrammerPort* port) {
    Exposed508 device(Entry("PIC12F508"), port, &options, nullptr);
    return device.SkipAddresses(0x204);
  });
}

TEST(SequenceTest, Pic16F84AEraseClearsProtectionThenBulkErasesBothAreas) {
  ProgrammerOptions options;
  CommandScript expected;
  expected.EnterVddFirst()
      .LoadWord(0x00, 0x3FFF)
      .IcspRepeat(0x06, 7)
      .Icsp(0x01)
      .Icsp(0x07)
      .IcspWait(0x08, 100)
      .Icsp(0x01)
      .Icsp(0x07)
      .PowerOffVddFirst()
      .PowerOnVddFirst()
      .LoadWord(0x02, 0xFFFF)
      .Icsp(0x09)
      .IcspWait(0x08, 100)
      .PowerOffVddFirst();
  expected.EnterVddFirst().LoadWord(0x03, 0xFFFF).Icsp(0x0B).IcspWait(0x08, 100).PowerOffVddFirst();
  expected.PowerOffVddFirst();  // Finish
  ExpectSequence(expected, [&](CProgrammerPort* port) {
    auto device = CreateDevice(FindDevice("PIC16F84A"), port, &options, nullptr);
    return device->Erase();
  });
}

std::vector<std::uint8_t> ConfigImage(const DeviceEntry& entry, std::uint16_t base) {
  const MemoryLayout layout = CatalogueLayout(entry);
  MemoryImage image(&layout);
  for (std::uint32_t i = 0; i < layout.configWords; ++i) image.SetConfigAt(i, base + i);
  return {image.Config(), image.Config() + image.ConfigBytes()};
}

TEST(SequenceTest, ConfigurationWritesPassOverTheUnwrittenWordsWithIncrements) {
  ProgrammerOptions options;
  {
    SCOPED_TRACE("block engine: single increments over 0x2004-0x2006");
    const std::vector<std::uint8_t> config = ConfigImage(Entry("PIC16F877"), 0x1230);
    CommandScript expected;
    expected.EnterVddFirst().LoadWord(0x00, 0x0000).BlockParams(0x02, 0x18, 40, 0xFF, 0x04, 10, true);
    for (std::uint16_t i = 0; i < 4; ++i) expected.ProgramWords({static_cast<std::uint16_t>(0x1230 + i)});
    // Bit 10 of the configuration word is not implemented and reads 1: it is programmed so.
    expected.Icsp(0x06).Icsp(0x06).Icsp(0x06).ProgramWords({0x1637}).PowerOffVddFirst();
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice("PIC16F877"), port, &options, nullptr)->WriteConfig(config.data());
    });
  }
  {
    SCOPED_TRACE("row device: user IDs one cycle each, read back, one increment of 3, checked configuration word");
    const std::vector<std::uint8_t> config = ConfigImage(Entry("PIC16F876A"), 0x0AB0);
    CommandScript expected;
    expected.EnterVddFirst().LoadWord(0x00, 0x0000);
    for (std::uint16_t i = 0; i < 4; ++i) {
      if (i > 0) expected.Icsp(0x06);
      expected.LoadWord(0x02, 0x0AB0 + i).IcspWait(0x08, 100);
    }
    expected.LoadWord(0x00, 0x0000).ReadWords(0x04, {0x0AB0, 0x0AB1, 0x0AB2, 0x0AB3});
    // Bits 12 and 5-4 read 1.
    expected.IcspRepeat(0x06, 3).LoadWord(0x02, 0x1AB7).IcspWait(0x08, 100).ReadWords(0x04, {0x1AB7});
    expected.PowerOffVddFirst();
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice("PIC16F876A"), port, &options, nullptr)->WriteConfig(config.data());
    });
  }
  struct TwoWords {
    const char* device;
    bool rowEraseFirst;  // CPic16F818: the user ID row is erased first
    std::uint8_t end, wait;
    std::uint16_t second;  // element 8 as the chip holds it
  };
  // The second configuration word follows the first, programmed and checked the same way.
  const TwoWords twoWords[] = {{"PIC16F88", true, 0x17, 10, 0x3FFC}, {"PIC16F887", false, 0x0A, 30, 0x3AFF}};
  for (const TwoWords& c : twoWords) {
    SCOPED_TRACE(std::string("two configuration words: ") + c.device);
    const std::vector<std::uint8_t> config = ConfigImage(Entry(c.device), 0x0AB0);
    CommandScript expected;
    expected.EnterVppFirst().LoadWord(0x00, 0x0000);
    if (c.rowEraseFirst) expected.Timed(0x08, c.end, 10);
    for (std::uint16_t i = 0; i < 4; ++i) {
      if (i > 0) expected.Icsp(0x06);
      expected.LoadWord(0x02, 0x0AB0 + i).Timed(0x18, c.end, c.wait);
    }
    expected.LoadWord(0x00, 0x0000).ReadWords(0x04, {0x0AB0, 0x0AB1, 0x0AB2, 0x0AB3});
    expected.IcspRepeat(0x06, 3).LoadWord(0x02, 0x0AB7).Timed(0x18, c.end, c.wait).ReadWords(0x04, {0x0AB7});
    expected.LoadWord(0x02, c.second).Timed(0x18, c.end, c.wait).ReadWords(0x04, {c.second});
    expected.PowerOffVddFirst();
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice(c.device), port, &options, nullptr)->WriteConfig(config.data());
    });
  }
  {
    SCOPED_TRACE("two words per cycle, read back at the end");
    const std::vector<std::uint8_t> config = ConfigImage(Entry("PIC16F74"), 0x0100);
    CommandScript expected;
    expected.EnterVddFirst().LoadWord(0x00, 0x0000);
    for (std::uint16_t pair = 0; pair < 2; ++pair)
      expected.LoadWord(0x02, 0x0100 + 2 * pair)
          .Icsp(0x06)
          .LoadWord(0x02, 0x0101 + 2 * pair)
          .Timed(0x08, 0x0E, 10)
          .Icsp(0x06);
    // Bits 13-7 and 5 of the configuration word read 1.
    expected.IcspRepeat(0x06, 3).LoadWord(0x02, 0x3FA7).Timed(0x08, 0x0E, 10);
    // No read-back in the cycle: the words are read back afterwards.
    expected.LoadWord(0x00, 0x0000).ReadWords(0x04, {0x0100, 0x0101, 0x0102, 0x0103, 0x3FFF, 0x3FFF, 0x0620, 0x3FA7});
    expected.PowerOffVddFirst();
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice("PIC16F74"), port, &options, nullptr)->WriteConfig(config.data());
    });
  }
}

// The increments IncrementAddress sends for `count` addresses.
CommandScript& Increments(CommandScript& s, std::uint32_t count) {
  if (count <= 1) return s.Icsp(0x06);
  for (; count > 0; count -= std::min<std::uint32_t>(count, 255))
    s.IcspRepeat(0x06, static_cast<std::uint8_t>(std::min<std::uint32_t>(count, 255)));
  return s;
}

// The OSCCAL word at 0x3FF is 1 + 1022 increments away from address 0.
CommandScript& ToOscCal(CommandScript& s) {
  return s.IcspRepeat(0x06, 255).IcspRepeat(0x06, 255).IcspRepeat(0x06, 255).IcspRepeat(0x06, 255).IcspRepeat(0x06, 3);
}

TEST(SequenceTest, Pic12F629EraseReadsAndRestoresBothCalibrationValues) {
  ProgrammerOptions options;
  options.keepCalibration = 1;
  constexpr std::uint16_t oscCal = 0x3480;
  constexpr std::uint16_t bandgapWord = 0x21FF;  // band-gap bits 10
  CommandScript expected;
  ToOscCal(expected.EnterVppFirst()).ReadSingle(0x04, oscCal).PowerOffVddFirst();
  expected.EnterVppFirst().LoadWord(0x00, 0).IcspRepeat(0x06, 7).ReadSingle(0x04, bandgapWord).PowerOffVddFirst();
  expected.EnterVppFirst().LoadWord(0x00, 0).IcspWait(0x09, 80).PowerOffVddFirst();
  // OSCCAL back, the first read-back wrong: the word is programmed again.
  ToOscCal(expected.EnterVppFirst());
  expected.LoadWord(0x02, oscCal).Timed(0x18, 0x0A, 20).ReadSingle(0x04, 0x0000);
  expected.LoadWord(0x02, oscCal).Timed(0x18, 0x0A, 20).ReadSingle(0x04, oscCal).Icsp(0x06).PowerOffVddFirst();
  // The band-gap bits merged into the erased configuration word (bits 11-9 read 0).
  expected.EnterVppFirst().LoadWord(0x00, 0).IcspRepeat(0x06, 7).ReadSingle(0x04, 0x31FF);
  expected.LoadWord(0x02, 0x21FF).Timed(0x18, 0x0A, 20).ReadSingle(0x04, 0x21FF).Icsp(0x06).PowerOffVddFirst();
  expected.PowerOffVddFirst();
  expected.EnterVppFirst().IcspWait(0x0B, 80).PowerOffVddFirst();  // data
  expected.PowerOffVddFirst();                                     // Finish
  ExpectSequence(expected, [&](CProgrammerPort* port) {
    return CreateDevice(FindDevice("PIC12F629"), port, &options, nullptr)->Erase();
  });
}

TEST(SequenceTest, Pic12F629EraseWithoutKeepingCalibrationReadsNothing) {
  ProgrammerOptions options;
  options.keepCalibration = 0;
  CommandScript expected;
  expected.EnterVppFirst().LoadWord(0x00, 0).IcspWait(0x09, 80).PowerOffVddFirst();
  expected.EnterVppFirst().IcspWait(0x0B, 80).PowerOffVddFirst();
  expected.PowerOffVddFirst();
  ExpectSequence(expected, [&](CProgrammerPort* port) {
    return CreateDevice(FindDevice("PIC12F629"), port, &options, nullptr)->Erase();
  });
}

TEST(SequenceTest, AHostDrivenWordThatNeverReadsBackFailsAfterTenAttempts) {
  // The PIC12F629 group's configuration words are programmed by the host, word by word.
  ProgrammerOptions options;
  options.keepCalibration = 0;
  const MemoryLayout layout = CatalogueLayout(Entry("PIC12F675"));
  MemoryImage image(&layout);
  image.SetConfigAt(0, 0x005A);
  CommandScript expected;
  expected.EnterVppFirst().LoadWord(0x00, 0).IcspRepeat(0x06, 7).ReadSingle(0x04, 0x3FFF).PowerOffVddFirst();
  expected.EnterVppFirst().LoadWord(0x00, 0);
  for (int attempt = 0; attempt < 10; ++attempt)
    expected.LoadWord(0x02, 0x005A).Timed(0x18, 0x0A, 20).ReadSingle(0x04, 0x3FFF);
  expected.PowerOffVddFirst();
  ExpectSequence(
      expected,
      [&](CProgrammerPort* port) {
        return CreateDevice(FindDevice("PIC12F675"), port, &options, nullptr)->WriteConfig(image.Config());
      },
      false);
}

TEST(SequenceTest, AnItemTheBlockEngineCannotVerifyFailsTheWrite) {
  // The PIC12F629 group's data bytes go through the block engine, which retries by itself.
  ProgrammerOptions options;
  const MemoryLayout layout = CatalogueLayout(Entry("PIC12F675"));
  MemoryImage image(&layout);
  image.SetDataAt(0, 0x5A);
  CommandScript expected;
  expected.EnterVppFirst().BlockParams(0x03, 0x18, 60, 0x0A, 0x05, 10, false);
  expected.Command(0x18).Host({16}).Programmer({0xA5}).Host({0x5A, 0x00}).Programmer({0x00});
  expected.PowerOffVddFirst();
  ExpectSequence(
      expected,
      [&](CProgrammerPort* port) {
        return CreateDevice(FindDevice("PIC12F675"), port, &options, nullptr)->WriteData(image.Data());
      },
      false);
}

// The erase of each class, byte for byte: the waits (erase, chip erase, repeated
// waits) are only visible on the wire.
TEST(SequenceTest, EraseSequencesByClass) {
  struct Case {
    const char* device;
    std::uint8_t keepCalibration;
    CommandScript expected;  // up to the power-down of Finish
  };
  std::vector<Case> cases;
  {
    CommandScript s;
    s.EnterVddFirst().LoadWord(0x00, 0x3FFF).IcspWait(0x09, 60).PowerOffVddFirst();
    cases.push_back({"PIC16F716", 1, s});  // chip erase only, no data memory
  }
  {
    CommandScript s;
    // 30 ms: the command's wait byte, then one Wait for the rest.
    s.EnterVddFirst().LoadWord(0x00, 0x0000).IcspWait(0x09, 255).Wait(45).PowerOffVddFirst();
    cases.push_back({"PIC16F77", 1, s});
  }
  {
    CommandScript s;
    s.EnterVppFirst().LoadWord(0x00, 0x3FFF).LoadWord(0x02, 0xFFFF).IcspWait(0x09, 60).PowerOffVddFirst();
    s.EnterVppFirst().IcspWait(0x0B, 60).PowerOffVddFirst();
    cases.push_back({"PIC16F628A", 1, s});
  }
  {
    CommandScript s;
    s.EnterVddFirst().IcspWait(0x1F, 100).PowerOffVddFirst();
    cases.push_back({"PIC16F877A", 1, s});
  }
  {
    CommandScript s;
    s.EnterVppFirst().IcspWait(0x1F, 80).PowerOffVddFirst();
    cases.push_back({"PIC16F819", 1, s});
  }
  {
    CommandScript s;
    s.EnterVppFirst().LoadWord(0x00, 0x3FFF).IcspWait(0x09, 60).ExitEnhancedIcsp();
    s.EnterVppFirst().IcspWait(0x0B, 60).ExitEnhancedIcsp();
    cases.push_back({"PIC16F690", 1, s});
  }
  {
    CommandScript s;
    s.EnterVddFirst().Icsp(0x06).IcspRepeat(0x06, 255).IcspRepeat(0x06, 255).IcspRepeat(0x06, 2);
    s.IcspWait(0x09, 100).PowerOffVddFirst();
    cases.push_back({"PIC16F54", 1, s});
  }
  for (const std::uint8_t keep : {1, 0}) {
    constexpr std::uint16_t backupOscCal = 0x0C24;
    CommandScript s;
    s.EnterVddFirst().Icsp(0x06);
    for (int i = 0; i < 8; ++i) s.IcspRepeat(0x06, 64);
    for (int i = 0; i < 4; ++i) s.Icsp(0x06);
    s.ReadWords(0x04, {backupOscCal}).PowerOffVddFirst();
    s.EnterVddFirst().IcspWait(0x09, 100).PowerOffVddFirst();  // at 0xFFF: the backup survives
    if (keep) {
      s.EnterVddFirst().Icsp(0x06);
      for (int i = 0; i < 7; ++i) s.IcspRepeat(0x06, 64);
      for (int i = 0; i < 63; ++i) s.Icsp(0x06);
      s.LoadWord(0x02, backupOscCal).Timed(0x08, 0x0E, 20).ReadSingle(0x04, backupOscCal).Icsp(0x06);
      s.PowerOffVddFirst();
    }
    cases.push_back({"PIC12F508", keep, s});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.keepCalibration ? "" : ", calibration not kept"));
    ProgrammerOptions options;
    options.keepCalibration = c.keepCalibration;
    c.expected.PowerOffVddFirst();  // Finish
    ExpectSequence(c.expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice(c.device), port, &options, nullptr)->Erase();
    });
  }
}

// What each class hands the programmer's block engine before a blank program or data write,
// in the literal write that sends every block.
TEST(SequenceTest, BlockWritesStartWithTheClassesParameters) {
  struct Case {
    const char* device;
    bool programMemory;
    bool vppFirst;
    bool baselineStart;  // one increment from 0xFFF to program address 0
    std::uint8_t begin, wait, end;
  };
  const Case cases[] = {
      {"PIC16F84A", true, false, false, 0x18, 100, 0xFF}, {"PIC16F84A", false, false, false, 0x18, 100, 0xFF},
      {"PIC16F874", true, false, false, 0x18, 40, 0xFF},  {"PIC16F716", true, false, false, 0x18, 20, 0x0E},
      {"PIC16F627A", true, true, false, 0x08, 40, 0xFF},  {"PIC16F627A", false, true, false, 0x08, 60, 0xFF},
      {"PIC16F54", true, false, true, 0x08, 20, 0x0E},    {"PIC16F873A", false, false, false, 0x08, 100, 0xFF},
      {"PIC16F917", false, true, false, 0x18, 60, 0x0A},  {"PIC16F818", false, true, false, 0x18, 10, 0x17},
      {"PIC12F675", false, true, false, 0x18, 60, 0x0A},
  };
  ProgrammerOptions options;
  options.skipBlank = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.device) + (c.programMemory ? " program" : " data"));
    const MemoryLayout layout = CatalogueLayout(Entry(c.device));
    const MemoryImage blank(&layout);
    CommandScript expected;
    c.vppFirst ? expected.EnterVppFirst() : expected.EnterVddFirst();
    if (c.baselineStart) expected.Icsp(0x06);
    if (c.programMemory) {
      expected.BlockParams(0x02, c.begin, c.wait, c.end, 0x04, 10, true);
      const auto word = static_cast<std::uint16_t>(BlankValue(layout.programWordBits));
      for (std::uint32_t offset = 0; offset < layout.programWords; offset += 16)
        expected.ProgramWords(std::vector<std::uint16_t>(16, word));
    } else {
      expected.BlockParams(0x03, c.begin, c.wait, c.end, 0x05, 10, false);
      for (std::uint32_t offset = 0; offset < layout.dataSize; offset += 16)
        expected.ProgramBytes(std::vector<std::uint8_t>(16, 0xFF));
    }
    expected.PowerOffVddFirst();
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      auto device = CreateDevice(FindDevice(c.device), port, &options, nullptr);
      return c.programMemory ? device->WriteProgram(blank.Program()) : device->WriteData(blank.Data());
    });
  }
}

// Skipping leaves out blank words, passing them with increments on a chip erased in the same
// command and reading them back otherwise (a full write would have verified them); blank data
// bytes are left out only after the erase. The calibration words stay host-driven.
TEST(SequenceTest, BlockWritesLeaveOutBlankWords) {
  struct Case {
    std::string what;
    const char* device;
    bool erasedFirst;
    bool programMemory;
    std::uint8_t skipBlank = 1;
  };
  constexpr std::uint16_t kOscCal629 = 0x3474;  // what the scripted chips answer for their calibration words
  constexpr std::uint16_t kBackup508 = 0x0C24;
  std::vector<std::pair<Case, CommandScript>> cases;
  const auto blanks = [](std::uint32_t n, std::uint16_t word) { return std::vector<std::uint16_t>(n, word); };
  {
    CommandScript s;
    s.EnterVddFirst().BlockParams(0x02, 0x18, 100, 0xFF, 0x04, 10, true).ProgramWords({0x0100, 0x0101, 0x0102});
    s.ReadWords(0x04, blanks(37, 0x3FFF)).ProgramWords({0x0200});
    for (int i = 0; i < 15; ++i) s.ReadWords(0x04, blanks(64, 0x3FFF));
    s.ReadWords(0x04, blanks(23, 0x3FFF));
    cases.push_back({{"blank words read back", "PIC16F84A", false, true}, s});
  }
  {
    CommandScript s;
    s.EnterVddFirst().BlockParams(0x02, 0x18, 100, 0xFF, 0x04, 10, true).ProgramWords({0x0100, 0x0101, 0x0102});
    s.IcspRepeat(0x06, 37).ProgramWords({0x0200});
    cases.push_back({{"erased first: blank words passed", "PIC16F84A", true, true}, s});
  }
  {
    CommandScript s;
    s.EnterVddFirst().BlockParams(0x03, 0x18, 100, 0xFF, 0x05, 10, false);
    std::vector<std::uint8_t> first(16, 0xFF);
    first[5] = 0x42;
    s.ProgramBytes(first);
    for (int block = 1; block < 4; ++block) s.ProgramBytes(std::vector<std::uint8_t>(16, 0xFF));
    cases.push_back({{"data: an EEPROM write replaces the byte, all are sent", "PIC16F84A", false, false}, s});
  }
  {
    CommandScript s;
    s.EnterVddFirst().BlockParams(0x03, 0x18, 100, 0xFF, 0x05, 10, false).IcspRepeat(0x06, 5).ProgramBytes({0x42});
    cases.push_back({{"data erased first: only the written byte", "PIC16F84A", true, false}, s});
  }
  for (const std::uint8_t skipBlank : {1, 0}) {
    CommandScript s;
    ToOscCal(s.EnterVppFirst()).ReadSingle(0x04, kOscCal629).PowerOffVddFirst();
    s.EnterVppFirst().BlockParams(0x02, 0x18, 20, 0x0A, 0x04, 10, true);
    if (skipBlank) {
      Increments(s.ProgramWords({0x0100, 0x0101, 0x0102}), 37).ProgramWords({0x0200});
      Increments(s, 0x3FF - 41);
    } else {
      for (std::uint32_t offset = 0; offset < 0x3FF; offset += 16) {
        std::vector<std::uint16_t> block;
        for (std::uint32_t i = offset; i < std::min(offset + 16, 0x3FFu); ++i)
          block.push_back(i < 3 ? static_cast<std::uint16_t>(0x0100 + i) : i == 40 ? 0x0200 : 0x3FFF);
        s.ProgramWords(block);
      }
    }
    s.LoadWord(0x02, kOscCal629).Timed(0x18, 0x0A, 20).ReadSingle(0x04, kOscCal629).Icsp(0x06);
    cases.push_back({{skipBlank ? "block engine, then the calibration word by the host" : "the same, every word sent",
                      "PIC12F629", true, true, skipBlank},
                     s});
  }
  for (const std::uint8_t skipBlank : {1, 0}) {
    CommandScript s;
    s.EnterVddFirst().Icsp(0x06);
    for (int i = 0; i < 8; ++i) s.IcspRepeat(0x06, 64);
    for (int i = 0; i < 4; ++i) s.Icsp(0x06);
    s.ReadWords(0x04, {kBackup508}).PowerOffVddFirst();
    s.EnterVddFirst().Icsp(0x06).BlockParams(0x02, 0x08, 20, 0x0E, 0x04, 10, true);
    if (skipBlank) {
      Increments(s.ProgramWords({0x0100, 0x0101, 0x0102}), 37).ProgramWords({0x0200});
      Increments(s, 0x1FF - 41);
    } else {
      for (std::uint32_t offset = 0; offset < 0x1FF; offset += 16) {
        std::vector<std::uint16_t> block;
        for (std::uint32_t i = offset; i < std::min(offset + 16, 0x1FFu); ++i)
          block.push_back(i < 3 ? static_cast<std::uint16_t>(0x0100 + i) : i == 40 ? 0x0200 : 0x0FFF);
        s.ProgramWords(block);
      }
    }
    s.LoadWord(0x02, kBackup508).Timed(0x08, 0x0E, 20).ReadSingle(0x04, kBackup508).Icsp(0x06);
    cases.push_back({{skipBlank ? "12-bit: block engine, then the calibration word by the host" : "12-bit, every word sent",
                      "PIC12F508", true, true, skipBlank},
                     s});
  }
  for (auto& testCase : cases) {
    // Named members, not a structured binding: clang 14 refuses bindings captured by a lambda.
    const auto& c = testCase.first;
    auto& expected = testCase.second;
    SCOPED_TRACE(c.what);
    ProgrammerOptions options;
    options.skipBlank = c.skipBlank;
    const MemoryLayout layout = CatalogueLayout(Entry(c.device));
    MemoryImage image(&layout);
    for (std::uint16_t i = 0; i < 3; ++i) image.SetProgramAt(i, 0x0100 + i);
    image.SetProgramAt(40, 0x0200);
    if (layout.dataSize) image.SetDataAt(5, 0x42);
    expected.PowerOffVddFirst();  // Finish
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      auto device = CreateDevice(FindDevice(c.device), port, &options, nullptr);
      device->SetErasedFirst(c.erasedFirst);
      return c.programMemory ? device->WriteProgram(image.Program()) : device->WriteData(image.Data());
    });
  }
}


// PIC16F7x: two words per cycle, handed over in one block load. Blank pairs are passed over
// with one increment for the run when skipping; the verify pass reads everything either way.
TEST(SequenceTest, PairWritePassesBlankPairsAndVerifiesAll) {
  const MemoryLayout layout = CatalogueLayout(Entry("PIC16F73"));
  MemoryImage image(&layout);
  for (std::uint32_t i : {0u, 1u, 11u}) image.SetProgramAt(i, 0x0100 + i);
  for (const std::uint8_t skipBlank : {0, 1}) {
    SCOPED_TRACE(skipBlank ? "skipping" : "literal");
    CommandScript expected;
    expected.EnterVddFirst().BlockParams(0x02, 0x08, 10, 0x0E, 0x04, 10, true);
    for (std::uint32_t pair = 0; pair < layout.programWords / 2; ++pair) {
      const bool holdsData = pair == 0 || pair == 5;
      if (skipBlank && !holdsData) {
        if (pair == 1) expected.IcspRepeat(0x06, 8);  // pairs 1-4; nothing after the last pair with data
        continue;
      }
      const auto word = [&](std::uint32_t i) { return static_cast<std::uint16_t>(image.ProgramAt(i)); };
      expected.LoadWordBlock({word(2 * pair), word(2 * pair + 1)}).Timed(0x08, 0x0E, 10).Icsp(0x06);
    }
    expected.PowerOffVddFirst().EnterVddFirst();
    for (std::uint32_t offset = 0; offset < layout.programWords; offset += 64) {
      std::vector<std::uint16_t> words;
      for (std::uint32_t i = 0; i < 64; ++i) words.push_back(static_cast<std::uint16_t>(image.ProgramAt(offset + i)));
      expected.ReadWords(0x04, words);
    }
    expected.PowerOffVddFirst();
    ProgrammerOptions options;
    options.skipBlank = skipBlank;
    ExpectSequence(expected, [&](CProgrammerPort* port) {
      return CreateDevice(FindDevice("PIC16F73"), port, &options, nullptr)->WriteProgram(image.Program());
    });
  }
}

// Blank rows are passed over: in the literal write with one increment of a row each, with
// skipping with one increment for the run before the programmed row and none after it. The
// verify pass reads everything either way.
TEST(SequenceTest, RowWriteProgramsOnlyTheNonBlankRowAndVerifiesAll) {
  struct Case {
    const char* device;
    std::uint32_t rowWords;
    bool timed;  // 91x: externally timed cycle
    std::uint8_t programWait;
    bool vppFirst;
  };
  const Case cases[] = {{"PIC16F873A", 8, false, 100, false}, {"PIC12F683", 4, true, 30, true}};
  for (const std::uint8_t skipBlank : {0, 1}) {
    ProgrammerOptions options;
    options.skipBlank = skipBlank;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.device) + (skipBlank ? ", skipping" : ", literal"));
      const MemoryLayout layout = CatalogueLayout(Entry(c.device));
      MemoryImage image(&layout);
      constexpr std::uint32_t kWord = 0x123;
      image.SetProgramAt(kWord, 0x2A55);
      const std::uint32_t programmedRow = kWord / c.rowWords;

      CommandScript expected;
      c.vppFirst ? expected.EnterVppFirst() : expected.EnterVddFirst();
      if (c.timed)
        expected.BlockParams(0x02, 0x18, c.programWait, 0x0A, 0x04, 10, true);
      else
        expected.BlockParams(0x02, 0x08, c.programWait, 0xFF, 0x04, 10, true);
      int decisions = 0;
      if (skipBlank) Increments(expected, programmedRow * c.rowWords);
      for (std::uint32_t row = 0; row * c.rowWords < layout.programWords; ++row, ++decisions) {
        if (row != programmedRow) {
          if (!skipBlank) expected.IcspRepeat(0x06, static_cast<std::uint8_t>(c.rowWords));
          continue;
        }
        std::vector<std::uint16_t> words;
        for (std::uint32_t i = 0; i < c.rowWords; ++i)
          words.push_back(static_cast<std::uint16_t>(image.ProgramAt(row * c.rowWords + i)));
        expected.LoadWordBlock(words);
        c.timed ? expected.Timed(0x18, 0x0A, c.programWait) : expected.IcspWait(0x08, c.programWait);
        expected.Icsp(0x06);
      }
      EXPECT_EQ(decisions, static_cast<int>(layout.programWords / c.rowWords));
      expected.PowerOffVddFirst();
      c.vppFirst ? expected.EnterVppFirst() : expected.EnterVddFirst();
      for (std::uint32_t offset = 0; offset < layout.programWords; offset += 64) {
        std::vector<std::uint16_t> words;
        for (std::uint32_t i = 0; i < 64; ++i) words.push_back(static_cast<std::uint16_t>(image.ProgramAt(offset + i)));
        expected.ReadWords(0x04, words);
      }
      expected.PowerOffVddFirst();
      ExpectSequence(expected, [&](CProgrammerPort* port) {
        return CreateDevice(FindDevice(c.device), port, &options, nullptr)->WriteProgram(image.Program());
      });
    }
  }
}

}  // namespace
}  // namespace vorel
