// PIC18F chips behind the firmware: the byte sequences a host sends for
// erasing, writing and reading, and what the chip then holds.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "SimTestSupport.h"
#include "sim/ChipState.h"
#include "sim/Pic18Chip.h"

namespace zentrix::test {
namespace {

constexpr std::uint8_t A5 = kAccepted;
using Item = std::pair<std::uint8_t, std::uint16_t>;  // 4-bit command, operand

constexpr std::uint16_t kBsfEepgd = 0x8EA6, kBsfCfgs = 0x8CA6, kBcfCfgs = 0x9CA6, kBsf3 = 0x86A6;
constexpr std::uint16_t kIncfTblptrl = 0x2AF6;

// The host's side of the PIC18 commands, as bytes on the wire.
class Pic18Host {
 public:
  explicit Pic18Host(std::string_view name) : programmer(MakeProgrammer(name)) {}

  Pic18Chip& Chip() { return static_cast<Pic18Chip&>(programmer->Target()); }
  Bytes Send(const Bytes& bytes) { return Exchange(*programmer, bytes); }

  void PowerUp(bool vppFirst = false) { Send({0x06, 0x0A, 0x08, static_cast<std::uint8_t>(vppFirst ? 0x05 : 0x03)}); }
  void PowerDown() { Send({0x06}); }
  void Wait(std::uint8_t units) { Send({0x01, units}); }
  void SetTablePointer(std::uint32_t a) {
    Send({0x25, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a >> 16)});
  }
  void Commands(const std::vector<Item>& items) {
    Bytes bytes{0x20, static_cast<std::uint8_t>(items.size())};
    for (auto [command, operand] : items) {
      bytes.push_back(command);
      bytes.push_back(static_cast<std::uint8_t>(operand));
      bytes.push_back(static_cast<std::uint8_t>(operand >> 8));
    }
    EXPECT_EQ(Send(bytes), Bytes(items.size() + 2, A5));
  }
  void Payloads(std::uint8_t command, const std::vector<std::uint16_t>& operands) {
    Bytes bytes{0x21, static_cast<std::uint8_t>(operands.size()), command};
    for (std::uint16_t operand : operands) {
      bytes.push_back(static_cast<std::uint8_t>(operand));
      bytes.push_back(static_cast<std::uint8_t>(operand >> 8));
    }
    Send(bytes);
  }
  void Hold(std::uint8_t units) { Send({0x22, units, 0x00, 0x00, 0x00}); }
  Bytes Read(std::uint8_t command, std::uint8_t count) {
    Bytes out = Send({0x24, count, command});
    return Bytes(out.begin() + 2, out.end());
  }
  std::vector<std::uint16_t> ReadWords(std::uint32_t address, std::uint8_t words) {
    SetTablePointer(address);
    const Bytes bytes = Read(0x9, static_cast<std::uint8_t>(2 * words));
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
    return out;
  }

  // Chip erase through 0x3C0004, two NOPs, then the erase wait (15 ms).
  void BulkErase(std::uint8_t wait = 150) {
    SetTablePointer(0x3C0004);
    Commands({{0xC, 0x0080}, {0x0, 0x0000}, {0x0, 0x0000}});
    if (wait) Wait(wait);
  }
  // One 8-byte chunk into a panel's buffer; the last one starts programming.
  void Chunk(std::uint32_t address, std::array<std::uint16_t, 4> words, bool start) {
    SetTablePointer(address);
    Commands({{0xD, words[0]}, {0xD, words[1]}, {0xD, words[2]}, {static_cast<std::uint8_t>(start ? 0xF : 0xC), words[3]}});
    if (start) Hold(10);
  }
  void MultiPanel(bool on) {
    SetTablePointer(0x3C0006);
    Commands({{0xC, static_cast<std::uint16_t>(on ? 0x0040 : 0x0000)}, {0x0, kBsfEepgd}, {0x0, kBcfCfgs}});
  }
  void ConfigPair(std::uint32_t address, std::uint8_t low, std::uint8_t high, bool gotoOutside = true) {
    if (gotoOutside) Payloads(0x0, {kBsfEepgd, kBsfCfgs, 0xEF00, 0xF800});
    else Payloads(0x0, {kBsfEepgd, kBsfCfgs});
    SetTablePointer(address);
    Commands({{0xF, low}});
    Hold(50);  // a configuration byte takes 5 ms
    Commands({{0x0, kIncfTblptrl}, {0xF, static_cast<std::uint16_t>(high << 8)}});
    Hold(50);
  }

