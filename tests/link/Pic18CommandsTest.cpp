#include "CommandTable.h"

namespace vorel::test {
namespace {

using testing::ElementsAre;
using P = CProgrammerPort;

const CommandCase kPic18Cases[] = {
    {"SendCommandsNone", "H 20 P A5 H 00 P A5", [](P& p) { return p.Pic18SendCommands(nullptr, nullptr, 0); },
     true},
    {"SendCommandsCommandThenOperandLowFirst", "H 20 P A5 H 02 P A5 H 00 3C 0E P A5 H 0D 34 12 P A5",
     [](P& p) {
       const std::uint8_t commands[] = {0x00, 0x0D};
       const std::uint16_t operands[] = {0x0E3C, 0x1234};
       return p.Pic18SendCommands(commands, operands, 2);
     },
     true},
    {"SendCommandsFailsAtSecondItem", "H 20 P A5 H 03 P A5 H 00 3C 0E P A5 H 00 F8 6E P 00",
     [](P& p) {
       const std::uint8_t commands[] = {0, 0, 0};
       const std::uint16_t operands[] = {0x0E3C, 0x6EF8, 0x0E00};
       return p.Pic18SendCommands(commands, operands, 3);
     },
     false},
    // Count before the command, both acknowledged together.
    {"SendPayloads", "H 21 P A5 H 02 00 P A5 H A6 8E P A5 H A6 8C P A5",
     [](P& p) {
       const std::uint16_t operands[] = {0x8EA6, 0x8CA6};
       return p.Pic18SendPayloads(0x00, operands, 2);
     },
     true},
    {"SendPayloadsFailsAtFirstItem", "H 21 P A5 H 02 00 P A5 H A6 8E",
     [](P& p) {
       const std::uint16_t operands[] = {0x8EA6, 0x8CA6};
       return p.Pic18SendPayloads(0x00, operands, 2);
     },
     false},
    {"ProgramCommandWaitFirst", "H 22 P A5 H 32 P A5 H 00 00 00 P A5",
     [](P& p) { return p.Pic18ProgramCommand(0x00, 0x0000, 50); }, true},
    {"ProgramCommandWaitRefusedSendsNoCommand", "H 22 P A5 H 32 P 00",
     [](P& p) { return p.Pic18ProgramCommand(0x00, 0x0000, 50); }, false},
    {"TimedCommand", "H 23 P A5 H 0A P A5 H 0F 34 12 P A5", [](P& p) { return p.Pic18TimedCommand(0x0F, 0x1234, 10); },
     true},
    {"TimedCommandNoLastAck", "H 23 P A5 H 0A P A5 H 0F 34 12",
     [](P& p) { return p.Pic18TimedCommand(0x0F, 0x1234, 10); }, false},
    {"ReadBytesNone", "H 24 P A5 H 00 09 P A5",
     [](P& p) {
       std::uint8_t byte = 0xEE;
       const bool ok = p.Pic18ReadBytes(0x09, &byte, 0);
       EXPECT_EQ(byte, 0xEE);
       return ok;
     },
     true},
    {"ReadBytesNoAckAfterThem", "H 24 P A5 H 03 09 P A5 P A5 00 FF",
     [](P& p) {
       std::uint8_t bytes[3] = {};
       const bool ok = p.Pic18ReadBytes(0x09, bytes, 3);
       EXPECT_THAT(bytes, ElementsAre(0xA5, 0x00, 0xFF));
       return ok;
     },
     true},
    {"ReadBytesShort", "H 24 P A5 H 03 09 P A5 P 01 02",
     [](P& p) {
       std::uint8_t bytes[3] = {};
       return p.Pic18ReadBytes(0x09, bytes, 3);
     },
     false},
    {"SetTablePointerLowFirst", "H 25 P A5 H 04 00 3C P A5", [](P& p) { return p.Pic18SetTablePointer(0x3C0004); },
     true},
    {"SetTablePointerRefused", "H 25 P 00", [](P& p) { return p.Pic18SetTablePointer(0x3C0004); }, false},
    {"LoadDataByte", "H 26 P A5 H 10 AB P A5", [](P& p) { return p.Pic18LoadDataByte(0x10, 0xAB); }, true},
    {"LoadDataByteWide", "H 27 P A5 H 34 01 AB P A5", [](P& p) { return p.Pic18LoadDataByteWide(0x0134, 0xAB); },
     true},
    {"LoadDataByteWideWrongAck", "H 27 P A5 H 34 01 AB P A4",
     [](P& p) { return p.Pic18LoadDataByteWide(0x0134, 0xAB); }, false},
    {"ReadWriteStatus", "H 2A P A5 P 02",
     [](P& p) {
       std::uint8_t status = 0;
       const bool ok = p.Pic18ReadWriteStatus(status);
       EXPECT_EQ(status, 0x02);
       return ok;
     },
     true},
    {"ReadWriteStatusMissing", "H 2A P A5",
     [](P& p) {
       std::uint8_t status = 0;
       return p.Pic18ReadWriteStatus(status);
     },
     false},
    {"ReadDataByte", "H 2B P A5 H FF 00 P 5A",
     [](P& p) {
       std::uint8_t value = 0;
       const bool ok = p.Pic18ReadDataByte(0x00FF, value);
       EXPECT_EQ(value, 0x5A);
       return ok;
     },
     true},
    {"ReadDataByteRefusedSendsNoAddress", "H 2B P 00",
     [](P& p) {
       std::uint8_t value = 0;
       return p.Pic18ReadDataByte(0x00FF, value);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Pic18, CommandTable, testing::ValuesIn(kPic18Cases), CaseName);

}  // namespace
}  // namespace vorel::test
