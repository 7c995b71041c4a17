#include "device/DeviceCatalogue.h"

#include "messages/Messages.h"

#include <gputils/ConfigDefaults.h>

namespace vorel {

namespace {

using C = DeviceClass;
using F = Family;

// The cycle times of each class: the wait the host gives a cycle (programmer units of 100 µs),
// the documented minimum, and the documents (Microchip's programming specifications; where open
// tools' device tables give a longer time, that one).
constexpr CycleTime Cycle(std::uint16_t wait, std::uint16_t minimum, std::string_view source) {
  return {.wait = wait, .minimum = minimum, .source = source};
}

constexpr CycleTime k16F84AProgram = Cycle(100, 80, ChipText("DS30262: TPROG 8 ms (programming only, 0x18)"));
constexpr CycleTimes k16F84ATimes{
    .program = k16F84AProgram, .config = k16F84AProgram, .data = k16F84AProgram,
    .erase = Cycle(100, 100, ChipText("DS30262: erase 8 ms; open tools' tables 10 ms"))};
constexpr CycleTime k16F87xProgram = Cycle(40, 40, ChipText("DS39025 Table 6-1: TPROG 4 ms (programming only, 0x18)"));
constexpr CycleTimes k16F87xTimes{
    .program = k16F87xProgram, .config = k16F87xProgram, .data = k16F87xProgram,
    .erase = Cycle(100, 80, ChipText("DS39025: TERA + TPROG 8 ms (erase/programming, 0x08)"))};
// EEPROM cells: every cycle takes 20 ms.
constexpr CycleTime k16F84Cycle =
    Cycle(200, 200, ChipText("PIC16F84 programming document (EEPROM cells): 20 ms, as two open tools' tables give it"));
constexpr CycleTimes k16F84Times{
    .program = k16F84Cycle, .config = k16F84Cycle, .data = k16F84Cycle, .erase = k16F84Cycle};
constexpr CycleTime k16F716Program = Cycle(20, 20, ChipText("DS40245: TPROG 2 ms (externally timed 0x18)"));
constexpr CycleTimes k16F716Times{
    .program = k16F716Program, .config = k16F716Program, .erase = Cycle(60, 60, ChipText("DS40245: TERA 6 ms"))};
constexpr CycleTime k16F7xProgram = Cycle(10, 10, ChipText("DS30324: TPROG 1 ms (externally timed 0x08)"));
constexpr CycleTimes k16F7xTimes{
    .program = k16F7xProgram, .config = k16F7xProgram,
    .erase = Cycle(300, 300, ChipText("DS30324: TERA 30 ms (chip erase)"))};
constexpr CycleTime k16F62xAProgram = Cycle(40, 40, ChipText("DS41196: TPROG 4 ms (0x08)"));
constexpr CycleTimes k16F62xATimes{
    .program = k16F62xAProgram, .config = k16F62xAProgram, .data = Cycle(60, 60, ChipText("DS41196: TDPROG 6 ms")),
    .erase = Cycle(60, 60, ChipText("DS41196: TERA 6 ms"))};
constexpr CycleTime k16F87xAProgram = Cycle(100, 100, ChipText("DS39589: TPROG2 10 ms (erase/programming, 0x08)"));
constexpr CycleTimes k16F87xATimes{
    .program = k16F87xAProgram, .config = k16F87xAProgram, .data = k16F87xAProgram,
    .erase = Cycle(100, 100, ChipText("DS39589: TPROG3 10 ms (chip erase)"))};
constexpr CycleTime k16F6xxProgram = Cycle(30, 30, ChipText("DS41204, DS41244: TPROG2 3 ms (externally timed 0x18)"));
constexpr CycleTimes k16F6xxTimes{
    .program = k16F6xxProgram, .config = k16F6xxProgram,
    .data = Cycle(60, 60, ChipText("DS41204, DS41244: TPROG1 6 ms (data EEPROM)")),
    .erase = Cycle(60, 60, ChipText("DS41204, DS41244: TERA 6 ms"))};
constexpr CycleTime k16F818Program = Cycle(10, 10, ChipText("DS39603: TPROG1 1 ms (externally timed 0x18)"));
constexpr CycleTimes k16F818Times{
    .program = k16F818Program, .config = k16F818Program, .data = k16F818Program,
    .erase = Cycle(80, 80, ChipText("DS39603: TPROG4 8 ms (chip erase)")),
    .rowErase = Cycle(10, 10, ChipText("DS39603: TPROG2 1 ms (row erase, 0x08)"))};
// PIC16F87/88: the DS39603 algorithm; their document (DS39607) gives both erases 10 ms.
constexpr CycleTime k16F87Program = Cycle(10, 10, ChipText("DS39607: TPROG1 1 ms (externally timed 0x18)"));
constexpr CycleTimes k16F87Times{
    .program = k16F87Program, .config = k16F87Program, .data = k16F87Program,
    .erase = Cycle(100, 100, ChipText("DS39607: TPROG3 bulk erase, TPROG4 chip erase 10 ms")),
    .rowErase = Cycle(10, 10, ChipText("DS39607: TPROG2 1 ms (row erase, 0x08)"))};
// PIC16F882-887: the DS41244 algorithm (PIC16F91x) with a shorter externally timed cycle.
constexpr CycleTime k16F88xProgram = Cycle(30, 25, ChipText("DS41287: TPROG2 2.5 ms (externally timed 0x18)"));
constexpr CycleTimes k16F88xTimes{
    .program = k16F88xProgram, .config = k16F88xProgram,
    .data = Cycle(60, 60, ChipText("DS41287: TPROG1 6 ms (data EEPROM)")),
    .erase = Cycle(60, 60, ChipText("DS41287: TERA 6 ms"))};
constexpr CycleTime k12F629Program = Cycle(20, 20, ChipText("DS41191: TPROG2 2 ms (externally timed 0x18)"));
constexpr CycleTimes k12F629Times{
    .program = k12F629Program, .config = k12F629Program,
    .data = Cycle(60, 60, ChipText("DS41191: TPROG1 6 ms (data EEPROM)")),
    .erase = Cycle(80, 60, ChipText("DS41191: TERA 6 ms"))};
constexpr CycleTime k16F54Program = Cycle(20, 20, ChipText("DS41207: TPROG 2 ms"));
constexpr CycleTimes k16F54Times{
    .program = k16F54Program, .config = k16F54Program, .erase = Cycle(100, 100, ChipText("DS41207: TERA 10 ms"))};
constexpr CycleTime k12F508Program = Cycle(20, 20, ChipText("DS41227: TPROG 2 ms"));
constexpr CycleTimes k12F508Times{
    .program = k12F508Program, .config = k12F508Program, .erase = Cycle(100, 100, ChipText("DS41227: TERA 10 ms"))};

// PIC18F: the hold of the start-programming command (program and configuration) and the wait
// after the bulk erase. The data EEPROM writes poll the chip's write bit, except the PIC18F1220
// group's, which the programmer times.
constexpr CycleTime kPic18ConfigCycle =
    Cycle(50, 50, ChipText("P9 1 ms in the programming documents; open tools' tables 5 ms"));
constexpr Pic18Parameters kPic18FXX2{.times = {
    .program = Cycle(10, 10, ChipText("DS39576: P9 1 ms")), .config = kPic18ConfigCycle,
    .erase = Cycle(150, 150, ChipText("DS39576: P11 10 ms; open tools' tables 15 ms"))}};
constexpr Pic18Parameters kPic18F2431{.times = {
    .program = Cycle(10, 10, ChipText("DS30500: P9 1 ms")), .config = kPic18ConfigCycle,
    .erase = Cycle(150, 150, ChipText("DS30500: P11 5 ms; open tools' tables 15 ms"))}};
constexpr Pic18Parameters kPic18F1220{.times = {
    .program = Cycle(10, 10, ChipText("DS39592: P9 1 ms")), .config = kPic18ConfigCycle,
    .data = Cycle(50, 50, ChipText("open tools' tables: 5 ms (data EEPROM write)")),
    .erase = Cycle(150, 150, ChipText("DS39592: P11 10 ms; open tools' tables 15 ms"))}};
// DS39622 chips: one row buffer of 32 or 64 bytes (the document's write buffer sizes).
constexpr CycleTimes kDs39622Times{
    .program = Cycle(10, 10, ChipText("DS39622: P9 1 ms")), .config = kPic18ConfigCycle,
    .erase = Cycle(150, 150, ChipText("DS39622: P11 5 ms; open tools' tables 15 ms"))};
constexpr Pic18Parameters kPic18F2550{.times = kDs39622Times, .rowBytes = 32};
constexpr Pic18Parameters kPic18F2620{.times = kDs39622Times, .rowBytes = 64};

// Programming parameters by class: command table, cycle times, rowWords, OSCCAL addresses, and
// the configuration word's held bits and the unimplemented bits that read 1 (each group's
// datasheet configuration word register; gputils' headers name the same bits).
constexpr MidRangeParameters kPic16F84A{
    .commands = &kMidRangeCommands, .times = k16F84ATimes, .configWord = {.held = 0x3FFF, .readAsOne = 0}};
constexpr MidRangeParameters kPic16F87x{
    .commands = &kMidRangeCommands, .times = k16F87xTimes, .configWord = {.held = 0x3BFF, .readAsOne = 0x0400}};
constexpr MidRangeParameters kPic16F84{
    .commands = &kMidRangeCommands, .times = k16F84Times, .configWord = {.held = 0x3FFF, .readAsOne = 0}};
constexpr MidRangeParameters kPic16F716{
    .commands = &kEnd0EChipErase09Commands, .times = k16F716Times,
    .configWord = {.held = 0x20CF, .readAsOne = 0x1F30}};
constexpr MidRangeParameters kPic16F7x{
    .commands = &kEnd0EChipErase09Commands, .times = k16F7xTimes,
    .configWord = {.held = 0x005F, .readAsOne = 0x3FA0}};
constexpr MidRangeParameters kPic16F62xA{
    .commands = &kBegin08Commands, .times = k16F62xATimes, .configWord = {.held = 0x21FF, .readAsOne = 0x1E00}};
constexpr MidRangeParameters kPic16F87xA{
    .commands = &kMidRangeCommands, .times = k16F87xATimes, .rowWords = 8,
    .configWord = {.held = 0x2FCF, .readAsOne = 0x1030}};
// PIC12F683, PIC16F631/677/684/685/687/688/689/690: bits 13-12 unimplemented.
constexpr MidRangeParameters kPic16F6xxRow4{
    .commands = &kEnd0ACommands, .times = k16F6xxTimes, .rowWords = 4,
    .configWord = {.held = 0x0FFF, .readAsOne = 0x3000}};
// PIC12F635, PIC16F636/639 and the PIC16F91x: bit 12 is WURE or DEBUG, bit 13 unimplemented.
constexpr MidRangeParameters kPic16F91xRow4{
    .commands = &kEnd0ACommands, .times = k16F6xxTimes, .rowWords = 4,
    .configWord = {.held = 0x1FFF, .readAsOne = 0x2000}};
constexpr MidRangeParameters kPic16F91xRow8{
    .commands = &kEnd0ACommands, .times = k16F6xxTimes, .rowWords = 8,
    .configWord = {.held = 0x1FFF, .readAsOne = 0x2000}};
constexpr MidRangeParameters kPic16F818{
    .commands = &kMidRangeCommands, .times = k16F818Times, .rowWords = 4,
    .configWord = {.held = 0x3FFF, .readAsOne = 0}};
// CONFIG2 of the PIC16F87/88: IESO and FCMEN, bits 13-2 read 1.
constexpr MidRangeParameters kPic16F87{
    .commands = &kMidRangeCommands, .times = k16F87Times, .rowWords = 4,
    .configWord = {.held = 0x3FFF, .readAsOne = 0},
    .secondConfigWord = ConfigWordBits{.held = 0x0003, .readAsOne = 0x3FFC}};
// CONFIG2 of the PIC16F88x: WRT1:0 and BOR4V, bits 13-11 and 7-0 read 1. The PIC16F882 is written
// in rows of 4: its document's latch count is not at hand, and a 4-word row is safe on 8 latches.
constexpr ConfigWordBits k16F88xConfig2{.held = 0x0700, .readAsOne = 0x38FF};
constexpr MidRangeParameters kPic16F88xRow4{
    .commands = &kEnd0ACommands, .times = k16F88xTimes, .rowWords = 4,
    .configWord = {.held = 0x3FFF, .readAsOne = 0}, .secondConfigWord = k16F88xConfig2};
constexpr MidRangeParameters kPic16F88xRow8{
    .commands = &kEnd0ACommands, .times = k16F88xTimes, .rowWords = 8,
    .configWord = {.held = 0x3FFF, .readAsOne = 0}, .secondConfigWord = k16F88xConfig2};
// Bits 11-9 unimplemented and read 0; bits 13-12 are the band-gap calibration.
constexpr MidRangeParameters kPic12F629{
    .commands = &kEnd0ACommands, .times = k12F629Times, .oscCalAddress = 0x3FF,
    .configWord = {.held = 0x31FF, .readAsOne = 0}};
constexpr MidRangeParameters kPic16F54{
    .commands = &kEnd0ECommands, .times = k16F54Times, .configWord = {.held = 0x000F, .readAsOne = 0x0FF0}};
constexpr MidRangeParameters kPic12F508{
    .commands = &kEnd0ECommands, .times = k12F508Times, .oscCalAddress = 0x1FF, .backupOscCalAddress = 0x204,
    .configWord = {.held = 0x001F, .readAsOne = 0x0FE0}};
constexpr MidRangeParameters kPic12F509{
    .commands = &kEnd0ECommands, .times = k12F508Times, .oscCalAddress = 0x3FF, .backupOscCalAddress = 0x404,
    .configWord = {.held = 0x001F, .readAsOne = 0x0FE0}};

bool IsBaseline(DeviceClass deviceClass) { return deviceClass == C::Pic16F54 || deviceClass == C::Pic12F508; }

HexListFormat Format(std::int32_t valueDigits, std::int32_t valueBits, std::uint32_t firstAddress,
                     std::int32_t addressDigits, std::int32_t addressStep, bool showAscii,
                     std::int32_t addressWidth, std::int32_t valueWidth, std::int32_t asciiWidth) {
  return {valueDigits, valueBits, firstAddress, addressDigits, addressStep, showAscii,
          addressWidth, valueWidth, asciiWidth, 8};
}

}  // namespace

// One row a device, in menu order. revisionBits is 5 unless given; midRange only for the
// 12-bit and 14-bit classes, pic18 only for the PIC18F classes. The PIC18F2420/2520/4420/4520
// keep only DEVID1 bits 3:0 for the revision: bit 4 tells them from the PIC18F2423/2523/4423/4523.
constexpr std::array<DeviceEntry, kDeviceCount> kDeviceCatalogue{{
    {.name = "PIC12F508", .deviceClass = C::Pic12F508, .family = F::Pic16, .pinCount = 8,
     .programWords = 512, .configWords = 1, .dataSize = 0, .deviceId = 0x0000, .midRange = kPic12F508},
    {.name = "PIC12F509", .deviceClass = C::Pic12F508, .family = F::Pic16, .pinCount = 8,
     .programWords = 1024, .configWords = 1, .dataSize = 0, .deviceId = 0x0000, .midRange = kPic12F509},
    {.name = "PIC12F629", .deviceClass = C::Pic12F629, .family = F::Pic16, .pinCount = 8,
     .programWords = 1024, .configWords = 8, .dataSize = 128, .deviceId = 0x0F80, .midRange = kPic12F629},
    {.name = "PIC12F635", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 8,
     .programWords = 1024, .configWords = 10, .dataSize = 128, .deviceId = 0x0FA0, .midRange = kPic16F91xRow4},
    {.name = "PIC12F675", .deviceClass = C::Pic12F629, .family = F::Pic16, .pinCount = 8,
     .programWords = 1024, .configWords = 8, .dataSize = 128, .deviceId = 0x0FC0, .midRange = kPic12F629},
    {.name = "PIC12F683", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 8,
     .programWords = 2048, .configWords = 9, .dataSize = 256, .deviceId = 0x0460, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F54", .deviceClass = C::Pic16F54, .family = F::Pic16, .pinCount = 18,
     .programWords = 512, .configWords = 1, .dataSize = 0, .deviceId = 0x0000, .midRange = kPic16F54},
    {.name = "PIC16F73", .deviceClass = C::Pic16F7x, .family = F::Pic16, .pinCount = 28,
     .programWords = 4096, .configWords = 8, .dataSize = 0, .deviceId = 0x0600, .midRange = kPic16F7x},
    {.name = "PIC16F74", .deviceClass = C::Pic16F7x, .family = F::Pic16, .pinCount = 40,
     .programWords = 4096, .configWords = 8, .dataSize = 0, .deviceId = 0x0620, .midRange = kPic16F7x},
    {.name = "PIC16F76", .deviceClass = C::Pic16F7x, .family = F::Pic16, .pinCount = 28,
     .programWords = 8192, .configWords = 8, .dataSize = 0, .deviceId = 0x0640, .midRange = kPic16F7x},
    {.name = "PIC16F77", .deviceClass = C::Pic16F7x, .family = F::Pic16, .pinCount = 40,
     .programWords = 8192, .configWords = 8, .dataSize = 0, .deviceId = 0x0660, .midRange = kPic16F7x},
    {.name = "PIC16F84", .deviceClass = C::Pic16F84, .family = F::Pic16, .pinCount = 18,
     .programWords = 1024, .configWords = 8, .dataSize = 64, .deviceId = 0x0000, .midRange = kPic16F84},
    {.name = "PIC16F84A", .deviceClass = C::Pic16F84A, .family = F::Pic16, .pinCount = 18,
     .programWords = 1024, .configWords = 8, .dataSize = 64, .deviceId = 0x0560, .midRange = kPic16F84A},
    // DS39607: IDs with revision bits 4:0 and the 4-word rows as two open tools' tables give them.
    {.name = "PIC16F87", .deviceClass = C::Pic16F818, .family = F::Pic16, .pinCount = 18,
     .programWords = 4096, .configWords = 9, .dataSize = 256, .deviceId = 0x0720,
     .midRange = kPic16F87},
    {.name = "PIC16F88", .deviceClass = C::Pic16F818, .family = F::Pic16, .pinCount = 18,
     .programWords = 4096, .configWords = 9, .dataSize = 256, .deviceId = 0x0760,
     .midRange = kPic16F87},
    {.name = "PIC16F627A", .deviceClass = C::Pic16F62xA, .family = F::Pic16, .pinCount = 18,
     .programWords = 1024, .configWords = 8, .dataSize = 128, .deviceId = 0x1040, .midRange = kPic16F62xA},
    {.name = "PIC16F628A", .deviceClass = C::Pic16F62xA, .family = F::Pic16, .pinCount = 18,
     .programWords = 2048, .configWords = 8, .dataSize = 128, .deviceId = 0x1060, .midRange = kPic16F62xA},
    {.name = "PIC16F630", .deviceClass = C::Pic12F629, .family = F::Pic16, .pinCount = 14,
     .programWords = 1024, .configWords = 8, .dataSize = 128, .deviceId = 0x10C0, .midRange = kPic12F629},
    {.name = "PIC16F631", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 1024, .configWords = 9, .dataSize = 128, .deviceId = 0x1420, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F636", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 14,
     .programWords = 2048, .configWords = 10, .dataSize = 256, .deviceId = 0x10A0, .midRange = kPic16F91xRow4},
    {.name = "PIC16F639", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 2048, .configWords = 10, .dataSize = 256, .deviceId = 0x10A0, .midRange = kPic16F91xRow4},
    {.name = "PIC16F648A", .deviceClass = C::Pic16F62xA, .family = F::Pic16, .pinCount = 18,
     .programWords = 4096, .configWords = 8, .dataSize = 256, .deviceId = 0x1100, .midRange = kPic16F62xA},
    {.name = "PIC16F676", .deviceClass = C::Pic12F629, .family = F::Pic16, .pinCount = 14,
     .programWords = 1024, .configWords = 8, .dataSize = 128, .deviceId = 0x10E0, .midRange = kPic12F629},
    {.name = "PIC16F677", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 2048, .configWords = 9, .dataSize = 256, .deviceId = 0x1440, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F684", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 14,
     .programWords = 2048, .configWords = 9, .dataSize = 256, .deviceId = 0x1080, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F685", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 4096, .configWords = 9, .dataSize = 256, .deviceId = 0x04A0, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F687", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 2048, .configWords = 9, .dataSize = 256, .deviceId = 0x1320, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F688", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 14,
     .programWords = 4096, .configWords = 9, .dataSize = 256, .deviceId = 0x1180, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F689", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 4096, .configWords = 9, .dataSize = 256, .deviceId = 0x1340, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F690", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 20,
     .programWords = 4096, .configWords = 9, .dataSize = 256, .deviceId = 0x1400, .midRange = kPic16F6xxRow4},
    {.name = "PIC16F716", .deviceClass = C::Pic16F716, .family = F::Pic16, .pinCount = 18,
     .programWords = 2048, .configWords = 8, .dataSize = 0, .deviceId = 0x1140, .midRange = kPic16F716},
    {.name = "PIC16F818", .deviceClass = C::Pic16F818, .family = F::Pic16, .pinCount = 18,
     .programWords = 1024, .configWords = 8, .dataSize = 128, .deviceId = 0x04C0,
     .midRange = kPic16F818},
    {.name = "PIC16F819", .deviceClass = C::Pic16F818, .family = F::Pic16, .pinCount = 18,
     .programWords = 2048, .configWords = 8, .dataSize = 256, .deviceId = 0x04E0,
     .midRange = kPic16F818},
    {.name = "PIC16F873", .deviceClass = C::Pic16F84A, .family = F::Pic16, .pinCount = 28,
     .programWords = 4096, .configWords = 8, .dataSize = 128, .deviceId = 0x0960, .midRange = kPic16F87x},
    {.name = "PIC16F873A", .deviceClass = C::Pic16F87xA, .family = F::Pic16, .pinCount = 28,
     .programWords = 4096, .configWords = 8, .dataSize = 128, .deviceId = 0x0E40,
     .midRange = kPic16F87xA, .revisionBits = 4},
    {.name = "PIC16F874", .deviceClass = C::Pic16F84A, .family = F::Pic16, .pinCount = 40,
     .programWords = 4096, .configWords = 8, .dataSize = 128, .deviceId = 0x0920, .midRange = kPic16F87x},
    {.name = "PIC16F874A", .deviceClass = C::Pic16F87xA, .family = F::Pic16, .pinCount = 40,
     .programWords = 4096, .configWords = 8, .dataSize = 128, .deviceId = 0x0E60,
     .midRange = kPic16F87xA, .revisionBits = 4},
    {.name = "PIC16F876", .deviceClass = C::Pic16F84A, .family = F::Pic16, .pinCount = 28,
     .programWords = 8192, .configWords = 8, .dataSize = 256, .deviceId = 0x09E0, .midRange = kPic16F87x},
    {.name = "PIC16F876A", .deviceClass = C::Pic16F87xA, .family = F::Pic16, .pinCount = 28,
     .programWords = 8192, .configWords = 8, .dataSize = 256, .deviceId = 0x0E00,
     .midRange = kPic16F87xA, .revisionBits = 4},
    {.name = "PIC16F877", .deviceClass = C::Pic16F84A, .family = F::Pic16, .pinCount = 40,
     .programWords = 8192, .configWords = 8, .dataSize = 256, .deviceId = 0x09A0, .midRange = kPic16F87x},
    {.name = "PIC16F877A", .deviceClass = C::Pic16F87xA, .family = F::Pic16, .pinCount = 40,
     .programWords = 8192, .configWords = 8, .dataSize = 256, .deviceId = 0x0E20,
     .midRange = kPic16F87xA, .revisionBits = 4},
    // DS41287: IDs with revision bits 4:0 as two open tools' tables give them; 0x2009 is the
    // calibration word, read but never written.
    {.name = "PIC16F882", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 28,
     .programWords = 2048, .configWords = 10, .dataSize = 128, .deviceId = 0x2000,
     .midRange = kPic16F88xRow4},
    {.name = "PIC16F883", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 28,
     .programWords = 4096, .configWords = 10, .dataSize = 256, .deviceId = 0x2020,
     .midRange = kPic16F88xRow8},
    {.name = "PIC16F884", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 40,
     .programWords = 4096, .configWords = 10, .dataSize = 256, .deviceId = 0x2040,
     .midRange = kPic16F88xRow8},
    {.name = "PIC16F886", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 28,
     .programWords = 8192, .configWords = 10, .dataSize = 256, .deviceId = 0x2060,
     .midRange = kPic16F88xRow8},
    {.name = "PIC16F887", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 40,
     .programWords = 8192, .configWords = 10, .dataSize = 256, .deviceId = 0x2080,
     .midRange = kPic16F88xRow8},
    {.name = "PIC16F913", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 28,
     .programWords = 4096, .configWords = 10, .dataSize = 256, .deviceId = 0x13E0,
     .midRange = kPic16F91xRow4, .revisionBits = 4},
    {.name = "PIC16F914", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 40,
     .programWords = 4096, .configWords = 10, .dataSize = 256, .deviceId = 0x13C0,
     .midRange = kPic16F91xRow4, .revisionBits = 4},
    {.name = "PIC16F916", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 28,
     .programWords = 8192, .configWords = 10, .dataSize = 256, .deviceId = 0x13A0,
     .midRange = kPic16F91xRow8, .revisionBits = 4},
    {.name = "PIC16F917", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 40,
     .programWords = 8192, .configWords = 10, .dataSize = 256, .deviceId = 0x1380,
     .midRange = kPic16F91xRow8, .revisionBits = 4},
    {.name = "PIC16F946", .deviceClass = C::Pic16F91x, .family = F::Pic16, .pinCount = 64,
     .programWords = 8192, .configWords = 10, .dataSize = 256, .deviceId = 0x1460,
     .midRange = kPic16F91xRow8, .revisionBits = 4},
    {.name = "PIC18F242", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x0480, .pic18 = kPic18FXX2},
    {.name = "PIC18F248", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x0800, .pic18 = kPic18FXX2},
    {.name = "PIC18F252", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0400, .pic18 = kPic18FXX2},
    {.name = "PIC18F258", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0840, .pic18 = kPic18FXX2},
    {.name = "PIC18F442", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x04A0, .pic18 = kPic18FXX2},
    {.name = "PIC18F448", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x0820, .pic18 = kPic18FXX2},
    {.name = "PIC18F452", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0420, .pic18 = kPic18FXX2},
    {.name = "PIC18F458", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0860, .pic18 = kPic18FXX2},
    {.name = "PIC18F1220", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 18,
     .programWords = 2048, .configWords = 14, .dataSize = 256, .deviceId = 0x07E0, .pic18 = kPic18F1220},
    {.name = "PIC18F1320", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 18,
     .programWords = 4096, .configWords = 14, .dataSize = 256, .deviceId = 0x07C0, .pic18 = kPic18F1220},
    {.name = "PIC18F2220", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 28,
     .programWords = 2048, .configWords = 14, .dataSize = 256, .deviceId = 0x0580, .pic18 = kPic18F1220},
    {.name = "PIC18F2320", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 28,
     .programWords = 4096, .configWords = 14, .dataSize = 256, .deviceId = 0x0500, .pic18 = kPic18F1220},
    // DS39622 (PIC18F2420 to 4620): IDs, row sizes (32 bytes; 64 on the PIC18F2525/2620/4525/4620)
    // and data EEPROM sizes as the document and two open tools' tables give them.
    {.name = "PIC18F2420", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x1140,
     .pic18 = kPic18F2550, .revisionBits = 4},
    {.name = "PIC18F2431", .deviceClass = C::Pic18F2431, .family = F::Pic18, .pinCount = 28,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x08C0, .pic18 = kPic18F2431},
    {.name = "PIC18F2455", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 12288, .configWords = 14, .dataSize = 256, .deviceId = 0x1260, .pic18 = kPic18F2550},
    {.name = "PIC18F2520", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x1100,
     .pic18 = kPic18F2550, .revisionBits = 4},
    {.name = "PIC18F2525", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 24576, .configWords = 14, .dataSize = 1024, .deviceId = 0x0CC0, .pic18 = kPic18F2620},
    {.name = "PIC18F2550", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x1240, .pic18 = kPic18F2550},
    {.name = "PIC18F2620", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 32768, .configWords = 14, .dataSize = 1024, .deviceId = 0x0C80, .pic18 = kPic18F2620},
    {.name = "PIC18F4220", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 40,
     .programWords = 2048, .configWords = 14, .dataSize = 256, .deviceId = 0x05A0, .pic18 = kPic18F1220},
    {.name = "PIC18F4320", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 40,
     .programWords = 4096, .configWords = 14, .dataSize = 256, .deviceId = 0x0520, .pic18 = kPic18F1220},
    {.name = "PIC18F4420", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x10C0,
     .pic18 = kPic18F2550, .revisionBits = 4},
    {.name = "PIC18F4455", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 12288, .configWords = 14, .dataSize = 256, .deviceId = 0x1220, .pic18 = kPic18F2550},
    {.name = "PIC18F4520", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x1080,
     .pic18 = kPic18F2550, .revisionBits = 4},
    {.name = "PIC18F4525", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 24576, .configWords = 14, .dataSize = 1024, .deviceId = 0x0C40, .pic18 = kPic18F2620},
    {.name = "PIC18F4550", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x1200, .pic18 = kPic18F2550},
    {.name = "PIC18F4620", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 32768, .configWords = 14, .dataSize = 1024, .deviceId = 0x0C00, .pic18 = kPic18F2620},
    {.name = "dsPIC30F2010", .deviceClass = C::DsPic30F4012, .family = F::DsPic30, .pinCount = 28,
     .programWords = 4096, .configWords = 7, .dataSize = 1024, .deviceId = 0x0040, .revisionBits = 0},
    {.name = "dsPIC30F2011", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 18,
     .programWords = 4096, .configWords = 7, .dataSize = 0, .deviceId = 0x0240, .revisionBits = 0},
    {.name = "dsPIC30F2012", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 28,
     .programWords = 4096, .configWords = 7, .dataSize = 0, .deviceId = 0x0241, .revisionBits = 0},
    {.name = "dsPIC30F3010", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 28,
     .programWords = 8192, .configWords = 7, .dataSize = 1024, .deviceId = 0x01C0, .revisionBits = 0},
    {.name = "dsPIC30F3011", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 40,
     .programWords = 8192, .configWords = 7, .dataSize = 1024, .deviceId = 0x01C1, .revisionBits = 0},
    {.name = "dsPIC30F3012", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 18,
     .programWords = 8192, .configWords = 7, .dataSize = 1024, .deviceId = 0x00C1, .revisionBits = 0},
    {.name = "dsPIC30F3013", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 28,
     .programWords = 8192, .configWords = 7, .dataSize = 1024, .deviceId = 0x00C3, .revisionBits = 0},
    {.name = "dsPIC30F3014", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 40,
     .programWords = 8192, .configWords = 7, .dataSize = 1024, .deviceId = 0x0160, .revisionBits = 0},
    {.name = "dsPIC30F4011", .deviceClass = C::DsPic30F4012, .family = F::DsPic30, .pinCount = 40,
     .programWords = 16384, .configWords = 7, .dataSize = 1024, .deviceId = 0x0101, .revisionBits = 0},
    {.name = "dsPIC30F4012", .deviceClass = C::DsPic30F4012, .family = F::DsPic30, .pinCount = 28,
     .programWords = 16384, .configWords = 7, .dataSize = 1024, .deviceId = 0x0100, .revisionBits = 0},
    {.name = "dsPIC30F4013", .deviceClass = C::DsPic30F, .family = F::DsPic30, .pinCount = 40,
     .programWords = 16384, .configWords = 7, .dataSize = 1024, .deviceId = 0x0141, .revisionBits = 0},
}};

// The named indices follow the rows.
static_assert(kDeviceCatalogue[kDefaultDeviceIndex].name == "PIC16F84A");

const DeviceEntry* FindDeviceEntry(int index) {
  if (index < 0 || index >= kDeviceCount) return nullptr;
  return &kDeviceCatalogue[static_cast<std::size_t>(index)];
}

int FindDevice(std::string_view name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (int index = 0; index < kDeviceCount; ++index) {
    const std::string_view candidate = kDeviceCatalogue[static_cast<std::size_t>(index)].name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i) same = lower(candidate[i]) == lower(name[i]);
    if (same) return index;
  }
  return -1;
}