  std::unique_ptr<Programmer> programmer;
};

TEST(Pic18Test, BulkEraseTakesTheEraseWaitAndClearsEveryArea) {
  Pic18Host host("PIC18F452");
  Pic18Chip& chip = host.Chip();
  chip.Poke(Area::Program, 5, 0x1234);
  chip.Poke(Area::Config, 1, 0x00);
  chip.Poke(Area::Data, 7, 0x42);

  host.PowerUp();
  host.BulkErase(/*wait=*/0);
  EXPECT_TRUE(chip.Busy());
  EXPECT_EQ(host.ReadWords(10, 1), std::vector<std::uint16_t>{0x0000});  // ignored while erasing
  host.PowerDown();  // before the erase time: nothing erased
  EXPECT_EQ(chip.Peek(Area::Program, 5), 0x1234u);

  host.PowerUp();
  host.BulkErase();
  EXPECT_FALSE(chip.Busy());
  EXPECT_EQ(chip.Peek(Area::Program, 5), 0xFFFFu);
  EXPECT_EQ(chip.Peek(Area::Config, 1), 0x27u);  // erased: the implemented bits
  EXPECT_EQ(chip.Peek(Area::Data, 7), 0xFFu);
  EXPECT_EQ(host.ReadWords(8, 2), (std::vector<std::uint16_t>{0xFFFF, 0xFFFF}));
}

TEST(Pic18Test, MultiPanelModeWritesEveryPanelsBufferInOneCycle) {
  Pic18Host host("PIC18F252");  // 32 KB: four panels
  host.PowerUp();
  host.Payloads(0x0, {kBsfEepgd, kBsfCfgs, kBsf3});
  host.MultiPanel(true);
  for (std::uint32_t panel = 0; panel < 4; ++panel) {
    const std::uint16_t w = static_cast<std::uint16_t>(0x1000 * (panel + 1));
    host.Chunk(0x10 + panel * 8192, {static_cast<std::uint16_t>(w + 1), static_cast<std::uint16_t>(w + 2),
                                     static_cast<std::uint16_t>(w + 3), static_cast<std::uint16_t>(w + 4)},
               panel == 3);
  }
  for (std::uint32_t panel = 0; panel < 4; ++panel) {
    const std::uint16_t w = static_cast<std::uint16_t>(0x1000 * (panel + 1));
    EXPECT_EQ(host.ReadWords(0x10 + panel * 8192, 4),
              (std::vector<std::uint16_t>{static_cast<std::uint16_t>(w + 1), static_cast<std::uint16_t>(w + 2),
                                          static_cast<std::uint16_t>(w + 3), static_cast<std::uint16_t>(w + 4)}))
        << "panel " << panel;
  }

  // Single-panel mode: the start-programming write programs its own panel only.
  host.MultiPanel(false);
  host.Chunk(0x40, {0x0001, 0x0002, 0x0003, 0x0004}, false);
  host.Chunk(0x40 + 8192, {0x0005, 0x0006, 0x0007, 0x0008}, true);
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0x20), 0xFFFFu);
  EXPECT_EQ(host.Chip().Peek(Area::Program, (0x40 + 8192) / 2), 0x0005u);
}

TEST(Pic18Test, ProgrammingNeedsTheHeldCommandAndOnlyClearsBits) {
  Pic18Host host("PIC18F242");
  host.PowerUp();
  host.Payloads(0x0, {kBsfEepgd, kBsfCfgs, kBsf3});
  // Start programming, then a command without the hold: no cycle.
  host.SetTablePointer(0);
  host.Commands({{0xD, 0x1111}, {0xD, 0x2222}, {0xD, 0x3333}, {0xF, 0x4444}});
  host.Send({0x23, 0x0A, 0x00, 0x00, 0x00});
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0), 0xFFFFu);
  // Held too briefly: no cycle either.
  host.SetTablePointer(0);
  host.Commands({{0xD, 0x1111}, {0xD, 0x2222}, {0xD, 0x3333}, {0xF, 0x4444}});
  host.Hold(5);
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0), 0xFFFFu);

  host.Chunk(0, {0xFF00, 0x1234, 0xFFFF, 0x4444}, true);
  host.Chunk(0, {0x00FF, 0xFFFF, 0xFFFF, 0xFFFF}, true);  // over unerased cells: AND
  EXPECT_EQ(host.ReadWords(0, 4), (std::vector<std::uint16_t>{0x0000, 0x1234, 0xFFFF, 0x4444}));
}

