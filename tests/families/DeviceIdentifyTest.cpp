// Identifying the chip in the socket: the families' reads in their order, byte for byte,
// and how each family's answer is taken.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "families/DeviceIdentify.h"
#include "families/FamilyScripts.h"
#include "support/DeviceRecorders.h"

namespace vorel {
namespace {

using test::CommandScript;
using test::ScriptedProgrammer;

constexpr std::uint32_t kPointAtDeviceId[] = {0x000000, 0x000000, 0x040100, 0x000000, 0x200FF0, 0x880190, 0x200006};

// The 12/14-bit read: the ID word at 0x2006, then (when it reads 0) the eight words from 0x2000.
CommandScript& Read14Bit(CommandScript& s, bool vppFirst, std::uint16_t id, const std::vector<std::uint16_t>& words) {
  vppFirst ? s.EnterVppFirst() : s.EnterVddFirst();
  s.LoadWord(0x00, 0x0000).IcspRepeat(0x06, 6).ReadSingle(0x04, id).PowerOffVddFirst();
  if (id != 0) return s;
  vppFirst ? s.EnterVppFirst() : s.EnterVddFirst();
  return s.LoadWord(0x00, 0x0000).ReadWords(0x04, words).PowerOffVddFirst();
}

CommandScript& ReadPic18(CommandScript& s, bool vppFirst, std::uint16_t id, std::uint8_t configByte = 0) {
  vppFirst ? s.EnterVppFirst() : s.EnterVddFirst();
  test::TablePointer(s, 0x3FFFFE);
  test::Pic18Read(s, 0x9, {test::LowByte(id), test::MidByte(id)});
  test::TablePointer(s, 0x300000);
  test::Pic18Read(s, 0x9, std::vector<std::uint8_t>(14, configByte));
  return s.PowerOffVddFirst();
}

CommandScript& ReadDspic(CommandScript& s, std::uint8_t option, std::uint16_t id, std::uint16_t devRev) {
  s.PowerOffVddFirst().SetOption(option).PowerOnVddFirst();
  test::DspicExecute(s, {std::begin(kPointAtDeviceId), std::end(kPointAtDeviceId)});
  return s.Command(0x33).Programmer({test::LowByte(id), test::MidByte(id)})
      .Command(0x33).Programmer({test::LowByte(devRev), test::MidByte(devRev)})
      .PowerOffVddFirst();
}

const std::vector<std::uint16_t> kZeros(8, 0);

struct Outcome {
  bool ok;
  DeviceIdentity identity;
  std::vector<std::chrono::milliseconds> pauses;
};

Outcome Identify(const CommandScript& expected) {
  ScriptedProgrammer programmer(expected.Text());
  test::InstantSleeper sleeper;
  Outcome run{};
  run.ok = IdentifyDevice(*programmer.port, sleeper, run.identity);
  EXPECT_EQ(programmer.device->written, programmer.device->ExpectedHostBytes());
  EXPECT_TRUE(programmer.device->Done());
  run.pauses = sleeper.Sleeps();
  return run;
}

TEST(DeviceIdentifyTest, AnEmptySocketIsReadFamilyByFamily12And14BitFirstDsPicLast) {
  CommandScript expected;
  Read14Bit(expected, false, 0, kZeros);
  Read14Bit(expected, true, 0, kZeros);
  ReadPic18(expected, false, 0);
  ReadPic18(expected, true, 0);
  ReadDspic(expected, 0x0F, 0, 0);
  ReadDspic(expected, 0x07, 0, 0);
  const Outcome run = Identify(expected);
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.identity.outcome, IdentifyOutcome::NothingAnswered);
  EXPECT_FALSE(run.identity.family);
  EXPECT_TRUE(run.identity.devices.empty());
  // The chip is left unpowered 500 ms before each entry of another family's sequence.
  EXPECT_EQ(run.pauses, std::vector<std::chrono::milliseconds>(4, std::chrono::milliseconds(500)));
}

TEST(DeviceIdentifyTest, TheFirstFamilyThatAnswersIsTakenAndNothingIsSentAfterIt) {
  const auto names = [](const DeviceIdentity& identity) { return IdentityNames(identity); };
  struct Case {
    const char* what;
    std::function<void(CommandScript&)> script;
    IdentifyOutcome outcome;
    Family family;
    std::uint16_t rawId;
    std::string names;
    std::string revision;
  } cases[] = {
      {"14-bit, Vdd first", [](CommandScript& s) { Read14Bit(s, false, 0x0E23, {}); },
       IdentifyOutcome::Identified, Family::Pic16, 0x0E23, "PIC16F877A", "3"},
      {"14-bit with a second configuration word", [](CommandScript& s) { Read14Bit(s, false, 0x209F, {}); },
       IdentifyOutcome::Identified, Family::Pic16, 0x209F, "PIC16F887", "31"},
      {"a shared ID", [](CommandScript& s) { Read14Bit(s, false, 0x10BF, {}); },
       IdentifyOutcome::Identified, Family::Pic16, 0x10BF, "PIC16F636/PIC16F639", "31"},
      {"a 4-bit revision: bit 4 is part of the ID",
       [](CommandScript& s) { Read14Bit(s, false, 0x0E30, {}); Read14Bit(s, true, 0x0E30, {}); },
       IdentifyOutcome::UnknownId, Family::Pic16, 0x0E30, "", "0"},
      {"14-bit, only Vpp first (MCLR off)",
       [](CommandScript& s) { Read14Bit(s, false, 0, kZeros); Read14Bit(s, true, 0x1061, {}); },
       IdentifyOutcome::Identified, Family::Pic16, 0x1061, "PIC16F628A", "1"},
      {"ID 0 but a chip drives the line (PIC16F84, 12-bit)",
       [](CommandScript& s) {
         Read14Bit(s, false, 0, {0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0, 0, 0, 0x3FF1});
         Read14Bit(s, true, 0, {0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0, 0, 0, 0x3FF1});
       },
       IdentifyOutcome::NoId, Family::Pic16, 0x0000, "", "0"},
      {"all ones", [](CommandScript& s) { Read14Bit(s, false, 0x3FFF, {}); Read14Bit(s, true, 0x3FFF, {}); },
       IdentifyOutcome::NoId, Family::Pic16, 0x3FFF, "", "0"},
      {"garbage Vdd first, the chip Vpp first (MCLR off)",
       [](CommandScript& s) { Read14Bit(s, false, 0x2A55, {}); Read14Bit(s, true, 0x0F85, {}); },
       IdentifyOutcome::Identified, Family::Pic16, 0x0F85, "PIC12F629", "5"},
      {"the first answer stands when neither entry finds a catalogue chip",
       [](CommandScript& s) { Read14Bit(s, false, 0x2A55, {}); Read14Bit(s, true, 0x3FFF, {}); },
       IdentifyOutcome::UnknownId, Family::Pic16, 0x2A55, "", "0"},
      {"PIC18F", [](CommandScript& s) { Read14Bit(s, false, 0, kZeros); Read14Bit(s, true, 0, kZeros); ReadPic18(s, false, 0x1203); },
       IdentifyOutcome::Identified, Family::Pic18, 0x1203, "PIC18F4550", "3"},
      {"PIC18F, a 4-bit revision",
       [](CommandScript& s) {
         Read14Bit(s, false, 0, kZeros);
         Read14Bit(s, true, 0, kZeros);
         ReadPic18(s, false, 0x114F);
       },
       IdentifyOutcome::Identified, Family::Pic18, 0x114F, "PIC18F2420", "15"},
      {"PIC18F: bit 4 tells a PIC18F2423 from a PIC18F2420",
       [](CommandScript& s) {
         Read14Bit(s, false, 0, kZeros);
         Read14Bit(s, true, 0, kZeros);
         ReadPic18(s, false, 0x1150);
         ReadPic18(s, true, 0x1150);
       },
       IdentifyOutcome::UnknownId, Family::Pic18, 0x1150, "", "0"},
      {"PIC18F unknown",
       [](CommandScript& s) {
         Read14Bit(s, false, 0, kZeros);
         Read14Bit(s, true, 0, kZeros);
         ReadPic18(s, false, 0x5501);
         ReadPic18(s, true, 0x5501);
       },
       IdentifyOutcome::UnknownId, Family::Pic18, 0x5501, "", "0"},
      {"PIC18F ID 0, configuration there",
       [](CommandScript& s) {
         Read14Bit(s, false, 0, kZeros);
         Read14Bit(s, true, 0, kZeros);
         ReadPic18(s, false, 0, 0x0F);
         ReadPic18(s, true, 0, 0x0F);
       },
       IdentifyOutcome::UnknownId, Family::Pic18, 0x0000, "", "0"},
      {"dsPIC30F 18/40-pin option",
       [](CommandScript& s) {
         Read14Bit(s, false, 0, kZeros);
         Read14Bit(s, true, 0, kZeros);
         ReadPic18(s, false, 0);
         ReadPic18(s, true, 0);
         ReadDspic(s, 0x0F, 0, 0);
         ReadDspic(s, 0x07, 0x0141, 0x1082);
       },
       IdentifyOutcome::Identified, Family::DsPic30, 0x0141, "dsPIC30F4013", "C2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandScript expected;
    c.script(expected);
    const Outcome run = Identify(expected);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.identity.outcome, c.outcome);
    EXPECT_EQ(run.identity.family, c.family);
    EXPECT_EQ(run.identity.rawId, c.rawId);
    EXPECT_EQ(names(run.identity), c.names);
    EXPECT_EQ(IdentityRevisionText(run.identity), c.revision);
  }
}

TEST(DeviceIdentifyTest, AFailedCommandEndsWithTheTargetPoweredDown) {
  CommandScript expected;
  expected.EnterVddFirst().LoadWord(0x00, 0x0000);
  expected.Command(0x11).Host({0x06, 6}).Programmer({0x00});  // refused
  expected.PowerOffVddFirst();
  const Outcome run = Identify(expected);
  EXPECT_FALSE(run.ok);
}

// A stop (a signal, the window's close question) in the pause before the PIC18F read: the
// read's power-down goes out, nothing else, and no further pause is taken.
TEST(DeviceIdentifyTest, AStopEndsTheSearchAtItsNextCommandWithTheTargetOff) {
  CommandScript expected;
  Read14Bit(expected, false, 0, kZeros);
  Read14Bit(expected, true, 0, kZeros);
  expected.PowerOffVddFirst().PowerOffVddFirst();  // the PIC18F entry's first step, then its power-down
  ScriptedProgrammer programmer(expected.Text());
  std::atomic<bool> stop{false};
  class StoppingPause : public ISleeper {
   public:
    explicit StoppingPause(std::atomic<bool>& stop) : stop(stop) {}
    void Sleep(std::chrono::milliseconds) override {
      ++pauses;
      stop = true;
    }
    std::atomic<bool>& stop;
    int pauses = 0;
  } pause(stop);
  DeviceIdentity identity;
  EXPECT_FALSE(IdentifyDevice(*programmer.port, pause, identity, &stop));
  EXPECT_EQ(programmer.device->written, programmer.device->ExpectedHostBytes());
  EXPECT_TRUE(programmer.device->Done());
  EXPECT_EQ(pause.pauses, 1);
}

TEST(DeviceIdentifyTest, DevicesWithoutAnIdAreTheTwelveBitChipsAndThePic16F84) {
  EXPECT_EQ(DevicesWithoutId(), "PIC12F508, PIC12F509, PIC16F54, PIC16F84");
}

}  // namespace
}  // namespace vorel
