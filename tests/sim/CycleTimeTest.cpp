// Every programming and erase cycle needs the time the chip's document gives it: a cycle the
// next command or a power-down cuts short leaves its cells as they were, so a read-back shows
// the old value and a block-engine item is refused.

#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/Pic18Chip.h"
#include "sim/Pic18ChipTable.h"

namespace zentrix::test {
namespace {

constexpr std::uint8_t A5 = kAccepted;

Bytes Load(std::uint8_t code, std::uint16_t word) {
  return {0x12, code, static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)};
}

std::uint16_t ReadOne(Programmer& programmer, std::uint8_t code) {
  const Bytes got = Exchange(programmer, {0x13, code});
  return got.size() == 3 ? static_cast<std::uint16_t>(got[1] | got[2] << 8) : 0xFFFF;
}

// Raw programmer commands: load, a begin command with its wait (0x15), read back. The read
// follows the wait after three bytes on the line, 0.8 ms, which is far from every margin here.
TEST(CycleTimeTest, ABeginWithTooShortAWaitLeavesTheCellAsItWas) {
  struct Case {
    const char* chip;
    std::uint8_t load, begin, read;
    std::uint16_t value, erased, mask;
    std::uint8_t shortWait, enough;  // units of 100 µs
  };
  const Case cases[] = {
      {"PIC16F84", 0x02, 0x08, 0x04, 0x1234, 0x3FFF, 0x3FFF, 100, 200},  // EEPROM cells: 20 ms
      {"PIC16F84", 0x03, 0x08, 0x05, 0x005A, 0x00FF, 0x00FF, 100, 200},  // a data byte too
      {"PIC16F877", 0x02, 0x18, 0x04, 0x1234, 0x3FFF, 0x3FFF, 20, 40},   // programming only: 4 ms
      {"PIC16F877", 0x03, 0x18, 0x05, 0x005A, 0x00FF, 0x00FF, 20, 40},
  };
  for (const Case& c : cases) {
    for (const bool longEnough : {false, true}) {
      const std::uint8_t wait = longEnough ? c.enough : c.shortWait;
      SCOPED_TRACE(std::string(c.chip) + " begin " + std::to_string(c.begin) + " wait " + std::to_string(wait));
      auto programmer = MakeProgrammer(c.chip);
      EXPECT_EQ(Exchange(*programmer, {0x06, 0x0A, 0x08, 0x03}), Bytes(4, A5));
      EXPECT_EQ(Exchange(*programmer, Load(c.load, c.value)), Bytes(2, A5));
      EXPECT_EQ(Exchange(*programmer, {0x15, c.begin, wait}), Bytes(2, A5));
      EXPECT_EQ(ReadOne(*programmer, c.read) & c.mask, longEnough ? c.value : c.erased);
    }
  }
}

// An erase armed by a bulk erase command runs at the next begin (PIC16F87x: TERA + TPROG 8 ms),
// an erase of its own from its command on (PIC16F628A: TERA 6 ms); a power-down before the time
// has passed leaves the cells programmed.
TEST(CycleTimeTest, AnEraseCutShortErasesNothing) {
  struct Case {
    const char* chip;
    Bytes erase;  // after the load of 0x3FFF; the wait is appended
    std::uint8_t shortWait, enough;
  };
  const Case cases[] = {{"PIC16F877", {0x10, 0x09, 0x15, 0x08}, 60, 80}, {"PIC16F628A", {0x15, 0x09}, 50, 60}};
  for (const Case& c : cases) {
    for (const bool longEnough : {false, true}) {
      SCOPED_TRACE(std::string(c.chip) + (longEnough ? " long enough" : " too short"));
      auto programmer = MakeProgrammer(c.chip);
      programmer->Target().Poke(Area::Program, 0, 0x0123);
      Bytes erase = c.erase;
      erase.push_back(longEnough ? c.enough : c.shortWait);
      Exchange(*programmer, {0x06, 0x0A, 0x08, 0x05});
      Exchange(*programmer, Load(0x02, 0x3FFF));
      Exchange(*programmer, erase);
      Exchange(*programmer, {0x06});
      EXPECT_EQ(programmer->Target().Peek(Area::Program, 0), longEnough ? 0x3FFFu : 0x0123u);
    }
  }
}

// The block engine's read-back finds the old value after every too short attempt, and refuses
// the item instead of acknowledging it.
TEST(CycleTimeTest, ABlockEngineItemProgrammedTooBrieflyIsRefused) {
  for (const bool longEnough : {false, true}) {
    SCOPED_TRACE(longEnough ? "4 ms" : "2 ms");
    auto programmer = MakeProgrammer("PIC16F877");
    Exchange(*programmer, {0x06, 0x0A, 0x08, 0x03});
    const std::uint8_t wait = longEnough ? 40 : 20;
    EXPECT_EQ(Exchange(*programmer, {0x17, 0x02, 0x18, wait, 0xFF, 0x04, 10, 1}), Bytes(2, A5));
    EXPECT_EQ(Exchange(*programmer, {0x18, 0x01}), Bytes(2, A5));
    EXPECT_EQ(Exchange(*programmer, {0x34, 0x12}), Bytes{longEnough ? A5 : kRefused});
    Exchange(*programmer, {0x06});
    EXPECT_EQ(programmer->Target().Peek(Area::Program, 0), longEnough ? 0x1234u : 0x3FFFu);
  }
}

// Every PIC18F row has its own times: one unit less than the programming or the configuration
// hold changes nothing, nor does an erase cut short by a power-down; the full times do.
TEST(CycleTimeTest, EveryPic18RowNeedsItsProgramConfigurationAndEraseTimes) {
  const auto units = [](std::uint32_t microseconds) { return static_cast<std::uint8_t>(microseconds / 100); };
  const auto tablePointer = [](std::uint32_t a) {
    return Bytes{0x25, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8),
                 static_cast<std::uint8_t>(a >> 16)};
  };
  const Bytes setupWrite = {0x21, 0x02, 0x00, 0xA6, 0x8E, 0xA6, 0x9C};  // BSF EEPGD, BCF CFGS
  const Bytes selectConfig = {0x21, 0x02, 0x00, 0xA6, 0x8E, 0xA6, 0x8C};  // BSF EEPGD, BSF CFGS
  for (const Pic18ChipRow& row : Pic18ChipRows()) {
    for (const bool longEnough : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (longEnough ? " full time" : " one unit short"));
      const std::uint8_t less = longEnough ? 0 : 1;
      auto programmer = MakeProgrammer(row.name);
      Chip& chip = programmer->Target();
      chip.Poke(Area::Program, 0x100, 0x0000);
      Exchange(*programmer, {0x06, 0x0A, 0x08, 0x05});
      // One word at 0x40 with a start-programming write, then the held clock.
      Exchange(*programmer, setupWrite);
      Exchange(*programmer, tablePointer(0x40));
      Exchange(*programmer, {0x20, 0x01, 0x0F, 0x34, 0x12});
      Exchange(*programmer, {0x22, static_cast<std::uint8_t>(units(row.times->program) - less), 0x00, 0x00, 0x00});
      EXPECT_EQ(chip.Peek(Area::Program, 0x20), longEnough ? 0x1234u : 0xFFFFu);
      // CONFIG2L, even byte.
      Exchange(*programmer, selectConfig);
      Exchange(*programmer, tablePointer(0x300002));
      const std::uint8_t erased = static_cast<std::uint8_t>(chip.Peek(Area::Config, 2));
      Exchange(*programmer, {0x20, 0x01, 0x0F, 0x00, 0x00});
      Exchange(*programmer, {0x22, static_cast<std::uint8_t>(units(row.times->config) - less), 0x00, 0x00, 0x00});
      EXPECT_EQ(chip.Peek(Area::Config, 2), longEnough ? (erased & ~row.configBits[2]) : erased);
      // A bulk erase, then power-down at the end of the wait.
      const Bytes eraseCodes = row.eraseScheme == Pic18EraseScheme::Code3C0004
                                   ? Bytes{0x20, 0x03, 0x0C, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}
                                   : Bytes{0x20, 0x03, 0x0C, 0x8F, 0x8F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
      if (row.eraseScheme == Pic18EraseScheme::Mask3C0005_04) {
        Exchange(*programmer, tablePointer(0x3C0005));
        Exchange(*programmer, {0x20, 0x01, 0x0C, 0x3F, 0x3F});
      }
      Exchange(*programmer, tablePointer(0x3C0004));
      Exchange(*programmer, eraseCodes);
      // The bytes between the erase's start and the power-down take 1.3 ms: 2 ms short stays short.
      Exchange(*programmer, {0x01, static_cast<std::uint8_t>(units(row.times->erase) - (longEnough ? 0 : 20))});
      Exchange(*programmer, {0x06});
      EXPECT_EQ(chip.Peek(Area::Program, 0x100), longEnough ? 0xFFFFu : 0x0000u);
    }
  }
}

}  // namespace
}  // namespace zentrix::test