TEST(Pic18Test, SinglePanelChipsAndRowChipsWriteTheirOwnUnits) {
  Pic18Host single("PIC18F1220");
  single.PowerUp();
  single.Commands({{0x0, kBsfEepgd}, {0x0, kBcfCfgs}});
  single.MultiPanel(true);  // no such register: still one chunk at a time
  EXPECT_FALSE(single.Chip().MultiPanel());
  single.Chunk(0x0FF8, {1, 2, 3, 4}, true);  // the last chunk of the 4 KB
  EXPECT_EQ(single.ReadWords(0x0FF8, 4), (std::vector<std::uint16_t>{1, 2, 3, 4}));

  Pic18Host rows("PIC18F2550");
  rows.PowerUp();
  rows.Commands({{0x0, kBsfEepgd}, {0x0, kBcfCfgs}});
  rows.SetTablePointer(0x40);
  std::vector<Item> row;
  for (std::uint16_t i = 0; i < 16; ++i) row.push_back({static_cast<std::uint8_t>(i < 15 ? 0xD : 0xF), i});
  rows.Commands(row);
  rows.Hold(10);
  for (std::uint16_t i = 0; i < 16; ++i) EXPECT_EQ(rows.Chip().Peek(Area::Program, 0x20 + i), i);
  EXPECT_EQ(rows.Chip().Peek(Area::Program, 0x30), 0xFFFFu);

  // 64-byte rows (DS39622): 32 words in one cycle, at the end of the 64 KB.
  Pic18Host wide("PIC18F4620");
  wide.PowerUp();
  wide.Commands({{0x0, kBsfEepgd}, {0x0, kBcfCfgs}});
  wide.SetTablePointer(0xFFC0);
  row.clear();
  for (std::uint16_t i = 0; i < 32; ++i) row.push_back({static_cast<std::uint8_t>(i < 31 ? 0xD : 0xF), i});
  wide.Commands(row);
  wide.Hold(10);
  for (std::uint16_t i = 0; i < 32; ++i) EXPECT_EQ(wide.Chip().Peek(Area::Program, 0x7FE0 + i), i);
  EXPECT_EQ(wide.Chip().Peek(Area::Program, 0x7FDF), 0xFFFFu);
}

TEST(Pic18Test, Pic18F2550ErasesThroughBothEraseRegisters) {
  Pic18Host host("PIC18F2550");
  host.Chip().Poke(Area::Program, 0x3000, 0);
  host.Chip().Poke(Area::Data, 0, 0);
  host.PowerUp();
  host.SetTablePointer(0x3C0004);  // the single code of the older chips erases nothing here
  host.Commands({{0xC, 0x0080}, {0x0, 0x0000}, {0x0, 0x0000}});
  host.Wait(150);
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0x3000), 0u);

  host.SetTablePointer(0x3C0005);
  host.Commands({{0xC, 0x3F3F}});
  host.SetTablePointer(0x3C0004);
  host.Commands({{0xC, 0x8F8F}, {0x0, 0x0000}, {0x0, 0x0000}});
  host.Wait(150);
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0x3000), 0xFFFFu);
  EXPECT_EQ(host.Chip().Peek(Area::Data, 0), 0xFFu);
}

TEST(Pic18Test, Pic18F2431WithMclrOffIsReachedOnlyByAVppFirstEntry) {
  Pic18Host host("PIC18F2431");
  host.Chip().Poke(Area::Config, 1, 0xC8);  // internal oscillator, RA6 and RA7 as ports
  host.Chip().Poke(Area::Config, 5, 0x00);  // MCLRE off
  host.Chip().Poke(Area::Program, 0, 0x0000);
  host.PowerUp();  // Vdd first: the chip runs its code
  host.BulkErase();
  EXPECT_FALSE(host.Chip().Reachable());
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0), 0u);

  // The host's two passes: Vpp first, erase; then Vdd first, erase.
  host.PowerDown();
  host.PowerUp(/*vppFirst=*/true);
  host.BulkErase();
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0), 0xFFFFu);
  EXPECT_EQ(host.Chip().Peek(Area::Config, 5), 0x9Du);  // erased: gputils' value, MCLRE and the fixed bits
  host.PowerDown();
  host.PowerUp();
  EXPECT_TRUE(host.Chip().Reachable());
  host.BulkErase();
  EXPECT_EQ(host.ReadWords(0, 1), std::vector<std::uint16_t>{0xFFFF});
}

