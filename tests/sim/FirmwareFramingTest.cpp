// The firmware's byte framing of every command, and the chip hooks each one drives.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/Packing.h"

namespace zentrix::test {
namespace {

using ::testing::_;
using ::testing::InSequence;
using ::testing::Return;

constexpr std::uint8_t A5 = 0xA5;

struct FramingCase {
  const char* name;
  Bytes host;
  Bytes expected;
  friend void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }
};

// Each case runs on a fresh programmer holding an unpowered PIC16F84A, so
// reads shift out zeros and the part-two hooks keep their defaults.
const FramingCase kFraming[] = {
    {"Ping", {0x00}, {A5}},
    {"Wait", {0x01, 0x05}, {A5, A5}},
    {"Version", {0x02}, {A5, 0x00, 0x01, 0x05, 0x00}},
    {"PowerOnVddFirst", {0x03}, {A5}},
    {"PowerOffVppFirst", {0x04}, {A5}},
    {"PowerOnVppFirst", {0x05}, {A5}},
    {"PowerOffVddFirst", {0x06}, {A5}},
    {"EnterEnhancedIcsp", {0x07}, {A5}},
    {"ExitEnhancedIcsp", {0x08}, {A5}},
    {"SetOption", {0x0A, 0x08}, {A5, A5}},
    {"SetVddOn", {0x0B}, {A5}},
    {"SetVddOff", {0x0C}, {A5}},
    {"IcspOnce", {0x10, 0x06}, {A5, A5}},
    {"IcspRepeated", {0x11, 0x06, 0xC8}, {A5, A5}},
    {"LoadDataWord", {0x12, 0x02, 0xFF, 0x3F}, {A5, A5}},
    {"ReadOneWord", {0x13, 0x04}, {A5, 0x00, 0x00}},
    {"ReadWordsCountOne", {0x14, 0x04, 0x01}, {A5, A5, 0x00, 0x00}},
    {"ReadWordsCountTwo", {0x14, 0x04, 0x02}, {A5, A5, 0, 0, 0, 0}},
    {"ReadWordsCountZero", {0x14, 0x04, 0x00}, {A5, A5}},
    {"IcspWithWait", {0x15, 0x08, 0x64}, {A5, A5}},
    {"TimedCommands", {0x16, 0x18, 0x17, 0x0A}, {A5, A5}},
    {"SetBlockParams", {0x17, 0x02, 0x08, 0x64, 0xFF, 0x04, 0x01, 0x01}, {A5, A5}},
    {"ProgramWordsNone", {0x18, 0x00}, {A5, A5}},
    {"LoadWordBlockNone", {0x19, 0x00}, {A5, A5}},
    {"LoadWordBlockTwo", {0x19, 0x02, 0x34, 0x12, 0x78, 0x56}, {A5, A5, A5, A5}},
    {"Pic18SendCommandsNone", {0x20, 0x00}, {A5, A5}},
    {"Pic18SendCommandsTwo", {0x20, 0x02, 0x00, 0x00, 0x0E, 0x00, 0xF8, 0x6E}, {A5, A5, A5, A5}},
    {"Pic18SendPayloads", {0x21, 0x02, 0x00, 0xA6, 0x8E, 0xA6, 0x8C}, {A5, A5, A5, A5}},
    {"Pic18SendPayloadsNone", {0x21, 0x00, 0x00}, {A5, A5}},
    {"Pic18ProgramCommand", {0x22, 0x0A, 0x00, 0x00, 0x00}, {A5, A5, A5}},
    {"Pic18TimedCommand", {0x23, 0x0A, 0x00, 0x00, 0x00}, {A5, A5, A5}},
    {"Pic18ReadBytes", {0x24, 0x03, 0x09}, {A5, A5, 0, 0, 0}},
    {"Pic18ReadBytesNone", {0x24, 0x00, 0x09}, {A5, A5}},
    {"Pic18SetTablePointer", {0x25, 0x04, 0x00, 0x3C}, {A5, A5}},
    {"Pic18LoadDataByte", {0x26, 0x10, 0x55}, {A5, A5}},
    {"Pic18LoadDataByteWide", {0x27, 0x10, 0x01, 0x55}, {A5, A5}},
    {"Pic18StartDataWriteAlt", {0x28}, {A5}},
    {"Pic18StartDataWrite", {0x29}, {A5}},
    {"Pic18ReadWriteStatus", {0x2A}, {A5, 0x00}},
    {"Pic18ReadDataByte", {0x2B, 0x10, 0x00}, {A5, 0x00}},
    {"Pic18EndDataWrite", {0x2C}, {A5}},
    {"DspicExecute", {0x30, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04}, {A5, A5, A5, A5}},
    {"DspicReadVisi", {0x31}, {A5, 0x00, 0x00}},
    {"DspicReadCodeWords", {0x32}, {A5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"DspicReadWord", {0x33}, {A5, 0x00, 0x00}},
    {"DspicReadDataWords", {0x34}, {A5, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"DspicLoadCodeWords", {0x35, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {A5, A5}},
    {"DspicLoadConfigWord", {0x36, 0x34, 0x12}, {A5, A5}},
    {"DspicLoadDataWords", {0x37, 1, 2, 3, 4, 5, 6, 7, 8}, {A5, A5}},
    {"DspicStartWrite", {0x38}, {A5}},
    {"DspicSetCodeWriteAddress", {0x39, 0x01, 0x45, 0x23}, {A5, A5}},
    {"DspicSetDataWriteAddress", {0x3A, 0x7F, 0xFC, 0x00}, {A5, A5}},
    {"I2cStart", {0x40}, {A5}},
    {"I2cStop", {0x41}, {A5}},
    {"I2cSendWithoutPart", {0x42, 0xA0}, {A5, 0x00}},
    {"I2cReceiveWithoutPart", {0x43}, {A5, 0xFF}},
    {"SpiSelect", {0x48}, {A5}},
    {"SpiDeselect", {0x49}, {A5}},
    {"SpiSendBits", {0x4A, 0xC0, 0x03}, {A5, A5}},
    {"SpiReceiveBits", {0x4B, 0x03}, {A5, 0x07}},
    {"SpiGetDataIn", {0x4C}, {A5, 0x01}},
    {"UnknownBytesGetNoAnswer", {0x09, 0x0D, 0x1A, 0x2D, 0x3B, 0x44, 0x4D, 0xFF}, {}},
};

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, AnswersExactly) {
  auto programmer = MakeProgrammer("PIC16F84A");
  EXPECT_EQ(Exchange(*programmer, GetParam().host), GetParam().expected);
  // Nothing is left half-received: the next command is a command.
  EXPECT_EQ(Exchange(*programmer, {0x00}), Bytes{A5});
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, Framing, ::testing::ValuesIn(kFraming),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FramingTest, AcknowledgesEachGroupAsItCompletes) {
  auto programmer = MakeProgrammer("PIC16F84A");
  EXPECT_EQ(Exchange(*programmer, {0x12}), Bytes{A5});
  EXPECT_EQ(Exchange(*programmer, {0x02, 0xFF}), Bytes{});
  EXPECT_EQ(Exchange(*programmer, {0x3F}), Bytes{A5});
  EXPECT_EQ(Exchange(*programmer, {0x18, 0x02}), (Bytes{A5, A5}));
  EXPECT_EQ(Exchange(*programmer, {0xFF}), Bytes{});
}

TEST(FramingTest, VersionReplyIsConfigurable) {
  FirmwareOptions options;
  options.version = {0x01, 0x02, 0x03, 0x01};
  auto programmer = MakeProgrammer("PIC16F84A", options);
  EXPECT_EQ(Exchange(*programmer, {0x02}), (Bytes{A5, 0x01, 0x02, 0x03, 0x01}));
}

// A chip that records the hooks the firmware drives.
class MockChip : public Chip {
 public:
  std::string_view Name() const override { return "MOCK"; }
  std::size_t Size(Area) const override { return 0; }
  std::uint32_t Peek(Area, std::size_t) const override { return 0; }
  std::uint32_t Blank(Area) const override { return 0xFF; }
  void Poke(Area, std::size_t, std::uint32_t) override {}
  MOCK_METHOD(void, EnterProgramMode, (bool), (override));
  MOCK_METHOD(void, ExitProgramMode, (), (override));
  MOCK_METHOD(void, IcspCommand, (std::uint8_t), (override));
  MOCK_METHOD(void, IcspLoad, (std::uint8_t, std::uint16_t), (override));
  MOCK_METHOD(std::uint16_t, IcspRead, (std::uint8_t), (override));
  MOCK_METHOD(void, Pic18Command, (std::uint8_t, std::uint16_t), (override));
  MOCK_METHOD(void, Pic18ProgramCommand, (std::uint8_t, std::uint16_t, std::uint8_t), (override));
  MOCK_METHOD(std::uint8_t, Pic18ReadByte, (std::uint8_t), (override));
  MOCK_METHOD(void, Pic18DataLoad, (std::uint16_t, std::uint8_t), (override));
  MOCK_METHOD(void, Pic18DataStartWrite, (bool), (override));
  MOCK_METHOD(std::uint8_t, Pic18DataWriteStatus, (), (override));
  MOCK_METHOD(std::uint8_t, Pic18DataRead, (std::uint16_t), (override));
  MOCK_METHOD(void, Pic18DataEndWrite, (), (override));
  MOCK_METHOD(void, DspicExecute, (std::uint32_t), (override));
  MOCK_METHOD(std::uint16_t, DspicReadVisi, (), (override));
  MOCK_METHOD(void, DspicReadCode, (std::uint32_t*), (override));
  MOCK_METHOD(std::uint16_t, DspicReadWord, (), (override));
  MOCK_METHOD(void, DspicLoadCode, (const std::uint32_t*), (override));
  MOCK_METHOD(void, DspicLoadConfig, (std::uint16_t), (override));
  MOCK_METHOD(void, DspicStartWrite, (), (override));
  MOCK_METHOD(void, DspicSetWriteAddress, (bool, std::uint32_t), (override));
};

class HookTest : public ::testing::Test {
 protected:
  HookTest() {
    auto owned = std::make_unique<::testing::StrictMock<MockChip>>();
    chip = owned.get();
    programmer = std::make_unique<Programmer>(std::move(owned));
  }
  Bytes Send(const Bytes& host) { return Exchange(*programmer, host); }

  ::testing::StrictMock<MockChip>* chip;
  std::unique_ptr<Programmer> programmer;
};

TEST_F(HookTest, PowerCommandsEnterAndLeaveProgrammingModeInTheirOrder) {
  InSequence order;
  EXPECT_CALL(*chip, EnterProgramMode(false));
  EXPECT_CALL(*chip, ExitProgramMode());
  EXPECT_CALL(*chip, EnterProgramMode(true));
  EXPECT_CALL(*chip, ExitProgramMode());
  EXPECT_CALL(*chip, EnterProgramMode(true));
  EXPECT_CALL(*chip, ExitProgramMode());
  EXPECT_CALL(*chip, EnterProgramMode(true));  // Vpp stays on; Vdd comes back
  EXPECT_CALL(*chip, ExitProgramMode());
  Send({0x03, 0x06, 0x05, 0x04, 0x05, 0x0C, 0x0B, 0x0C});
  EXPECT_FALSE(programmer->InProgramMode());
}

TEST_F(HookTest, IcspCommandForms) {
  InSequence order;
  EXPECT_CALL(*chip, IcspCommand(0x06));                       // 0x10
  EXPECT_CALL(*chip, IcspCommand(0x06)).Times(3);              // 0x11, three times
  EXPECT_CALL(*chip, IcspCommand(0x08));                       // 0x15, then its wait
  EXPECT_CALL(*chip, IcspLoad(0x02, 0x3FFF));                  // 0x12
  EXPECT_CALL(*chip, IcspCommand(0x18));                       // 0x16: begin, wait, end
  EXPECT_CALL(*chip, IcspCommand(0x17));
  Send({0x10, 0x06, 0x11, 0x06, 0x03, 0x15, 0x08, 0x64, 0x12, 0x02, 0xFF, 0x3F, 0x16, 0x18, 0x17, 0x0A});
  EXPECT_EQ(programmer->Stats().waitUnits, 100u + 10u);
}

TEST_F(HookTest, SingleWordReadLeavesTheAddressAndBlockReadAdvancesAfterEveryWord) {
  InSequence order;
  EXPECT_CALL(*chip, IcspRead(0x04)).WillOnce(Return(0x1234));
  EXPECT_CALL(*chip, IcspRead(0x04)).WillOnce(Return(0x0001));
  EXPECT_CALL(*chip, IcspCommand(0x06));
  EXPECT_CALL(*chip, IcspRead(0x04)).WillOnce(Return(0x3FFF));
  EXPECT_CALL(*chip, IcspCommand(0x06));
  EXPECT_EQ(Send({0x13, 0x04}), (Bytes{A5, 0x34, 0x12}));
  EXPECT_EQ(Send({0x14, 0x04, 0x02}), (Bytes{A5, A5, 0x01, 0x00, 0xFF, 0x3F}));
}

TEST_F(HookTest, BlockProgrammingRetriesUntilTheWordVerifiesThenIncrementsOnce) {
  Send({0x17, 0x02, 0x18, 0x14, 0x0A, 0x04, 0x03, 0x01});
  InSequence order;
  for (std::uint16_t readBack : {0x0000, 0x1000}) {
    EXPECT_CALL(*chip, IcspLoad(0x02, 0x1234));
    EXPECT_CALL(*chip, IcspCommand(0x18));
    EXPECT_CALL(*chip, IcspCommand(0x0A));
    EXPECT_CALL(*chip, IcspRead(0x04)).WillOnce(Return(readBack));
  }
  EXPECT_CALL(*chip, IcspLoad(0x02, 0x1234));
  EXPECT_CALL(*chip, IcspCommand(0x18));
  EXPECT_CALL(*chip, IcspCommand(0x0A));
  EXPECT_CALL(*chip, IcspRead(0x04)).WillOnce(Return(0xD234));  // bits 14-15 are not compared
  EXPECT_CALL(*chip, IcspCommand(0x06));
  EXPECT_EQ(Send({0x18, 0x01, 0x34, 0x12}), (Bytes{A5, A5, A5}));
  EXPECT_EQ(programmer->Stats().waitUnits, 3u * 0x14);
}

TEST_F(HookTest, AnItemThatNeverVerifiesIsAnsweredZeroAndEndsTheCommand) {
  // Data memory (kind 0) compares 8 bits; no end command (0xFF); two attempts.
  Send({0x17, 0x03, 0x08, 0x01, 0xFF, 0x05, 0x02, 0x00});
  EXPECT_CALL(*chip, IcspLoad(0x03, 0x0055)).Times(2);
  EXPECT_CALL(*chip, IcspCommand(0x08)).Times(2);
  EXPECT_CALL(*chip, IcspRead(0x05)).Times(2).WillRepeatedly(Return(0x0154));
  EXPECT_EQ(Send({0x18, 0x03, 0x55, 0x00}), (Bytes{A5, A5, 0x00}));
  // The rest of the block is not expected: the next byte is a command again.
  EXPECT_EQ(Send({0x00}), Bytes{A5});
}

TEST_F(HookTest, LoadWordBlockAdvancesBetweenWordsButNotAfterTheLast) {
  Send({0x17, 0x02, 0x08, 0x50, 0xFF, 0x04, 0x0A, 0x01});
  InSequence order;
  EXPECT_CALL(*chip, IcspLoad(0x02, 0x0001));
  EXPECT_CALL(*chip, IcspCommand(0x06));
  EXPECT_CALL(*chip, IcspLoad(0x02, 0x0002));
  EXPECT_CALL(*chip, IcspCommand(0x06));
  EXPECT_CALL(*chip, IcspLoad(0x02, 0x0003));
  EXPECT_EQ(Send({0x19, 0x03, 1, 0, 2, 0, 3, 0}), (Bytes{A5, A5, A5, A5, A5}));
}

TEST_F(HookTest, Pic18Commands) {
  InSequence order;
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x0E3C));
  EXPECT_CALL(*chip, Pic18Command(0xD, 0x1234));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x8EA6));  // 0x21: one command, many operands
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x8CA6));
  EXPECT_CALL(*chip, Pic18ProgramCommand(0x0, 0x0000, 0x32));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x0000));  // 0x23
  EXPECT_CALL(*chip, Pic18ReadByte(0x9)).WillOnce(Return(0x11));
  EXPECT_CALL(*chip, Pic18ReadByte(0x9)).WillOnce(Return(0x22));
  // 0x25 loads TBLPTR with MOVLW/MOVWF pairs, upper byte first.
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x0E3C));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x6EF8));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x0E00));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x6EF7));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x0E04));
  EXPECT_CALL(*chip, Pic18Command(0x0, 0x6EF6));
  EXPECT_CALL(*chip, Pic18DataLoad(0x0010, 0x55));
  EXPECT_CALL(*chip, Pic18DataLoad(0x0110, 0x66));
  EXPECT_CALL(*chip, Pic18DataStartWrite(true));
  EXPECT_CALL(*chip, Pic18DataStartWrite(false));
  EXPECT_CALL(*chip, Pic18DataWriteStatus()).WillOnce(Return(0x02));
  EXPECT_CALL(*chip, Pic18DataRead(0x0110)).WillOnce(Return(0x66));
  EXPECT_CALL(*chip, Pic18DataEndWrite());
  const Bytes out = Send({0x20, 0x02, 0x00, 0x3C, 0x0E, 0x0D, 0x34, 0x12,
                          0x21, 0x02, 0x00, 0xA6, 0x8E, 0xA6, 0x8C,
                          0x22, 0x32, 0x00, 0x00, 0x00,
                          0x23, 0x0A, 0x00, 0x00, 0x00,
                          0x24, 0x02, 0x09,
                          0x25, 0x04, 0x00, 0x3C,
                          0x26, 0x10, 0x55, 0x27, 0x10, 0x01, 0x66, 0x28, 0x29, 0x2A, 0x2B, 0x10, 0x01, 0x2C});
  EXPECT_EQ(out, (Bytes{A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, A5, 0x11, 0x22, A5, A5,
                        A5, A5, A5, A5, A5, A5, A5, 0x02, A5, 0x66, A5}));
  EXPECT_EQ(programmer->Stats().waitUnits, 0x32u + 0x0Au);
}

