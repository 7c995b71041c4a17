// PIC18F sequences whose order and framing a simulated chip would not notice:
// which panels are loaded at a written offset, what an all-blank write sends,
// the two programming cycles of a configuration pair, the data EEPROM forms and
// the power cycles and pauses of the PIC18F2431 erase.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "families/FamilyScripts.h"
#include "support/DeviceRecorders.h"

namespace vorel {
namespace {

using namespace std::chrono_literals;
using test::CommandScript;
using test::ScriptedProgrammer;

constexpr std::uint8_t kCore = 0x0, kWrite = 0xC, kWriteInc2 = 0xD, kWriteIncStart = 0xE, kWriteStart = 0xF;

// Records each pause with the number of host bytes written before it. Its clock moves by
// the pauses and by what the test adds.
class PositionSleeper : public ISleeper {
 public:
  explicit PositionSleeper(const test::ScriptedSerialDevice* device) : device(device) {}
  void Sleep(std::chrono::milliseconds duration) override {
    std::lock_guard lock(mutex);
    pauses.push_back({duration, device->written.size()});
    now += duration;
  }
  std::chrono::steady_clock::time_point Now() override {
    std::lock_guard lock(mutex);
    return now;
  }
  void Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex);
    now += duration;
  }
  struct Pause {
    std::chrono::milliseconds duration;
    std::size_t afterBytes;
    bool operator==(const Pause&) const = default;
  };
  std::vector<Pause> pauses;

 private:
  std::mutex mutex;
  const test::ScriptedSerialDevice* device;
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
};

// A catalogue device on a programmer that answers exactly `script`, with pauses recorded.
struct ScriptedRun {
  ScriptedRun(const CommandScript& script, const char* deviceName, IProgressView* progress = nullptr)
      : programmer(script.Text()),
        device(CreateDevice(FindDevice(deviceName), programmer.port.get(), &options, progress)),
        sleeper(programmer.device) {
    device->SetSleeper(&sleeper);
  }
  void ExpectAllPlayed() {
    EXPECT_EQ(test::Hex(programmer.device->written), test::Hex(programmer.device->ExpectedHostBytes()));
    EXPECT_TRUE(programmer.device->Done());
  }
  ProgrammerOptions options;
  ScriptedProgrammer programmer;
  std::unique_ptr<CTargetDevice> device;
  PositionSleeper sleeper;
};

std::size_t HostBytes(const CommandScript& script) {
  return test::ScriptedSerialDevice(script.Text()).ExpectedHostBytes().size();
}

// Entering programming mode: Vpp first on the chips that can turn MCLR off (CONFIG3H bit 7).
CommandScript& Enter(CommandScript& s, std::string_view device) {
  const bool mclrBit = device != "PIC18F242" && device != "PIC18F252" && device != "PIC18F442" &&
                       device != "PIC18F452" && device != "PIC18F248" && device != "PIC18F258" &&
                       device != "PIC18F448" && device != "PIC18F458";
  return mclrBit ? s.EnterVppFirst() : s.EnterVddFirst();
}

CommandScript& SetupMultiPanelWrite(CommandScript& s) {
  s.EnterVddFirst();
  return test::Pic18Payloads(s, kCore, {0x8EA6, 0x8CA6, 0x86A6});
}