TEST(Pic18Test, ConfigurationBytesAreWrittenOneAtATimeWithTheirImplementedBits) {
  Pic18Host host("PIC18F452");
  host.PowerUp();
  host.BulkErase();
  host.ConfigPair(0x300000, 0xFF, 0x22);
  host.ConfigPair(0x300002, 0x0A, 0xFF);
  host.SetTablePointer(0x300000);
  EXPECT_EQ(host.Read(0x9, 16), (Bytes{0x00, 0x22, 0x0A, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0,
                                       0x0F, 0x40, 0x00, 0x00}));
  host.SetTablePointer(0x3FFFFE);
  EXPECT_EQ(host.Read(0x9, 2), (Bytes{0x31, 0x04}));  // device ID 0x0420, revision 17
}

TEST(Pic18Test, ProtectionBitsGuardTheirAreasUntilABulkErase) {
  Pic18Host host("PIC18F452");
  host.Chip().Poke(Area::Program, 0x0800, 0xABCD);  // byte 0x1000: block 0
  host.PowerUp();
  host.ConfigPair(0x300008, 0x0E, 0xBF);  // CP0 and CPB programmed
  EXPECT_TRUE(host.Chip().CodeProtected());
  EXPECT_EQ(host.ReadWords(0x1000, 1), std::vector<std::uint16_t>{0x0000});
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0x0800), 0xABCDu);
  // With the PC back at the reset vector, in the protected boot block, table
  // writes no longer program.
  host.PowerDown();
  host.PowerUp();
  host.ConfigPair(0x30000A, 0x0F, 0xDF, /*gotoOutside=*/false);
  EXPECT_EQ(host.Chip().Peek(Area::Config, 11), 0xE0u);
  // From 0x100000 they do: WRTC programmed, after which configuration is locked.
  host.ConfigPair(0x30000A, 0x0F, 0xDF);
  EXPECT_EQ(host.Chip().Peek(Area::Config, 11), 0xC0u);
  host.ConfigPair(0x30000C, 0x00, 0x00);
  EXPECT_EQ(host.Chip().Peek(Area::Config, 12), 0x0Fu);

  host.BulkErase();
  EXPECT_FALSE(host.Chip().CodeProtected());
  EXPECT_EQ(host.Chip().Peek(Area::Config, 11), 0xE0u);
}

TEST(Pic18Test, DataEepromWritesInEachChipsOwnForm) {
  // Status form: bit 1 stays set for a few status reads, then clears.
  Pic18Host status("PIC18F452");
  status.PowerUp();
  EXPECT_EQ(status.Send({0x27, 0x10, 0x00, 0x5A, 0x29}), (Bytes{A5, A5, A5}));
  int busyReads = 0;
  while (busyReads < 10 && (status.Send({0x2A}).at(1) & 0x02)) ++busyReads;
  EXPECT_GE(busyReads, 2);
  EXPECT_LT(busyReads, 10);
  status.Send({0x2C});
  EXPECT_EQ(status.Send({0x2B, 0x10, 0x00}), (Bytes{A5, 0x5A}));

  // The alternate start is the PIC18F2550's; the other start does nothing there.
  Pic18Host alternate("PIC18F2550");
  alternate.PowerUp();
  alternate.Send({0x27, 0x20, 0x00, 0x11, 0x29});
  EXPECT_EQ(alternate.Send({0x2A}), (Bytes{A5, 0x04}));
  alternate.Send({0x28});
  EXPECT_EQ(alternate.Send({0x2A}), (Bytes{A5, 0x06}));
  alternate.Wait(50);
  alternate.Send({0x2C});
  EXPECT_EQ(alternate.Send({0x2B, 0x20, 0x00}), (Bytes{A5, 0x11}));

  // The 1 KB data EEPROM of the PIC18F4620: EEADRH holds the address's high bits.
  Pic18Host kilobyte("PIC18F4620");
  kilobyte.PowerUp();
  kilobyte.Send({0x27, 0xFF, 0x03, 0x3C, 0x28});
  kilobyte.Wait(50);
  kilobyte.Send({0x2C});
  EXPECT_EQ(kilobyte.Chip().Peek(Area::Data, 0x3FF), 0x3Cu);
  EXPECT_EQ(kilobyte.Chip().Peek(Area::Data, 0x0FF), 0xFFu);
  EXPECT_EQ(kilobyte.Send({0x2B, 0xFF, 0x03}), (Bytes{A5, 0x3C}));

  // Timed form: 8-bit address, start, the write time, end.
  Pic18Host timed("PIC18F1220");
  timed.PowerUp();
  timed.Send({0x26, 0xFF, 0x77, 0x29, 0x23, 50, 0x00, 0x00, 0x00, 0x2C});
  EXPECT_EQ(timed.Chip().Peek(Area::Data, 0xFF), 0x77u);
  // Powered down before the write time: the byte is lost.
  timed.Send({0x26, 0x01, 0x33, 0x29, 0x06});
  EXPECT_EQ(timed.Chip().Peek(Area::Data, 0x01), 0xFFu);
}