MemoryLayout CatalogueLayout(const DeviceEntry& entry) {
  MemoryLayout layout;
  layout.name = std::string(entry.name);
  layout.family = entry.family;
  layout.deviceId = entry.deviceId;
  layout.revisionMask = RevisionMask(entry);
  layout.pinCount = entry.pinCount;
  layout.programWords = entry.programWords;
  layout.configWords = entry.configWords;
  layout.dataSize = entry.dataSize;
  layout.programBase = 0;
  layout.dataWordBits = 8;
  switch (entry.family) {
    case Family::Pic16: {
      const bool baseline = IsBaseline(entry.deviceClass);
      const std::int32_t bits = baseline ? 12 : 14;
      const std::int32_t digits = baseline ? 3 : 4;
      layout.programWordBits = bits;
      layout.configWordBits = bits;
      layout.configBase = baseline ? 0xFFF : 0x2000;
      layout.programList = Format(digits, bits, 0, 4, 1, true, 40, 40, 100);
      layout.configList = Format(digits, bits, layout.configBase, 4, 1, true, 40, 40, 100);
      layout.dataList = Format(2, 8, 0, 4, 1, true, 40, 40, 100);
      break;
    }
    case Family::Pic18:
      layout.programWordBits = 16;
      layout.configWordBits = 8;
      layout.configBase = 0x300000;
      // The eight ID locations follow the configuration bytes, on a row of their own.
      layout.idBase = 0x200000;
      layout.idWords = 8;
      layout.configWords = entry.configWords + layout.idWords;
      layout.programList = Format(4, 16, 0, 6, 1, false, 50, 50, 0);
      layout.configList = Format(2, 8, layout.configBase, 6, 1, true, 50, 30, 100);
      layout.configList.splitElement = static_cast<std::int32_t>(entry.configWords);
      layout.configList.splitAddress = layout.idBase;
      layout.dataList = Format(2, 8, 0, 6, 1, true, 50, 30, 100);
      break;
    case Family::DsPic30:
      layout.programWordBits = 24;
      layout.configWordBits = 16;
      layout.configBase = 0xF80000;
      layout.dataBase = 0x800000 - entry.dataSize;
      layout.programList = Format(6, 24, layout.programBase, 6, 1, false, 50, 60, 0);
      layout.configList = Format(4, 16, layout.configBase, 6, 2, false, 50, 60, 100);
      layout.dataList = Format(2, 8, layout.dataBase, 6, 1, true, 50, 30, 100);
      break;
  }
  return layout;
}