TEST(Pic18SequenceTest, AnOffsetWithDataInOnePanelLoadsAllFourPanelsAndProgramsOnce) {
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F252")));
  MemoryImage image(&layout);
  constexpr std::uint32_t kPanelBytes = 8192, kOffset = 0x0128;
  const std::uint32_t thirdPanelWord = (2 * kPanelBytes + kOffset) / 2;
  image.SetProgramAt(thirdPanelWord + 1, 0x1234);
  image.SetProgramAt(thirdPanelWord + 3, 0xABCD);

  CommandScript expected;
  SetupMultiPanelWrite(expected);
  test::TablePointer(expected, 0x3C0006);
  test::Pic18Commands(expected, {{kWrite, 0x0040}, {kCore, 0x8EA6}, {kCore, 0x9CA6}});
  for (std::uint32_t p = 0; p < 4; ++p) {
    const std::uint32_t word = (p * kPanelBytes + kOffset) / 2;
    test::TablePointer(expected, p * kPanelBytes + kOffset);
    test::Pic18Commands(expected, {{kWriteInc2, static_cast<std::uint16_t>(image.ProgramAt(word))},
                                   {kWriteInc2, static_cast<std::uint16_t>(image.ProgramAt(word + 1))},
                                   {kWriteInc2, static_cast<std::uint16_t>(image.ProgramAt(word + 2))},
                                   {p == 3 ? kWriteStart : kWrite, static_cast<std::uint16_t>(image.ProgramAt(word + 3))}});
  }
  test::Pic18Wait(expected, 0x22, 10);
  expected.PowerOffVddFirst();

  ScriptedRun run(expected, "PIC18F252");
  EXPECT_TRUE(run.device->WriteProgram(image.Program()));
  run.ExpectAllPlayed();
  EXPECT_EQ(run.sleeper.pauses.size(), 1u);  // the power-down of Finish
}

// Where the port keeps the time of a power-down, the chip's time unpowered is spent before the
// next power-up, by whichever device object makes it, and only what is left of it.
TEST(Pic18SequenceTest, ThePauseAfterAPowerDownIsWaitedOutBeforeTheNextPowerUp) {
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F452")));
  const MemoryImage blank(&layout);
  CommandScript write;  // an all-blank write
  SetupMultiPanelWrite(write);
  write.PowerOffVddFirst();
  ScriptedRun run(write, "PIC18F452");
  run.programmer.device->Add(write.Text());
  run.programmer.device->Add(write.Text());
  run.programmer.device->keepsPowerDown = true;
  const std::size_t perWrite = HostBytes(write);
  constexpr std::size_t kBeforePowerUp = 3;  // the power-down and SetOption 0x08 of the entry

  EXPECT_TRUE(run.device->WriteProgram(blank.Program()));
  EXPECT_TRUE(run.sleeper.pauses.empty());  // nothing is paused at the power-down itself
  run.sleeper.Advance(120ms);
  run.device = CreateDevice(FindDevice("PIC18F452"), run.programmer.port.get(), &run.options, nullptr);
  run.device->SetSleeper(&run.sleeper);
  EXPECT_TRUE(run.device->WriteProgram(blank.Program()));
  run.sleeper.Advance(600ms);
  EXPECT_TRUE(run.device->WriteProgram(blank.Program()));
  run.ExpectAllPlayed();
  EXPECT_EQ(run.sleeper.pauses, (std::vector<PositionSleeper::Pause>{{380ms, perWrite + kBeforePowerUp}}));
}

