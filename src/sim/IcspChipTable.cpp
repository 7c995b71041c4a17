#include "sim/IcspChipTable.h"

#include <algorithm>

namespace zentrix {
namespace {

using enum IcspOp;

// PIC16F84A, PIC16F87x: 0x08 erases the word before programming it, 0x18 only
// programs; bulk erases wait for the next begin command; 0x01, 0x07 around a
// begin at 0x2007 clear code protection by erasing everything.
constexpr OpcodeMap kF84aCommands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginEraseProgram}, {0x18, BeginProgram},
    {0x09, BulkEraseProgram}, {0x0B, BulkEraseData}, {0x01, ProtectSetup1}, {0x07, ProtectSetup2}});

// PIC16F84 (EEPROM cells): as the PIC16F84A, but its data memory has no working
// bulk erase; bytes are erased by writing them with the erase/program cycle.
constexpr OpcodeMap kF84Commands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginEraseProgram}, {0x18, BeginProgram},
    {0x09, BulkEraseProgram}, {0x01, ProtectSetup1}, {0x07, ProtectSetup2}});

// PIC16F87xA: 8 write latches; 0x18 is externally timed and ended by 0x17; chip erase 0x1F.
constexpr OpcodeMap kF87xaCommands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginEraseProgram}, {0x18, BeginProgramExternal},
    {0x17, EndProgram}, {0x09, BulkEraseProgram}, {0x0B, BulkEraseData}, {0x1F, ChipErase}});

// PIC16F627A/628A/648A: one internally timed program cycle 0x08, no erase in it.
constexpr OpcodeMap kF62xaCommands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginProgram}, {0x09, BulkEraseProgram},
    {0x0B, BulkEraseData}});

// PIC16F716: externally timed 0x18 ended by 0x0E; no data EEPROM, no 0x08.
constexpr OpcodeMap kF716Commands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x04, ReadProgram}, {0x06, Increment},
    {0x18, BeginProgramExternal}, {0x0E, EndProgram}, {0x09, BulkEraseProgram}});

// PIC16F7x: two latches, externally timed 0x08 ended by 0x0E; no data EEPROM.
constexpr OpcodeMap kF7xCommands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x04, ReadProgram}, {0x06, Increment},
    {0x08, BeginProgramExternal}, {0x0E, EndProgram}, {0x09, BulkEraseProgram}});

// PIC12F629/675, PIC16F630/676: 0x08 internally timed, 0x18 externally timed
// ended by 0x0A; neither erases.
constexpr OpcodeMap kF629Commands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginProgram}, {0x18, BeginProgramExternal},
    {0x0A, EndProgram}, {0x09, BulkEraseProgram}, {0x0B, BulkEraseData}});

// PIC12F6xx/16F6xx and PIC16F91x: as the PIC12F629 group, plus row erase 0x11.
constexpr OpcodeMap kF6xxCommands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginProgram}, {0x18, BeginProgramExternal},
    {0x0A, EndProgram}, {0x09, BulkEraseProgram}, {0x0B, BulkEraseData}, {0x11, RowErase}});

// PIC16F818/819: 0x08 begins an externally timed row erase, 0x18 an externally
// timed program cycle, both ended by 0x17; chip erase 0x1F. A bulk erase command
// arms the erase, which the next begin command runs (TPROG3).
constexpr OpcodeMap kF818Commands = MakeCommandTable({
    {0x00, LoadConfig}, {0x02, LoadProgram}, {0x03, LoadData}, {0x04, ReadProgram},
    {0x05, ReadData}, {0x06, Increment}, {0x08, BeginRowErase}, {0x18, BeginProgramExternal},
    {0x17, EndProgram}, {0x09, BulkEraseProgram}, {0x0B, BulkEraseData}, {0x1F, ChipErase}});

// PIC12F508/509, PIC16F54: no load configuration, no data memory.
constexpr OpcodeMap kBaselineCommands = MakeCommandTable({
    {0x02, LoadProgram}, {0x04, ReadProgram}, {0x06, Increment}, {0x08, BeginProgramExternal},
    {0x0E, EndProgram}, {0x09, BulkEraseProgram}});

