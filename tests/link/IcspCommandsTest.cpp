#include "CommandTable.h"

namespace vorel::test {
namespace {

using testing::ElementsAre;
using P = CProgrammerPort;

const CommandCase kIcspCases[] = {
    // SendIcspCommand: 0x10 once, 0x11 repeated, 0x15 with a wait (one exchange per repetition).
    {"IcspOnce", "H 10 P A5 H 06 P A5", [](P& p) { return p.SendIcspCommand(0x06, 1, 0); }, true},
    {"IcspRepeatZeroIsOnce", "H 10 P A5 H 06 P A5", [](P& p) { return p.SendIcspCommand(0x06, 0, 0); }, true},
    {"IcspRepeated", "H 11 P A5 H 06 C8 P A5", [](P& p) { return p.SendIcspCommand(0x06, 200, 0); }, true},
    {"IcspRepeatedTwice", "H 11 P A5 H 06 02 P A5", [](P& p) { return p.SendIcspCommand(0x06, 2, 0); }, true},
    {"IcspRepeated255", "H 11 P A5 H 06 FF P A5", [](P& p) { return p.SendIcspCommand(0x06, 255, 0); }, true},
    {"IcspWithWaitThreeExchanges", "H 15 P A5 H 08 64 P A5 H 15 P A5 H 08 64 P A5 H 15 P A5 H 08 64 P A5",
     [](P& p) { return p.SendIcspCommand(0x08, 3, 100); }, true},
    {"IcspWithWaitRepeatZero", "H 15 P A5 H 09 0A P A5", [](P& p) { return p.SendIcspCommand(0x09, 0, 10); },
     true},
    {"IcspWithWaitStopsAtSecondExchange", "H 15 P A5 H 08 64 P A5 H 15 P A5 H 08 64 P 00",
     [](P& p) { return p.SendIcspCommand(0x08, 3, 100); }, false},
    {"IcspRefusedSendsNoCode", "H 10 P 00", [](P& p) { return p.SendIcspCommand(0x06, 1, 0); }, false},
    {"IcspRepeatedWrongSecondAck", "H 11 P A5 H 06 C8 P 00", [](P& p) { return p.SendIcspCommand(0x06, 200, 0); },
     false},

    // The data word goes low byte first and unmasked.
    {"LoadDataWord", "H 12 P A5 H 02 FF 3F P A5", [](P& p) { return p.LoadDataWord(0x02, 0x3FFF); }, true},
    {"LoadDataWordUnmasked", "H 12 P A5 H 03 FF FF P A5", [](P& p) { return p.LoadDataWord(0x03, 0xFFFF); }, true},
    {"LoadDataWordRefused", "H 12 P 00", [](P& p) { return p.LoadDataWord(0x02, 0x1234); }, false},
    {"LoadDataWordNoSecondAck", "H 12 P A5 H 02 34 12", [](P& p) { return p.LoadDataWord(0x02, 0x1234); }, false},

    // Count 0 is the single-word 0x13 form: no count byte, no second acknowledge, word unmasked.
    {"ReadOneWordWith13", "H 13 P A5 H 04 P FF FF",
     [](P& p) {
       std::uint16_t word = 0;
       const bool ok = p.ReadDataWords(0x04, &word, 0);
       EXPECT_EQ(word, 0xFFFF);
       return ok;
     },
     true},
    {"ReadCountOneUses14", "H 14 P A5 H 04 01 P A5 P 34 12",
     [](P& p) {
       std::uint16_t word = 0;
       const bool ok = p.ReadDataWords(0x04, &word, 1);
       EXPECT_EQ(word, 0x1234);
       return ok;
     },
     true},
    {"ReadThreeWordsLowByteFirst", "H 14 P A5 H 04 03 P A5 P 34 12 78 56 FF 3F",
     [](P& p) {
       std::uint16_t words[3] = {};
       const bool ok = p.ReadDataWords(0x04, words, 3);
       EXPECT_THAT(words, ElementsAre(0x1234, 0x5678, 0x3FFF));
       return ok;
     },
     true},
    // Words before the missing byte are stored, the rest untouched.
    {"ReadWordsMissingByte", "H 14 P A5 H 04 03 P A5 P 34 12 78 56 BC",
     [](P& p) {
       std::uint16_t words[3] = {0xEEEE, 0xEEEE, 0xEEEE};
       const bool ok = p.ReadDataWords(0x04, words, 3);
       EXPECT_THAT(words, ElementsAre(0x1234, 0x5678, 0xEEEE));
       return ok;
     },
     false},
    {"ReadWordsWrongSecondAck", "H 14 P A5 H 04 02 P 00",
     [](P& p) {
       std::uint16_t words[2] = {};
       return p.ReadDataWords(0x04, words, 2);
     },
     false},
    {"ReadWordsSingleRefused", "H 13 P 00",
     [](P& p) {
       std::uint16_t word = 0;
       return p.ReadDataWords(0x04, &word, 0);
     },
     false},
    {"ReadBytesCountZeroStoresTheLowByte", "H 13 P A5 H 05 P 7E 3F",
     [](P& p) {
       std::uint8_t bytes[2] = {0xEE, 0xEE};
       const bool ok = p.ReadDataBytes(0x05, bytes, 0);
       EXPECT_THAT(bytes, ElementsAre(0x7E, 0xEE));
       return ok;
     },
     true},
    {"ReadBytesOneBytePerWord", "H 14 P A5 H 05 02 P A5 P 11 FF 22 00",
     [](P& p) {
       std::uint8_t bytes[3] = {0xEE, 0xEE, 0xEE};
       const bool ok = p.ReadDataBytes(0x05, bytes, 2);
       EXPECT_THAT(bytes, ElementsAre(0x11, 0x22, 0xEE));
       return ok;
     },
     true},
    {"ReadBytesMissingHighByte", "H 14 P A5 H 05 02 P A5 P 11 FF 22",
     [](P& p) {
       std::uint8_t bytes[2] = {0xEE, 0xEE};
       const bool ok = p.ReadDataBytes(0x05, bytes, 2);
       EXPECT_THAT(bytes, ElementsAre(0x11, 0xEE));
       return ok;
     },
     false},

    {"SendTimedCommands", "H 16 P A5 H 18 17 0A P A5", [](P& p) { return p.SendTimedCommands(0x18, 0x17, 10); },
     true},
    {"SendTimedCommandsNoSecondAck", "H 16 P A5 H 18 17 0A", [](P& p) { return p.SendTimedCommands(0x18, 0x17, 10); },
     false},

    // Wire order: load, begin, wait, end, read, retries, memory kind.
    {"BlockParamsProgramMemory", "H 17 P A5 H 02 08 64 FF 04 01 01 P A5",
     [](P& p) { return p.SetBlockProgramParams(0x02, 0x08, 0xFF, 0x04, 1, 100, true); }, true},
    {"BlockParamsDataMemory", "H 17 P A5 H 03 18 32 17 05 03 00 P A5",
     [](P& p) { return p.SetBlockProgramParams(0x03, 0x18, 0x17, 0x05, 3, 50, false); }, true},
    {"BlockParamsRefused", "H 17 P 00", [](P& p) { return p.SetBlockProgramParams(2, 8, 0xFF, 4, 1, 100, true); },
     false},

    {"ProgramWordsNone", "H 18 P A5 H 00 P A5", [](P& p) { return p.ProgramWords(nullptr, 0); }, true},
    {"ProgramWordsTwo", "H 18 P A5 H 02 P A5 H FF 3F P A5 H 34 12 P A5",
     [](P& p) {
       const std::uint16_t words[] = {0x3FFF, 0x1234};
       return p.ProgramWords(words, 2);
     },
     true},
    // Items before the failure were acknowledged; the fourth is never sent.
    {"ProgramWordsFailsAtThirdItem", "H 18 P A5 H 04 P A5 H 01 00 P A5 H 02 00 P A5 H 03 00",
     [](P& p) {
       const std::uint16_t words[] = {1, 2, 3, 4};
       return p.ProgramWords(words, 4);
     },
     false},
    {"ProgramWordsCountRefused", "H 18 P A5 H 01 P 00",
     [](P& p) {
       const std::uint16_t words[] = {1};
       return p.ProgramWords(words, 1);
     },
     false},
    {"ProgramBytesAsWords", "H 18 P A5 H 02 P A5 H 12 00 P A5 H 34 00 P A5",
     [](P& p) {
       const std::uint8_t bytes[] = {0x12, 0x34};
       return p.ProgramBytes(bytes, 2);
     },
     true},
    {"ProgramBytesFailsAtFirstItem", "H 18 P A5 H 02 P A5 H 12 00 P 00",
     [](P& p) {
       const std::uint8_t bytes[] = {0x12, 0x34};
       return p.ProgramBytes(bytes, 2);
     },
     false},
    {"LoadWordBlock", "H 19 P A5 H 02 P A5 H 00 30 P A5 H FF 00 P A5",
     [](P& p) {
       const std::uint16_t words[] = {0x3000, 0x00FF};
       return p.LoadWordBlock(words, 2);
     },
     true},
    {"LoadWordBlockFailsAtSecondItem", "H 19 P A5 H 03 P A5 H 00 30 P A5 H FF 00 P 5A",
     [](P& p) {
       const std::uint16_t words[] = {0x3000, 0x00FF, 0x1111};
       return p.LoadWordBlock(words, 3);
     },
     false},
};

INSTANTIATE_TEST_SUITE_P(Icsp, CommandTable, testing::ValuesIn(kIcspCases), CaseName);

}  // namespace
}  // namespace vorel::test
