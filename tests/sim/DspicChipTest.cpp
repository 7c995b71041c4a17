// dsPIC30F chips behind the firmware: the instruction sequences and packed
// transfers a host sends, and what the chip then holds.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SimTestSupport.h"
#include "sim/ChipState.h"
#include "sim/DspicChip.h"
#include "sim/Packing.h"

namespace zentrix::test {
namespace {

constexpr std::uint8_t A5 = kAccepted;
using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t kNop = 0x000000, kGoto100 = 0x040100;
constexpr std::uint32_t MovW0(std::uint16_t k) { return 0x200000 | static_cast<std::uint32_t>(k) << 4; }
constexpr std::uint32_t MovW6(std::uint16_t k) { return 0x200006 | static_cast<std::uint32_t>(k) << 4; }
constexpr std::uint32_t kMovW0Tblpag = 0x880190;
const Words kResetVector = {kNop, kNop, kGoto100, kNop};
constexpr std::array<std::uint16_t, 7> kErasedValues = {0xC100, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};

class DspicHost {
 public:
  explicit DspicHost(std::string_view name) : programmer(MakeProgrammer(name)) {}

  DspicChip& Chip() { return static_cast<DspicChip&>(programmer->Target()); }
  Bytes Send(const Bytes& bytes) { return Exchange(*programmer, bytes); }
  std::uint8_t Option() { return Chip().Row().pins == 28 ? 0x0F : 0x07; }

  void PowerUp(int option = -1) {
    Send({0x06, 0x0A, static_cast<std::uint8_t>(option < 0 ? Option() : option), 0x03});
  }
  void PowerDown() { Send({0x06}); }
  void Execute(Words words) {
    Bytes bytes{0x30, static_cast<std::uint8_t>(words.size())};
    for (std::uint32_t w : words) {
      bytes.push_back(static_cast<std::uint8_t>(w));
      bytes.push_back(static_cast<std::uint8_t>(w >> 8));
      bytes.push_back(static_cast<std::uint8_t>(w >> 16));
    }
    EXPECT_EQ(Send(bytes), Bytes(words.size() + 2, A5));
  }
  void ExecuteAfterReset(Words words) {
    words.insert(words.begin(), kResetVector.begin(), kResetVector.end());
    Execute(words);
  }
  void Address(std::uint8_t command, std::uint32_t a) {
    Send({command, static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8)});
  }
  void WriteCodeRow(std::uint32_t address, const Words& row) {
    Address(0x39, address);
    for (std::size_t i = 0; i < row.size(); i += 4) {
      std::uint8_t packed[12];
      PackInstructions(&row[i], packed);
      Bytes bytes{0x35};
      bytes.insert(bytes.end(), packed, packed + 12);
      Send(bytes);
    }
    Send({0x38});
  }
  void WriteDataRow(std::uint32_t address, const Bytes& row) {
    Address(0x3A, address);
    for (std::size_t i = 0; i < row.size(); i += 8) {
      Bytes bytes{0x37};
      bytes.insert(bytes.end(), row.begin() + static_cast<long>(i), row.begin() + static_cast<long>(i + 8));
      Send(bytes);
    }
    Send({0x38});
  }
  void WriteConfig(std::uint16_t value) {
    Send({0x36, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8), 0x38});
  }
  Words ReadCode(std::uint32_t address, std::size_t count) {
    ExecuteAfterReset({MovW0(static_cast<std::uint16_t>(address >> 16)), kMovW0Tblpag,
                       MovW6(static_cast<std::uint16_t>(address))});
    Words out;
    while (out.size() < count) {
      const Bytes reply = Send({0x32});
      std::uint32_t words[4];
      UnpackInstructions(reply.data() + 1, words);
      out.insert(out.end(), words, words + 4);
    }
    return out;
  }
  std::vector<std::uint16_t> ReadConfig() {
    ExecuteAfterReset({0x200F80, kMovW0Tblpag, 0xEB0300, 0xEB0380});
    std::vector<std::uint16_t> out;
    for (int i = 0; i < 7; ++i) {
      const Bytes reply = Send({0x33});
      out.push_back(static_cast<std::uint16_t>(reply[1] | reply[2] << 8));
    }
    return out;
  }
  Bytes ReadData(std::uint32_t address, std::size_t count) {
    ExecuteAfterReset({0x2007F0, kMovW0Tblpag, MovW6(static_cast<std::uint16_t>(address))});
    Bytes out;
    while (out.size() < count) {
      const Bytes reply = Send({0x34});
      out.insert(out.end(), reply.begin() + 1, reply.end());
    }
    return out;
  }
  // Bulk erase, a power cycle, then the erased configuration values.
  void Erase() {
    PowerUp();
    ExecuteAfterReset({0x2407FA, 0x883B0A});
    Send({0x38});
    PowerDown();
    PowerUp();
    for (std::uint16_t value : kErasedValues) WriteConfig(value);
    PowerDown();
  }