// Cycle times by programming document, in microseconds.
// PIC16F84A (DS30262): TERA + TPROG 8 ms, TPROG 8 ms; its erases 10 ms in open tools' tables.
constexpr IcspCycleTimes kF84aTimes{.eraseProgram = 8000, .program = 8000, .data = 8000, .bulkErase = 10000};
// PIC16F84: EEPROM cells, 20 ms for every cycle.
constexpr IcspCycleTimes kF84Times{.eraseProgram = 20000, .program = 20000, .data = 20000, .bulkErase = 20000};
// PIC16F87x (DS39025): TPROG 4 ms programming only, TERA + TPROG 8 ms.
constexpr IcspCycleTimes kF87xTimes{.eraseProgram = 8000, .program = 4000, .data = 4000, .bulkErase = 8000};
// PIC16F87xA (DS39589): TPROG1 1 ms externally timed, TPROG2 10 ms, erases 10 ms.
constexpr IcspCycleTimes kF87xaTimes{
    .eraseProgram = 10000, .programExternal = 1000, .data = 10000, .bulkErase = 10000, .chipErase = 10000};
// PIC16F62xA (DS41196): TPROG 4 ms, TDPROG 6 ms, TERA 6 ms.
constexpr IcspCycleTimes kF62xaTimes{.program = 4000, .data = 6000, .bulkErase = 6000};
// PIC16F716 (DS40245): TPROG 2 ms, TERA 6 ms.
constexpr IcspCycleTimes kF716Times{.programExternal = 2000, .bulkErase = 6000};
// PIC16F7x (DS30324): TPROG 1 ms, TERA 30 ms.
constexpr IcspCycleTimes kF7xTimes{.programExternal = 1000, .bulkErase = 30000};
// PIC12F629 group (DS41191): TPROG1 3 ms internally timed (6 ms for data), TPROG2 2 ms, TERA 6 ms.
constexpr IcspCycleTimes kF629Times{.program = 3000, .programExternal = 2000, .data = 6000, .bulkErase = 6000};
// PIC12F6xx/16F6xx (DS41204) and PIC16F91x (DS41244): TPROG1 3 ms (6 ms for data), TPROG2 3 ms, TERA 6 ms.
constexpr IcspCycleTimes kF6xxTimes{
    .program = 3000, .programExternal = 3000, .data = 6000, .bulkErase = 6000, .rowErase = 6000};
// PIC16F818/819 (DS39603): TPROG1 1 ms, TPROG2 1 ms row erase, TPROG3 2 ms bulk, TPROG4 8 ms chip erase.
constexpr IcspCycleTimes kF818Times{
    .programExternal = 1000, .data = 1000, .bulkErase = 2000, .chipErase = 8000, .rowErase = 1000};
// PIC16F87/88 (DS39607): as the PIC16F818/819, with TPROG3 and TPROG4 10 ms.
constexpr IcspCycleTimes kF87Times{
    .programExternal = 1000, .data = 1000, .bulkErase = 10000, .chipErase = 10000, .rowErase = 1000};
// PIC16F88x (DS41287): TPROG1 3 ms internally timed (6 ms for data), TPROG2 2.5 ms, TERA 6 ms.
constexpr IcspCycleTimes kF88xTimes{
    .program = 3000, .programExternal = 2500, .data = 6000, .bulkErase = 6000, .rowErase = 6000};
// PIC12F508/509 (DS41227), PIC16F54 (DS41207): TPROG 2 ms, TERA 10 ms.
constexpr IcspCycleTimes kBaselineTimes{.programExternal = 2000, .bulkErase = 10000};

using enum CodeProtectScheme;

