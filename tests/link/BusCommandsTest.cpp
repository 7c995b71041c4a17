#include "CommandTable.h"

namespace vorel::test {
namespace {

using P = CProgrammerPort;

const CommandCase kBusCases[] = {
    {"I2cSendAcknowledged", "H 42 P A5 H 3C P A5", [](P& p) { return p.I2cSend(0x3C); }, true},
    {"I2cSendNotAcknowledgedOnTheBus", "H 42 P A5 H 3C P 00", [](P& p) { return p.I2cSend(0x3C); }, false},
    {"I2cReceive", "H 43 P A5 P 00",
     [](P& p) {
       std::uint8_t byte = 0xEE;
       const bool ok = p.I2cReceive(byte);
       EXPECT_EQ(byte, 0x00);
       return ok;
     },
     true},
    {"I2cReceiveSilent", "H 43 P A5",
     [](P& p) {
       std::uint8_t byte = 0;
       return p.I2cReceive(byte);
     },
     false},
    {"SpiSendBitsDataThenCount", "H 4A P A5 H C0 03 P A5", [](P& p) { return p.SpiSendBits(0xC0, 3); }, true},
    {"SpiSendBitsWrongAck", "H 4A P A5 H 00 07 P 5A", [](P& p) { return p.SpiSendBits(0x00, 7); }, false},
    {"SpiReceiveBits", "H 4B P A5 H 08 P 9C",
     [](P& p) {
       std::uint8_t data = 0;
       const bool ok = p.SpiReceiveBits(data, 8);
       EXPECT_EQ(data, 0x9C);
       return ok;
     },
     true},
    {"SpiGetDataIn", "H 4C P A5 P 01",
     [](P& p) {
       std::uint8_t level = 0;
       const bool ok = p.SpiGetDataIn(level);
       EXPECT_EQ(level, 1);
       return ok;
     },
     true},
    {"SpiGetDataInRefused", "H 4C P 00",
     [](P& p) {
       std::uint8_t level = 0;
       return p.SpiGetDataIn(level);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Bus, CommandTable, testing::ValuesIn(kBusCases), CaseName);

}  // namespace
}  // namespace vorel::test