  std::unique_ptr<Programmer> programmer;
};

Words Row(std::uint32_t seed) {
  Words row;
  for (std::uint32_t i = 0; i < 32; ++i) row.push_back((seed + i * 0x010203) & 0xFFFFFF);
  return row;
}

TEST(DspicTest, EraseWriteAndReadEveryAreaAsTheHostDoes) {
  DspicHost host("dsPIC30F4013");
  DspicChip& chip = host.Chip();
  chip.Poke(Area::Program, 40, 0x123456);
  chip.Poke(Area::Config, 0, 0x0000);
  chip.Poke(Area::Config, 5, 0x0000);  // code-protected
  chip.Poke(Area::Data, 3, 0x00);

  host.Erase();
  EXPECT_EQ(chip.Peek(Area::Program, 40), 0xFFFFFFu);
  EXPECT_EQ(chip.Peek(Area::Data, 3), 0xFFu);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(chip.Peek(Area::Config, i), kErasedValues[i]) << i;

  host.PowerUp();
  host.ExecuteAfterReset({});
  host.WriteCodeRow(0x40, Row(0x0A0B0C));  // instruction words 32-63
  host.PowerDown();
  host.PowerUp();
  EXPECT_EQ(host.ReadCode(0x40, 32), Row(0x0A0B0C));
  EXPECT_EQ(host.ReadCode(0x3C, 4)[1], 0xFFFFFFu);
  EXPECT_EQ(chip.Peek(Area::Program, 32), 0x0A0B0Cu);

  Bytes data(32);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  host.ExecuteAfterReset({});
  host.WriteDataRow(0x7FFC20, data);
  EXPECT_EQ(host.ReadData(0x7FFC20, 32), data);
  EXPECT_EQ(chip.Peek(Area::Data, 0x21), 7u);
  EXPECT_EQ(chip.DataBase(), 0x7FFC00u);

  // Configuration: W7 from 0, one register per load and start.
  host.ExecuteAfterReset({0x200007});
  const std::array<std::uint16_t, 7> values = {0xC703, 0x803F, 0x8733, 0x310F, 0x330F, 0x0002, 0xC003};
  for (std::uint16_t value : values) host.WriteConfig(value);
  EXPECT_EQ(host.ReadConfig(), (std::vector<std::uint16_t>{0xC703, 0x803F, 0x8733, 0x310F, 0x330F, 0x0002, 0xC003}));
}

TEST(DspicTest, NvmconSelectsWhatAWriteStartDoes) {
  DspicHost host("dsPIC30F3013");
  DspicChip& chip = host.Chip();
  host.PowerUp();
  host.WriteCodeRow(0, Row(0xF0F0F0));
  host.WriteCodeRow(0, Row(0x0F0FFF));  // over a written row: AND
  EXPECT_EQ(chip.Peek(Area::Program, 0), 0x0000F0u);
  host.WriteDataRow(0x7FFC00, Bytes(32, 0x3C));
  host.WriteDataRow(0x7FFC00, Bytes(32, 0xF0));  // EEPROM words must be erased first
  EXPECT_EQ(chip.Peek(Area::Data, 0), 0x30u);

  // A system register is replaced, a code-protect register only loses bits.
  host.ExecuteAfterReset({0x200007});
  host.WriteConfig(0x0000);
  host.ExecuteAfterReset({0x200007 | 0x60});  // MOV #6, W7: FBS
  host.WriteConfig(0x0000);
  host.WriteConfig(0x330F);  // FSS: nothing cleared
  host.ExecuteAfterReset({0x200007});
  host.WriteConfig(0xFFFF);
  EXPECT_EQ(chip.Peek(Area::Config, 0), 0xC71Fu);
  EXPECT_EQ(chip.Peek(Area::Config, 3), 0x0000u);

  // NVMCON without an operation: a start does nothing.
  host.Execute({MovW0(0x1234) | 0xA, 0x883B0A});  // MOV #0x1234, W10; MOV W10, NVMCON
  host.Send({0x38});
  EXPECT_EQ(chip.Peek(Area::Program, 0), 0x0000F0u);

  // Bulk erase: code, EEPROM and code-protect registers; the system registers stay.
  host.ExecuteAfterReset({0x2407FA, 0x883B0A});
  host.Send({0x38});
  EXPECT_EQ(chip.Peek(Area::Program, 0), 0xFFFFFFu);
  EXPECT_EQ(chip.Peek(Area::Data, 0), 0xFFu);
  EXPECT_EQ(chip.Peek(Area::Config, 3), 0x310Fu);
  EXPECT_EQ(chip.Peek(Area::Config, 0), 0xC71Fu);
  EXPECT_EQ(chip.Nvmcon(), 0x407Fu);
}