// held, read as one, CP, CPD, CP scheme, CPD blocks program writes, protected erase takes data,
// MCLRE, oscillator mask, internal oscillator. The held bits are those gputils' headers define.
// The 12-bit chips are entered Vdd first: their device reset timer holds their code back
// until Vpp is up, MCLR off or not.
constexpr ConfigWordRules kF508Word{0x001F, 0x0FE0, 0x0008, 0, Whole, false, false, 0, 0, 0};
constexpr ConfigWordRules kF54Word{0x000F, 0x0FF0, 0x0008, 0, Whole, false, false, 0, 0, 0};
// Bits 11-9 read 0; bits 13-12 are the band-gap calibration.
constexpr ConfigWordRules kF629Word{0x31FF, 0x0000, 0x0080, 0x0100, Whole, false, true, 0x0020, 0x0006, 0x0004};
// PIC12F683, PIC16F631/677/684-690: bits 13-12 read 1.
constexpr ConfigWordRules kF6xxWord{0x0FFF, 0x3000, 0x0040, 0x0080, Whole, false, true, 0x0020, 0x0006, 0x0004};
// PIC12F635, PIC16F636/639, PIC16F91x: bit 12 is WURE or DEBUG, bit 13 reads 1.
constexpr ConfigWordRules kF91xWord{0x1FFF, 0x2000, 0x0040, 0x0080, Whole, false, true, 0x0020, 0x0006, 0x0004};
// FOSC2 is bit 4: the internal oscillator is FOSC 10x.
constexpr ConfigWordRules kF62xaWord{0x21FF, 0x1E00, 0x2000, 0x0100, Whole, false, true, 0x0020, 0x0012, 0x0010};
constexpr ConfigWordRules kF818Word{0x3FFF, 0x0000, 0x2000, 0x0100, Whole, false, false, 0x0020, 0x0012, 0x0010};
// PIC16F88x CONFIG1: every bit held, bit 13 DEBUG.
constexpr ConfigWordRules kF88xWord{0x3FFF, 0x0000, 0x0040, 0x0080, Whole, false, true, 0x0020, 0x0006, 0x0004};
// CONFIG2: IESO and FCMEN on the PIC16F87/88; WRT1:0 and BOR4V on the PIC16F88x; the rest reads 1.
constexpr SecondConfigWord kF87Config2{0x0003, 0x3FFC};
constexpr SecondConfigWord kF88xConfig2{0x0700, 0x38FF};
constexpr ConfigWordRules kF7xWord{0x005F, 0x3FA0, 0x0010, 0, Whole, false, false, 0, 0, 0};
constexpr ConfigWordRules kF716Word{0x20CF, 0x1F30, 0x2000, 0, Whole, false, false, 0, 0, 0};
constexpr ConfigWordRules kF84Word{0x3FFF, 0x0000, 0x3FF0, 0, Whole, false, false, 0, 0, 0};
// Bit 10 reads 1.
constexpr ConfigWordRules kF87xWord{0x3BFF, 0x0400, 0x3030, 0x0100, Pic16F87xTop, false, false, 0, 0, 0};
// Bits 12 and 5-4 read 1.
constexpr ConfigWordRules kF87xaWord{0x2FCF, 0x1030, 0x2000, 0x0100, Whole, true, false, 0, 0, 0};

constexpr auto M = IcspCore::Midrange;
constexpr auto B = IcspCore::Baseline;

constexpr FactoryCalibration kNoCalibration{};
constexpr FactoryCalibration Osc12(std::uint16_t address, std::uint16_t word, std::uint16_t backup) {
  return {address, word, backup, 0, 0, {}};
}
constexpr FactoryCalibration Osc14(std::uint16_t word, std::uint16_t bandgap) {
  return {0x3FF, word, 0, 0x3000, bandgap, {}};
}
constexpr FactoryCalibration Words(std::uint16_t first, std::uint16_t second = 0) {
  return {0, 0, 0, 0, 0, {first, second}};
}

