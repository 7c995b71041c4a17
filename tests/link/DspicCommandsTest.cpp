#include "CommandTable.h"

namespace vorel::test {
namespace {

using testing::ElementsAre;
using P = CProgrammerPort;

const CommandCase kDspicCases[] = {
    {"ExecuteLowByteFirst", "H 30 P A5 H 01 P A5 H 00 01 04 P A5",
     [](P& p) {
       const std::uint32_t instructions[] = {0x040100};
       return p.DspicExecute(instructions, 1);
     },
     true},
    {"ExecuteIgnoresTheTopByte", "H 30 P A5 H 01 P A5 H 33 22 11 P A5",
     [](P& p) {
       const std::uint32_t instructions[] = {0xFF112233};
       return p.DspicExecute(instructions, 1);
     },
     true},
    {"ExecuteFailsAtSecondInstruction", "H 30 P A5 H 03 P A5 H 00 00 00 P A5 H 00 01 04 P 00",
     [](P& p) {
       const std::uint32_t instructions[] = {0x000000, 0x040100, 0x000000};
       return p.DspicExecute(instructions, 3);
     },
     false},
    {"ExecuteNone", "H 30 P A5 H 00 P A5", [](P& p) { return p.DspicExecute(nullptr, 0); }, true},
    {"ReadVisi", "H 31 P A5 P 34 12",
     [](P& p) {
       std::uint16_t value = 0;
       const bool ok = p.DspicReadVisi(value);
       EXPECT_EQ(value, 0x1234);
       return ok;
     },
     true},
    {"ReadCodeWordsUnpacks", "H 32 P A5 P 33 22 11 44 66 55 99 88 77 AA CC BB",
     [](P& p) {
       std::uint32_t instructions[4] = {};
       const bool ok = p.DspicReadCodeWords(instructions);
       EXPECT_THAT(instructions, ElementsAre(0x112233, 0x445566, 0x778899, 0xAABBCC));
       return ok;
     },
     true},
    {"ReadCodeWordsShort", "H 32 P A5 P 33 22 11 44 66 55 99 88 77 AA CC",
     [](P& p) {
       std::uint32_t instructions[4] = {};
       return p.DspicReadCodeWords(instructions);
     },
     false},
    {"ReadWord", "H 33 P A5 P CD AB",
     [](P& p) {
       std::uint16_t value = 0;
       const bool ok = p.DspicReadWord(value);
       EXPECT_EQ(value, 0xABCD);
       return ok;
     },
     true},
    {"ReadWordRefused", "H 33 P 00",
     [](P& p) {
       std::uint16_t value = 0;
       return p.DspicReadWord(value);
     },
     false},
    {"ReadDataWords", "H 34 P A5 P 01 02 03 04 05 06 07 08",
     [](P& p) {
       std::uint8_t bytes[8] = {};
       const bool ok = p.DspicReadDataWords(bytes);
       EXPECT_THAT(bytes, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
       return ok;
     },
     true},
    {"LoadCodeWordsPacks", "H 35 P A5 H 33 22 11 44 66 55 99 88 77 AA CC BB P A5",
     [](P& p) {
       const std::uint32_t instructions[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
       return p.DspicLoadCodeWords(instructions);
     },
     true},
    {"LoadCodeWordsNoAck", "H 35 P A5 H 33 22 11 44 66 55 99 88 77 AA CC BB",
     [](P& p) {
       const std::uint32_t instructions[4] = {0x112233, 0x445566, 0x778899, 0xAABBCC};
       return p.DspicLoadCodeWords(instructions);
     },
     false},
    {"LoadCodeWordsRefusedSendsNothing", "H 35 P 00",
     [](P& p) {
       const std::uint32_t instructions[4] = {};
       return p.DspicLoadCodeWords(instructions);
     },
     false},
    {"LoadConfigWord", "H 36 P A5 H 0F C3 P A5", [](P& p) { return p.DspicLoadConfigWord(0xC30F); }, true},
    {"LoadDataWords", "H 37 P A5 H 10 20 30 40 50 60 70 80 P A5",
     [](P& p) {
       const std::uint8_t bytes[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
       return p.DspicLoadDataWords(bytes);
     },
     true},
    {"LoadDataWordsWrongAck", "H 37 P A5 H 10 20 30 40 50 60 70 80 P 00",
     [](P& p) {
       const std::uint8_t bytes[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
       return p.DspicLoadDataWords(bytes);
     },
     false},
    // Upper byte first, then low and middle.
    {"SetCodeWriteAddress", "H 39 P A5 H 01 45 23 P A5", [](P& p) { return p.DspicSetCodeWriteAddress(0x012345); },
     true},
    {"SetDataWriteAddress", "H 3A P A5 H 7F 00 FC P A5", [](P& p) { return p.DspicSetDataWriteAddress(0x7FFC00); },
     true},
    {"SetDataWriteAddressNoAck", "H 3A P A5 H 7F 00 FC",
     [](P& p) { return p.DspicSetDataWriteAddress(0x7FFC00); }, false},
};

INSTANTIATE_TEST_SUITE_P(Dspic, CommandTable, testing::ValuesIn(kDspicCases), CaseName);

}  // namespace
}  // namespace vorel::test