const ConfigWordBits* ConfigWordAt(const DeviceEntry& entry, std::uint32_t index) {
  if (entry.family != Family::Pic16) return nullptr;
  const std::uint32_t first = IsBaseline(entry.deviceClass) ? 0 : 7;
  if (index == first) return &entry.midRange.configWord;
  if (index == first + 1 && entry.midRange.secondConfigWord) return &*entry.midRange.secondConfigWord;
  return nullptr;
}

const CycleTimes* TimesOf(const DeviceEntry& entry) {
  switch (entry.family) {
    case Family::Pic16: return &entry.midRange.times;
    case Family::Pic18: return &entry.pic18.times;
    case Family::DsPic30: return nullptr;
  }
  return nullptr;
}

std::uint32_t ErasedConfig(const DeviceEntry& entry, std::uint32_t index) {
  const MemoryLayout layout = CatalogueLayout(entry);
  const std::uint32_t blank = BlankValue(layout.configWordBits);
  if (entry.family == Family::DsPic30) return index < kDsPic30ErasedConfig.size() ? kDsPic30ErasedConfig[index] : blank;
  if (index >= ConfigRegisterWords(layout)) return blank;  // PIC18F ID locations
  const std::uint32_t address = layout.configBase + index;
  for (const gputils::ConfigWord& word : gputils::FindChipConfig(entry.name)) {
    if (word.address != address) continue;
    const ConfigWordBits* bits = ConfigWordAt(entry, index);
    if (!bits) return word.erased & blank;
    // The configuration word as the chip holds it: its unimplemented bits read fixed.
    return ((word.erased & bits->held) | bits->readAsOne) & blank;
  }
  // Only a PIC18F configuration byte can be missing from gputils' list: the chip has no such
  // register there, and it reads 0.
  return entry.family == Family::Pic18 ? 0 : blank;
}

}  // namespace vorel
