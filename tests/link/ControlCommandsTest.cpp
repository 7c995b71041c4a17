#include "CommandTable.h"

namespace vorel::test {
namespace {

using testing::ElementsAre;
using P = CProgrammerPort;

const CommandCase kControlCases[] = {
    {"WaitSendsUnitsAfterTheAck", "H 01 P A5 H 64 P A5", [](P& p) { return p.Wait(100); }, true},
    {"WaitRefusedSendsNoUnits", "H 01 P 00", [](P& p) { return p.Wait(100); }, false},
    {"WaitWithoutSecondAck", "H 01 P A5 H FF", [](P& p) { return p.Wait(255); }, false},
    {"WaitWithWrongSecondAck", "H 01 P A5 H 09 P 5A", [](P& p) { return p.Wait(9); }, false},
    {"FirmwareVersionReadsFourReplyBytes", "H 02 P A5 01 02 03 01",
     [](P& p) {
       std::uint8_t version[4] = {};
       const bool ok = p.GetFirmwareVersion(version);
       EXPECT_THAT(version, ElementsAre(0x01, 0x02, 0x03, 0x01));
       return ok;
     },
     true},
    // Reply bytes are data: zeros are fine and no acknowledge follows them.
    {"FirmwareVersionReplyIsNotAnAck", "H 02 P A5 00 00 00 00",
     [](P& p) {
       std::uint8_t version[4] = {9, 9, 9, 9};
       const bool ok = p.GetFirmwareVersion(version);
       EXPECT_THAT(version, ElementsAre(0, 0, 0, 0));
       return ok;
     },
     true},
    {"FirmwareVersionWithThreeReplyBytes", "H 02 P A5 01 02 03",
     [](P& p) {
       std::uint8_t version[4] = {};
       return p.GetFirmwareVersion(version);
     },
     false},
    {"FirmwareVersionRefused", "H 02 P 00",
     [](P& p) {
       std::uint8_t version[4] = {};
       return p.GetFirmwareVersion(version);
     },
     false},
    {"SetOption", "H 0A P A5 H 08 P A5", [](P& p) { return p.SetOption(0x08); }, true},
    {"SetOptionWrongSecondAckAfterTheOption", "H 0A P A5 H 0F P 00", [](P& p) { return p.SetOption(0x0F); },
     false},
    {"EnteringProgrammingMode", "H 06 P A5 H 0A P A5 H 08 P A5 H 03 P A5",
     [](P& p) { return p.PowerOffVddFirst() && p.SetOption(0x08) && p.PowerOnVddFirst(); }, true},
    // The first failed command ends the chain: no option, no power-on.
    {"EnteringStopsAtFailedPowerOff", "H 06 P 00",
     [](P& p) { return p.PowerOffVddFirst() && p.SetOption(0x08) && p.PowerOnVppFirst(); }, false},
};

INSTANTIATE_TEST_SUITE_P(Control, CommandTable, testing::ValuesIn(kControlCases), CaseName);

}  // namespace
}  // namespace vorel::test