// In a power hold each operation that succeeds leaves the chip in programming mode and the
// next goes on in it; a failed one switches it off, and so does the hold's end, after a stop too.
TEST(Pic18SequenceTest, OperationsInAPowerHoldShareOnePowerUp) {
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F1220")));
  MemoryImage image(&layout);
  std::vector<std::uint8_t> config(16, 0xFF);
  CommandScript expected;
  expected.EnterVppFirst();
  test::Pic18Commands(expected, {{kCore, 0x8EA6}, {kCore, 0x9CA6}});  // an all-blank write
  test::TablePointer(expected, 0x300000);
  test::Pic18Read(expected, 0x9, config);  // a configuration read, in the same power-up
  test::TablePointer(expected, 0x200000);
  test::Pic18Read(expected, 0x9, std::vector<std::uint8_t>(8, 0xFF));  // and its ID locations
  expected.PowerOffVddFirst();             // the hold's end
  ScriptedRun run(expected, "PIC18F1220");
  run.device->BeginPowerHold();
  EXPECT_TRUE(run.device->WriteProgram(image.Program()));
  EXPECT_TRUE(run.device->ReadConfig(image.Config()));
  run.device->EndPowerHold();
  run.ExpectAllPlayed();

  CommandScript failing;
  failing.EnterVppFirst();
  test::Pic18Commands(failing, {{kCore, 0x8EA6}, {kCore, 0x9CA6}});
  test::TablePointer(failing, 0x300000);
  const std::string script = test::WithNak(failing.Text(), -1);
  CommandScript end;
  end.PowerOffVddFirst();
  ScriptedRun failed(CommandScript(), "PIC18F1220");
  failed.programmer.device->Add(script);
  failed.programmer.device->Add(end.Text());
  failed.device->BeginPowerHold();
  EXPECT_TRUE(failed.device->WriteProgram(image.Program()));
  EXPECT_FALSE(failed.device->ReadConfig(image.Config()));  // its Finish switches the chip off
  failed.device->EndPowerHold();                            // nothing left to switch off
  failed.ExpectAllPlayed();

  CommandScript stopped;
  stopped.EnterVppFirst();
  test::Pic18Commands(stopped, {{kCore, 0x8EA6}, {kCore, 0x9CA6}});
  stopped.PowerOffVddFirst();
  ScriptedRun interrupted(stopped, "PIC18F1220");
  interrupted.device->BeginPowerHold();
  EXPECT_TRUE(interrupted.device->WriteProgram(image.Program()));
  interrupted.device->RequestStop();
  EXPECT_FALSE(interrupted.device->ReadConfig(image.Config()));
  interrupted.device->EndPowerHold();
  interrupted.ExpectAllPlayed();
}

TEST(Pic18SequenceTest, AnAllBlankWriteOnlyPowersUpSetsUpAndPowersDown) {
  struct Case {
    const char* device;
    bool multiPanel;
  };
  for (const Case c : {Case{"PIC18F252", true}, Case{"PIC18F1220", false}, Case{"PIC18F4550", false}}) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice(c.device)));
    MemoryImage image(&layout);
    CommandScript expected;
    if (c.multiPanel) {
      SetupMultiPanelWrite(expected);
    } else {
      Enter(expected, c.device);
      test::Pic18Commands(expected, {{kCore, 0x8EA6}, {kCore, 0x9CA6}});
    }
    expected.PowerOffVddFirst();
    ScriptedRun run(expected, c.device);
    EXPECT_TRUE(run.device->WriteProgram(image.Program()));
    run.ExpectAllPlayed();
  }
}