TEST(Pic18Test, CoreInstructionsReachTheRegisters) {
  Pic18Host host("PIC18F458");
  host.Chip().Poke(Area::Data, 0x34, 0xC3);
  host.Chip().Poke(Area::Program, 0x1234 / 2, 0xBEEF);
  host.PowerUp();
  // The developer console's data read: EEADR, RD, EEDATA into TABLAT, shifted out.
  host.Commands({{0x0, 0x9EA6}, {0x0, 0x9CA6}, {0x0, 0x0E34}, {0x0, 0x6EA9}, {0x0, 0x0E00}, {0x0, 0x6EAA},
                 {0x0, 0x80A6}, {0x0, 0x50A8}, {0x0, 0x6EF5}});
  EXPECT_EQ(host.Read(0x2, 2), (Bytes{0xC3, 0xC3}));
  // MOVLW/MOVWF into TBLPTRU/H/L, INCF TBLPTRL, table reads of each form.
  host.Commands({{0x0, 0x0E00}, {0x0, 0x6EF8}, {0x0, 0x0E12}, {0x0, 0x6EF7}, {0x0, 0x0E33}, {0x0, 0x6EF6},
                 {0x0, kIncfTblptrl}});
  EXPECT_EQ(host.Chip().TablePointer(), 0x001234u);
  EXPECT_EQ(host.Read(0x8, 1), Bytes{0xEF});
  EXPECT_EQ(host.Read(0xB, 1), Bytes{0xBE});
  EXPECT_EQ(host.Read(0xA, 1), Bytes{0xBE});
  EXPECT_EQ(host.Chip().TablePointer(), 0x001234u);
  host.Payloads(0x0, {0xEF00, 0xF800});
  EXPECT_EQ(host.Chip().ProgramCounter(), 0x100000u);
}

TEST(Pic18Test, StateHoldsTheAreasAndTheIdLocations) {
  Pic18Host host("PIC18F452");
  host.PowerUp();
  host.Commands({{0x0, kBsfEepgd}, {0x0, kBcfCfgs}});
  host.Chunk(0x200000, {0x3412, 0x7856, 0xFFFF, 0xFFFF}, true);
  nlohmann::json state;
  SaveState(host.Chip(), state);
  EXPECT_EQ(state["program"].size(), 16384u);
  EXPECT_EQ(state["config"].size(), 14u);
  EXPECT_EQ(state["data"].size(), 256u);
  EXPECT_EQ(state["extra"]["idLocations"][0], 0x12);
  EXPECT_EQ(state["extra"]["idLocations"][3], 0x78);

  Pic18Chip copy(*FindPic18ChipRow("PIC18F452"));
  std::string error;
  EXPECT_TRUE(LoadState(copy, state, error)) << error;
  EXPECT_EQ(copy.PeekAddress(0x200001), 0x34u);
  state["extra"]["deviceId"] = 0x1234;
  EXPECT_FALSE(LoadState(copy, state, error));
  EXPECT_NE(error.find("device ID"), std::string::npos);
}

}  // namespace
}  // namespace zentrix::test