// name, pins, program words, config words, data size, device ID, core, commands, cycle times,
// latch words, config latch words, erase-row words, erases at begin, configuration
// word rules, factory calibration, revision bits (5 unless given: bits 4:0 of the
// ID word; bits 3:0 on the PIC16F87xA and PIC16F91x), second configuration word.
// User IDs and the configuration word are programmed one word at a time, from
// the last word loaded, on every chip but the PIC16F7x, whose word pairs reach
// into configuration space.
constexpr IcspChipRow kRows[] = {
    {"PIC12F508", 8, 512, 1, 0, 0x0000, B, &kBaselineCommands, &kBaselineTimes,
     1, 1, 0, false, &kF508Word, Osc12(0x1FF, 0x0C24, 0x204)},
    {"PIC12F509", 8, 1024, 1, 0, 0x0000, B, &kBaselineCommands, &kBaselineTimes,
     1, 1, 0, false, &kF508Word, Osc12(0x3FF, 0x0C1A, 0x404)},
    {"PIC12F629", 8, 1024, 8, 128, 0x0F80, M, &kF629Commands, &kF629Times,
     1, 1, 0, false, &kF629Word, Osc14(0x3474, 0x2000)},
    {"PIC12F635", 8, 1024, 10, 128, 0x0FA0, M, &kF6xxCommands, &kF6xxTimes,
     4, 1, 16, false, &kF91xWord, Words(0x23C8, 0x2A55)},
    {"PIC12F675", 8, 1024, 8, 128, 0x0FC0, M, &kF629Commands, &kF629Times,
     1, 1, 0, false, &kF629Word, Osc14(0x3468, 0x1000)},
    {"PIC12F683", 8, 2048, 9, 256, 0x0460, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2E5A)},
    {"PIC16F54", 18, 512, 1, 0, 0x0000, B, &kBaselineCommands, &kBaselineTimes,
     1, 1, 0, false, &kF54Word, kNoCalibration},
    {"PIC16F73", 28, 4096, 8, 0, 0x0600, M, &kF7xCommands, &kF7xTimes, 2, 2, 0, false, &kF7xWord, kNoCalibration},
    {"PIC16F74", 40, 4096, 8, 0, 0x0620, M, &kF7xCommands, &kF7xTimes, 2, 2, 0, false, &kF7xWord, kNoCalibration},
    {"PIC16F76", 28, 8192, 8, 0, 0x0640, M, &kF7xCommands, &kF7xTimes, 2, 2, 0, false, &kF7xWord, kNoCalibration},
    {"PIC16F77", 40, 8192, 8, 0, 0x0660, M, &kF7xCommands, &kF7xTimes, 2, 2, 0, false, &kF7xWord, kNoCalibration},
    {"PIC16F84", 18, 1024, 8, 64, 0x0000, M, &kF84Commands, &kF84Times, 1, 1, 0, true, &kF84Word, kNoCalibration},
    {"PIC16F84A", 18, 1024, 8, 64, 0x0560, M, &kF84aCommands, &kF84aTimes, 1, 1, 0, true, &kF84Word, kNoCalibration},
    {"PIC16F87", 18, 4096, 9, 256, 0x0720, M, &kF818Commands, &kF87Times,
     4, 1, 32, true, &kF818Word, kNoCalibration, 5, &kF87Config2},
    {"PIC16F88", 18, 4096, 9, 256, 0x0760, M, &kF818Commands, &kF87Times,
     4, 1, 32, true, &kF818Word, kNoCalibration, 5, &kF87Config2},
    {"PIC16F627A", 18, 1024, 8, 128, 0x1040, M, &kF62xaCommands, &kF62xaTimes,
     1, 1, 0, false, &kF62xaWord, kNoCalibration},
    {"PIC16F628A", 18, 2048, 8, 128, 0x1060, M, &kF62xaCommands, &kF62xaTimes,
     1, 1, 0, false, &kF62xaWord, kNoCalibration},
    {"PIC16F630", 14, 1024, 8, 128, 0x10C0, M, &kF629Commands, &kF629Times,
     1, 1, 0, false, &kF629Word, Osc14(0x347C, 0x1000)},
    {"PIC16F631", 20, 1024, 9, 128, 0x1420, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2C4F)},
    {"PIC16F636", 14, 2048, 10, 256, 0x10A0, M, &kF6xxCommands, &kF6xxTimes,
     4, 1, 16, false, &kF91xWord, Words(0x23D1, 0x2A61)},
    {"PIC16F639", 20, 2048, 10, 256, 0x10A0, M, &kF6xxCommands, &kF6xxTimes,
     4, 1, 16, false, &kF91xWord, Words(0x23C3, 0x2A5D)},
    {"PIC16F648A", 18, 4096, 8, 256, 0x1100, M, &kF62xaCommands, &kF62xaTimes,
     1, 1, 0, false, &kF62xaWord, kNoCalibration},
    {"PIC16F676", 14, 1024, 8, 128, 0x10E0, M, &kF629Commands, &kF629Times,
     1, 1, 0, false, &kF629Word, Osc14(0x3460, 0x2000)},
    {"PIC16F677", 20, 2048, 9, 256, 0x1440, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2C51)},
    {"PIC16F684", 14, 2048, 9, 256, 0x1080, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2E48)},
    {"PIC16F685", 20, 4096, 9, 256, 0x04A0, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2C46)},
    {"PIC16F687", 20, 2048, 9, 256, 0x1320, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2C58)},
    {"PIC16F688", 14, 4096, 9, 256, 0x1180, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2E53)},
    {"PIC16F689", 20, 4096, 9, 256, 0x1340, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2C4A)},
    {"PIC16F690", 20, 4096, 9, 256, 0x1400, M, &kF6xxCommands, &kF6xxTimes, 4, 1, 16, false, &kF6xxWord, Words(0x2C5D)},
    {"PIC16F716", 18, 2048, 8, 0, 0x1140, M, &kF716Commands, &kF716Times, 4, 1, 0, false, &kF716Word, kNoCalibration},
    {"PIC16F818", 18, 1024, 8, 128, 0x04C0, M, &kF818Commands, &kF818Times,
     4, 1, 32, true, &kF818Word, kNoCalibration},
    {"PIC16F819", 18, 2048, 8, 256, 0x04E0, M, &kF818Commands, &kF818Times,
     4, 1, 32, true, &kF818Word, kNoCalibration},
    {"PIC16F873", 28, 4096, 8, 128, 0x0960, M, &kF84aCommands, &kF87xTimes, 1, 1, 0, true, &kF87xWord, kNoCalibration},
    {"PIC16F873A", 28, 4096, 8, 128, 0x0E40, M, &kF87xaCommands, &kF87xaTimes,
     8, 1, 0, true, &kF87xaWord, kNoCalibration, 4},
    {"PIC16F874", 40, 4096, 8, 128, 0x0920, M, &kF84aCommands, &kF87xTimes, 1, 1, 0, true, &kF87xWord, kNoCalibration},
    {"PIC16F874A", 40, 4096, 8, 128, 0x0E60, M, &kF87xaCommands, &kF87xaTimes,
     8, 1, 0, true, &kF87xaWord, kNoCalibration, 4},
    {"PIC16F876", 28, 8192, 8, 256, 0x09E0, M, &kF84aCommands, &kF87xTimes, 1, 1, 0, true, &kF87xWord, kNoCalibration},
    {"PIC16F876A", 28, 8192, 8, 256, 0x0E00, M, &kF87xaCommands, &kF87xaTimes,
     8, 1, 0, true, &kF87xaWord, kNoCalibration, 4},
    {"PIC16F877", 40, 8192, 8, 256, 0x09A0, M, &kF84aCommands, &kF87xTimes, 1, 1, 0, true, &kF87xWord, kNoCalibration},
    {"PIC16F877A", 40, 8192, 8, 256, 0x0E20, M, &kF87xaCommands, &kF87xaTimes,
     8, 1, 0, true, &kF87xaWord, kNoCalibration, 4},
    {"PIC16F882", 28, 2048, 10, 128, 0x2000, M, &kF6xxCommands, &kF88xTimes,
     8, 1, 16, false, &kF88xWord, Words(0x2B4D), 5, &kF88xConfig2},
    {"PIC16F883", 28, 4096, 10, 256, 0x2020, M, &kF6xxCommands, &kF88xTimes,
     8, 1, 16, false, &kF88xWord, Words(0x2B52), 5, &kF88xConfig2},
    {"PIC16F884", 40, 4096, 10, 256, 0x2040, M, &kF6xxCommands, &kF88xTimes,
     8, 1, 16, false, &kF88xWord, Words(0x2B47), 5, &kF88xConfig2},
    {"PIC16F886", 28, 8192, 10, 256, 0x2060, M, &kF6xxCommands, &kF88xTimes,
     8, 1, 16, false, &kF88xWord, Words(0x2B58), 5, &kF88xConfig2},
    {"PIC16F887", 40, 8192, 10, 256, 0x2080, M, &kF6xxCommands, &kF88xTimes,
     8, 1, 16, false, &kF88xWord, Words(0x2B4A), 5, &kF88xConfig2},
    {"PIC16F913", 28, 4096, 10, 256, 0x13E0, M, &kF6xxCommands, &kF6xxTimes,
     4, 1, 16, false, &kF91xWord, Words(0x1E7C, 0x2A70), 4},
    {"PIC16F914", 40, 4096, 10, 256, 0x13C0, M, &kF6xxCommands, &kF6xxTimes,
     4, 1, 16, false, &kF91xWord, Words(0x1E80, 0x2A6C), 4},
    {"PIC16F916", 28, 8192, 10, 256, 0x13A0, M, &kF6xxCommands, &kF6xxTimes,
     8, 1, 16, false, &kF91xWord, Words(0x1E76, 0x2A73), 4},
    {"PIC16F917", 40, 8192, 10, 256, 0x1380, M, &kF6xxCommands, &kF6xxTimes,
     8, 1, 16, false, &kF91xWord, Words(0x1E79, 0x2A69), 4},
    {"PIC16F946", 64, 8192, 10, 256, 0x1460, M, &kF6xxCommands, &kF6xxTimes,
     8, 1, 16, false, &kF91xWord, Words(0x1E83, 0x2A6E), 4},
};

}  // namespace

std::span<const IcspChipRow> IcspChipRows() { return kRows; }

const IcspChipRow* FindIcspChipRow(std::string_view name) {
  const auto* row = std::find_if(std::begin(kRows), std::end(kRows),
                                 [&](const IcspChipRow& r) { return r.name == name; });
  return row == std::end(kRows) ? nullptr : row;
}

}  // namespace zentrix