// Chunks and rows end with 1110, which leaves the table pointer at the start of the next one:
// a chunk or row right after a written one goes without a pointer, one after a gap sets it.
TEST(Pic18SequenceTest, SinglePanelChunksAndRowsProgramOnTheirOwn) {
  {
    SCOPED_TRACE("PIC18F1220: one panel, no panel-mode register");
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F1220")));
    MemoryImage image(&layout);
    image.SetProgramAt(0x10, 0x0A0B);   // chunk at 0x20
    image.SetProgramAt(0x17, 0x0C0D);   // the next one, at 0x28
    image.SetProgramAt(0x7FC, 0x0102);  // the last chunk of the 4 KB panel
    const auto chunk = [&](std::uint32_t word) {
      std::vector<test::Pic18Item> items;
      for (std::uint32_t i = 0; i < 4; ++i)
        items.push_back({i == 3 ? kWriteIncStart : kWriteInc2, static_cast<std::uint16_t>(image.ProgramAt(word + i))});
      return items;
    };
    CommandScript expected;
    expected.EnterVppFirst();
    test::Pic18Commands(expected, {{kCore, 0x8EA6}, {kCore, 0x9CA6}});
    test::TablePointer(expected, 0x20);
    test::Pic18Commands(expected, chunk(0x10));
    test::Pic18Wait(expected, 0x22, 10);
    test::Pic18Commands(expected, chunk(0x14));
    test::Pic18Wait(expected, 0x22, 10);
    test::TablePointer(expected, 0xFF8);
    test::Pic18Commands(expected, chunk(0x7FC));
    test::Pic18Wait(expected, 0x22, 10);
    expected.PowerOffVddFirst();
    ScriptedRun run(expected, "PIC18F1220");
    EXPECT_TRUE(run.device->WriteProgram(image.Program()));
    run.ExpectAllPlayed();
  }
  {
    SCOPED_TRACE("PIC18F2550: a 32-byte row as 15 words of one command and the last");
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F2550")));
    MemoryImage image(&layout);
    constexpr std::uint32_t kRowWord = 0x1230;  // byte address 0x2460, and the row after it
    for (std::uint32_t i = 0; i < 32; ++i) image.SetProgramAt(kRowWord + i, 0x0100 + i);
    CommandScript expected;
    expected.EnterVppFirst();
    test::Pic18Commands(expected, {{kCore, 0x8EA6}, {kCore, 0x9CA6}});
    test::TablePointer(expected, 2 * kRowWord);
    for (std::uint16_t row = 0; row < 2; ++row) {
      std::vector<std::uint16_t> first;
      for (std::uint16_t i = 0; i < 15; ++i) first.push_back(static_cast<std::uint16_t>(0x0100 + 16 * row + i));
      test::Pic18Payloads(expected, kWriteInc2, first);
      test::Pic18Commands(expected, {{kWriteIncStart, static_cast<std::uint16_t>(0x0100 + 16 * row + 15)}});
      test::Pic18Wait(expected, 0x22, 10);
    }
    expected.PowerOffVddFirst();
    ScriptedRun run(expected, "PIC18F2550");
    EXPECT_TRUE(run.device->WriteProgram(image.Program()));
    run.ExpectAllPlayed();
  }
}