// Every FGS bit holds its own value: code protection (GCP at 0) reads 0x5, as DS70102 gives it.
TEST(DspicTest, FgsReadsBackAsWrittenOnEveryChip) {
  struct Case {
    const char* chip;
    std::uint16_t written, read;
  };
  const Case cases[] = {{"dsPIC30F4013", 0x0002, 0x0002}, {"dsPIC30F4013", 0x0005, 0x0005},
                        {"dsPIC30F2011", 0x0007, 0x0007}, {"dsPIC30F4012", 0x0004, 0x0004},
                        {"dsPIC30F4011", 0x0005, 0x0005}, {"dsPIC30F2010", 0x0003, 0x0003}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.written));
    DspicHost host(c.chip);
    host.PowerUp();
    host.ExecuteAfterReset({0x200007 | 0xA0});  // MOV #10, W7: FGS
    host.WriteConfig(c.written);
    EXPECT_EQ(host.ReadConfig()[5], c.read);
  }
}

TEST(DspicTest, GeneralCodeProtectionReadsZerosAndWriteProtectionKeepsRows) {
  DspicHost host("dsPIC30F4011");
  host.Chip().Poke(Area::Program, 0, 0x00ABCD);
  host.PowerUp();
  host.ExecuteAfterReset({0x200007 | 0xA0});
  host.WriteConfig(0x0004);  // GCP and GWRP programmed
  EXPECT_TRUE(host.Chip().CodeProtected());
  EXPECT_EQ(host.ReadCode(0, 4), (Words{0, 0, 0, 0}));
  host.WriteCodeRow(0x40, Row(0));
  EXPECT_EQ(host.Chip().Peek(Area::Program, 32), 0xFFFFFFu);
  EXPECT_EQ(host.Chip().Peek(Area::Program, 0), 0x00ABCDu);
}

TEST(DspicTest, TheWrongOptionLeavesTheChipUnreachable) {
  for (const char* name : {"dsPIC30F4013", "dsPIC30F4012", "dsPIC30F2011"}) {
    SCOPED_TRACE(name);
    DspicHost host(name);
    host.Chip().Poke(Area::Program, 0, 0x00ABCD);
    host.PowerUp(host.Option() == 0x0F ? 0x07 : 0x0F);
    EXPECT_FALSE(host.Chip().Reachable());
    host.ExecuteAfterReset({0x2407FA, 0x883B0A});
    host.Send({0x38});
    EXPECT_EQ(host.ReadCode(0, 4), (Words{0, 0, 0, 0}));
    EXPECT_EQ(host.Chip().Peek(Area::Program, 0), 0x00ABCDu);
    host.PowerDown();
    host.PowerUp();
    EXPECT_TRUE(host.Chip().Reachable());
    EXPECT_EQ(host.ReadCode(0, 4)[0], 0x00ABCDu);
  }
}

TEST(DspicTest, ConsoleTestsMoveWordsIntoVisi) {
  DspicHost host("dsPIC30F3014");
  host.PowerUp();
  host.Execute({kNop, kNop, 0x200800, kMovW0Tblpag, kNop, kNop, 0x212340, kNop, 0x883C20, kNop});
  EXPECT_EQ(host.Send({0x31}), (Bytes{A5, 0x34, 0x12}));
  // TBLRDL [W0], [W1] with W1 at VISI: the device ID.
  host.ExecuteAfterReset({0x200FF0, kMovW0Tblpag, 0x200000, 0x207841, 0xBA0890, kNop, kNop});
  EXPECT_EQ(host.Send({0x31}), (Bytes{A5, 0x60, 0x01}));
  EXPECT_EQ(host.Chip().W(1), 0x0784u);
}

TEST(DspicTest, StateHoldsTheReadableConfiguration) {
  DspicHost host("dsPIC30F2011");
  nlohmann::json state;
  SaveState(host.Chip(), state);
  EXPECT_EQ(state["program"].size(), 4096u);
  EXPECT_EQ(state["program"][0], 0xFFFFFF);
  EXPECT_EQ(state["config"].size(), 7u);
  EXPECT_EQ(state["config"][0], 0xC71F);
  EXPECT_EQ(state["data"].size(), 0u);
  state["config"][5] = 0x0002;
  std::string error;
  ASSERT_TRUE(LoadState(host.Chip(), state, error)) << error;
  EXPECT_EQ(host.Chip().Peek(Area::Config, 5), 0x0002u);
}

}  // namespace
}  // namespace zentrix::test