TEST_F(HookTest, DspicCommands) {
  const std::uint32_t instructions[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  const Bytes packed = {0x33, 0x22, 0x11, 0x44, 0x66, 0x55, 0x99, 0x88, 0x77, 0xAA, 0xCC, 0xBB};
  InSequence order;
  EXPECT_CALL(*chip, DspicExecute(0x000000));
  EXPECT_CALL(*chip, DspicExecute(0x040100));
  EXPECT_CALL(*chip, DspicLoadCode(_)).WillOnce([&](const std::uint32_t* got) {
    EXPECT_EQ(std::vector<std::uint32_t>(got, got + 4), std::vector<std::uint32_t>(instructions, instructions + 4));
  });
  EXPECT_CALL(*chip, DspicReadCode(_)).WillOnce([&](std::uint32_t* out) {
    std::copy(instructions, instructions + 4, out);
  });
  EXPECT_CALL(*chip, DspicSetWriteAddress(false, 0x012345u));
  EXPECT_CALL(*chip, DspicSetWriteAddress(true, 0x7FFC00u));
  EXPECT_CALL(*chip, DspicLoadConfig(0x1234));
  EXPECT_CALL(*chip, DspicStartWrite());
  EXPECT_CALL(*chip, DspicReadVisi()).WillOnce(Return(0xBEEF));
  EXPECT_CALL(*chip, DspicReadWord()).WillOnce(Return(0x0102));

  EXPECT_EQ(Send({0x30, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x04}), (Bytes{A5, A5, A5, A5}));
  Bytes load = {0x35};
  load.insert(load.end(), packed.begin(), packed.end());
  EXPECT_EQ(Send(load), (Bytes{A5, A5}));
  Bytes read = {A5};
  read.insert(read.end(), packed.begin(), packed.end());
  EXPECT_EQ(Send({0x32}), read);
  EXPECT_EQ(Send({0x39, 0x01, 0x45, 0x23, 0x3A, 0x7F, 0x00, 0xFC, 0x36, 0x34, 0x12, 0x38}),
            (Bytes{A5, A5, A5, A5, A5, A5, A5}));
  EXPECT_EQ(Send({0x31, 0x33}), (Bytes{A5, 0xEF, 0xBE, A5, 0x02, 0x01}));
}

TEST(PackingTest, RoundTripsFourInstructions) {
  const std::uint32_t in[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
  std::uint8_t packed[12];
  std::uint32_t out[4];
  PackInstructions(in, packed);
  UnpackInstructions(packed, out);
  EXPECT_EQ(Bytes(packed, packed + 12),
            (Bytes{0x33, 0x22, 0x11, 0x44, 0x66, 0x55, 0x99, 0x88, 0x77, 0xAA, 0xCC, 0xBB}));
  EXPECT_EQ(std::vector<std::uint32_t>(out, out + 4), std::vector<std::uint32_t>(in, in + 4));
}

class MockI2c : public I2cPart {
 public:
  MOCK_METHOD(void, Start, (), (override));
  MOCK_METHOD(void, Stop, (), (override));
  MOCK_METHOD(bool, Send, (std::uint8_t), (override));
  MOCK_METHOD(std::uint8_t, Receive, (), (override));
};

class MockSpi : public SpiPart {
 public:
  MOCK_METHOD(void, Select, (), (override));
  MOCK_METHOD(void, Deselect, (), (override));
  MOCK_METHOD(void, SendBits, (std::uint8_t, int), (override));
  MOCK_METHOD(std::uint8_t, ReceiveBits, (int), (override));
  MOCK_METHOD(bool, DataIn, (), (override));
};

TEST(BusTest, PartsOnTheLinesSeeEveryCommand) {
  auto programmer = MakeProgrammer("PIC16F84A");
  auto i2c = std::make_unique<::testing::StrictMock<MockI2c>>();
  auto spi = std::make_unique<::testing::StrictMock<MockSpi>>();
  {
    InSequence order;
    EXPECT_CALL(*i2c, Start());
    EXPECT_CALL(*i2c, Send(0xA0)).WillOnce(Return(true));
    EXPECT_CALL(*i2c, Send(0xA2)).WillOnce(Return(false));
    EXPECT_CALL(*i2c, Receive()).WillOnce(Return(0x5A));
    EXPECT_CALL(*i2c, Stop());
    EXPECT_CALL(*spi, Select());
    EXPECT_CALL(*spi, SendBits(0xC0, 3));
    EXPECT_CALL(*spi, ReceiveBits(8)).WillOnce(Return(0x3C));
    EXPECT_CALL(*spi, DataIn()).WillOnce(Return(false));
    EXPECT_CALL(*spi, Deselect());
  }
  programmer->AttachI2c(std::move(i2c));
  programmer->AttachSpi(std::move(spi));
  EXPECT_EQ(Exchange(*programmer, {0x40, 0x42, 0xA0, 0x42, 0xA2, 0x43, 0x41}),
            (Bytes{A5, A5, A5, A5, 0x00, A5, 0x5A, A5}));
  EXPECT_EQ(Exchange(*programmer, {0x48, 0x4A, 0xC0, 0x03, 0x4B, 0x08, 0x4C, 0x49}),
            (Bytes{A5, A5, A5, A5, 0x3C, A5, 0x00, A5}));
}

}  // namespace
}  // namespace zentrix::test