TEST(Pic18SequenceTest, ConfigurationPairsAreMaskedAndProgrammedByteByByte) {
  struct Case {
    const char* device;
    std::vector<std::uint8_t> masks;
    bool gotoBootBlock;
  };
  const Case cases[] = {
      {"PIC18F452", {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, true},
      {"PIC18F2550", {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, false},
      {"PIC18F4550", {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xE5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, false},
      {"PIC18F242", {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40}, true},
      {"PIC18F458", {0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, true},
      {"PIC18F2431", {0x00, 0xCF, 0x0F, 0x3F, 0x3C, 0x80, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice(c.device)));
    MemoryImage image(&layout);
    std::vector<std::uint8_t> written;
    for (std::uint32_t i = 0; i < 14; ++i) {
      const auto source = static_cast<std::uint8_t>(0x5A + 0x13 * i);
      image.SetConfigAt(i, source);
      written.push_back(source & c.masks[i]);
    }
    CommandScript expected;
    Enter(expected, c.device);
    for (std::uint32_t i : {0, 2, 4, 6, 8, 12, 10}) {  // the pair with WRTC last
      if (c.gotoBootBlock)
        test::Pic18Payloads(expected, kCore, {0x8EA6, 0x8CA6, 0xEF00, 0xF800});
      else
        test::Pic18Payloads(expected, kCore, {0x8EA6, 0x8CA6});
      test::TablePointer(expected, 0x300000 + i);
      test::Pic18Commands(expected, {{kWriteStart, written[i]}});
      test::Pic18Wait(expected, 0x22, 50);  // a configuration byte's longer cycle
      test::Pic18Commands(expected, {{kCore, 0x2AF6}, {kWriteStart, static_cast<std::uint16_t>(written[i + 1] << 8)}});
      test::Pic18Wait(expected, 0x22, 50);
    }
    expected.PowerOffVddFirst();
    ScriptedRun run(expected, c.device);
    EXPECT_TRUE(run.device->WriteConfig(image.Config()));
    run.ExpectAllPlayed();
  }
}

TEST(Pic18SequenceTest, IdLocationsGoFirstInOneSinglePanelBufferCycleUnlessBlank) {
  struct Case {
    const char* device;
    std::vector<test::Pic18Item> setup;  // before the table pointer is set
  };
  const Case cases[] = {
      // Multi-panel parts select single-panel writes first.
      {"PIC18F452", {}},
      {"PIC18F1220", {{kCore, 0x8EA6}, {kCore, 0x9CA6}}},
      {"PIC18F2550", {{kCore, 0x8EA6}, {kCore, 0x9CA6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice(c.device)));
    ASSERT_EQ(layout.configWords, 22u);
    MemoryImage image(&layout);
    for (std::uint32_t i = 0; i < 14; ++i) image.SetConfigAt(i, 0);
    for (std::uint32_t i = 0; i < 8; ++i) image.SetConfigAt(14 + i, 0x10 + i);
    CommandScript withIds;
    Enter(withIds, c.device);
    if (c.setup.empty()) {
      test::Pic18Payloads(withIds, kCore, {0x8EA6, 0x8CA6, 0x86A6});
      test::TablePointer(withIds, 0x3C0006);
      test::Pic18Commands(withIds, {{kWrite, 0x0000}, {kCore, 0x8EA6}, {kCore, 0x9CA6}});
    } else {
      test::Pic18Commands(withIds, c.setup);
    }
    test::TablePointer(withIds, 0x200000);
    test::Pic18Commands(withIds, {{kWriteInc2, 0x1110}, {kWriteInc2, 0x1312}, {kWriteInc2, 0x1514}, {kWriteStart, 0x1716}});
    test::Pic18Wait(withIds, 0x22, 10);
    // The configuration pairs follow; only the IDs are looked at here.
    ScriptedRun run(withIds, c.device);
    run.device->WriteConfig(image.Config());
    const std::vector<std::uint8_t> expected = run.programmer.device->ExpectedHostBytes();
    ASSERT_GE(run.programmer.device->written.size(), expected.size());
    EXPECT_EQ(test::Hex({run.programmer.device->written.begin(), run.programmer.device->written.begin() + expected.size()}),
              test::Hex(expected));
  }
  // Blank IDs are left out: the pairs come right after the power-up.
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F452")));
  MemoryImage blank(&layout);
  CommandScript pairsFirst;
  Enter(pairsFirst, "PIC18F452");
  test::Pic18Payloads(pairsFirst, kCore, {0x8EA6, 0x8CA6, 0xEF00, 0xF800});
  ScriptedRun run(pairsFirst, "PIC18F452");
  run.device->WriteConfig(blank.Config());
  const std::vector<std::uint8_t> expected = run.programmer.device->ExpectedHostBytes();
  ASSERT_GE(run.programmer.device->written.size(), expected.size());
  EXPECT_EQ(test::Hex({run.programmer.device->written.begin(), run.programmer.device->written.begin() + expected.size()}),
            test::Hex(expected));
}

TEST(Pic18SequenceTest, ConfigurationReadTakesOneSixteenByteBlockKeepsFourteenThenTheIdLocations) {
  std::vector<std::uint8_t> block;
  for (std::uint8_t i = 0; i < 16; ++i) block.push_back(static_cast<std::uint8_t>(0x30 + i));
  const std::vector<std::uint8_t> ids = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
  CommandScript expected;
  expected.EnterVddFirst();
  test::TablePointer(expected, 0x300000);
  test::Pic18Read(expected, 0x9, block);
  test::TablePointer(expected, 0x200000);
  test::Pic18Read(expected, 0x9, ids);
  expected.PowerOffVddFirst();
  ScriptedRun run(expected, "PIC18F458");
  std::vector<std::uint8_t> config(22 + 2, 0xEE);  // two guard bytes after the area
  EXPECT_TRUE(run.device->ReadConfig(config.data()));
  run.ExpectAllPlayed();
  EXPECT_EQ(std::vector<std::uint8_t>(config.begin(), config.begin() + 14),
            std::vector<std::uint8_t>(block.begin(), block.begin() + 14));
  EXPECT_EQ(std::vector<std::uint8_t>(config.begin() + 14, config.begin() + 22), ids);
  EXPECT_EQ(config[22], 0xEE);
  EXPECT_EQ(config[23], 0xEE);
}

TEST(Pic18SequenceTest, DataEepromBytesUseTheFamilysWriteForm) {
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F452")));
  MemoryImage image(&layout);
  for (std::uint32_t i = 0; i < 256; ++i) image.SetDataAt(i, static_cast<std::uint8_t>(255 - i));
  struct Case {
    const char* device;
    std::uint8_t start;  // 0x29, or 0x28 for the alternate start
    bool timed;          // 8-bit address, programmer-timed write, no status
  };
  for (const Case c : {Case{"PIC18F452", 0x29, false}, Case{"PIC18F2550", 0x28, false}, Case{"PIC18F1320", 0x29, true}}) {
    SCOPED_TRACE(c.device);
    CommandScript expected;
    Enter(expected, c.device);
    for (std::uint32_t i = 0; i < 256; ++i) {
      const auto value = static_cast<std::uint8_t>(255 - i);
      if (c.timed) {
        expected.Command(0x26).Host({static_cast<std::uint8_t>(i), value}).Programmer({kAck});
        expected.Command(0x29);
        test::Pic18Wait(expected, 0x23, 50);
      } else {
        expected.Command(0x27).Host({test::LowByte(i), test::MidByte(i), value}).Programmer({kAck});
        expected.Command(c.start);
        if (i == 0) test::Pic18Status(expected, 0x02);  // still busy once
        test::Pic18Status(expected, 0xFD);              // every bit but bit 1
      }
      expected.Command(0x2C);
    }
    expected.PowerOffVddFirst();
    ScriptedRun run(expected, c.device);
    EXPECT_TRUE(run.device->WriteData(image.Data()));
    run.ExpectAllPlayed();
  }
}

TEST(Pic18SequenceTest, ADataByteThatStaysBusyFailsAfterTenStatusReads) {
  const MemoryLayout layout = CatalogueLayout(*FindDeviceEntry(FindDevice("PIC18F242")));
  MemoryImage image(&layout);
  CommandScript expected;
  expected.EnterVddFirst();
  expected.Command(0x27).Host({0x00, 0x00, 0xFF}).Programmer({kAck});
  expected.Command(0x29);
  for (int read = 0; read < 10; ++read) test::Pic18Status(expected, 0x02);
  expected.PowerOffVddFirst();  // no end command: the write never finished
  test::RecordingProgressView progress;
  test::RecordingMainWindow window;
  ScriptedRun run(expected, "PIC18F242", &progress);
  run.device->SetMainWindow(&window);
  EXPECT_FALSE(run.device->WriteData(image.Data()));
  run.ExpectAllPlayed();
  EXPECT_FALSE(progress.IsOpen());
  EXPECT_TRUE(window.IsEnabled());
}

TEST(Pic18SequenceTest, Pic18F2431EraseRunsTwoPassesEachAfterAPoweredDownSecond) {
  CommandScript expected;
  std::vector<PositionSleeper::Pause> pauses;
  const auto pause = [&](std::chrono::milliseconds duration) { pauses.push_back({duration, HostBytes(expected)}); };
  const auto erase = [&] {
    test::TablePointer(expected, 0x3C0004);
    test::Pic18Commands(expected, {{kWrite, 0x0080}, {kCore, 0x0000}, {kCore, 0x0000}});
    expected.Wait(150);
  };
  expected.EnterVppFirst();
  expected.PowerOffVddFirst();
  pause(1000ms);
  expected.PowerOnVppFirst();
  erase();
  expected.PowerOffVddFirst();
  pause(1000ms);
  expected.PowerOnVddFirst();
  erase();
  expected.PowerOffVddFirst();
  pause(500ms);

  ScriptedRun run(expected, "PIC18F2431");
  EXPECT_TRUE(run.device->Erase());
  run.ExpectAllPlayed();
  EXPECT_EQ(run.sleeper.pauses, pauses);
}

}  // namespace
}  // namespace vorel
