#include "device/DeviceCatalogue.h"

namespace vorel {

namespace {

using C = DeviceClass;
using F = Family;

// Programming parameters by class: programWait, eraseWait, command table, class wait, rowWords,
// OSCCAL addresses, and the configuration word's held bits and the unimplemented bits that read 1
// (each group's datasheet configuration word register; gputils' headers name the same bits).
constexpr MidRangeParameters kPic16F84A{
    .programWait = 100, .eraseWait = 100, .commands = &kMidRangeCommands,
    .configWord = {.held = 0x3FFF, .readAsOne = 0}};
constexpr MidRangeParameters kPic16F87x{
    .programWait = 20, .eraseWait = 100, .commands = &kMidRangeCommands,
    .configWord = {.held = 0x3BFF, .readAsOne = 0x0400}};
constexpr MidRangeParameters kPic16F84{
    .programWait = 100, .eraseWait = 100, .commands = &kMidRangeCommands,
    .configWord = {.held = 0x3FFF, .readAsOne = 0}};
constexpr MidRangeParameters kPic16F716{
    .programWait = 20, .eraseWait = 60, .commands = &kEnd0EChipErase09Commands,
    .configWord = {.held = 0x20CF, .readAsOne = 0x1F30}};
constexpr MidRangeParameters kPic16F7x{
    .programWait = 10, .eraseWait = 100, .commands = &kEnd0EChipErase09Commands, .classWait = 30,
    .configWord = {.held = 0x005F, .readAsOne = 0x3FA0}};
constexpr MidRangeParameters kPic16F62xA{
    .programWait = 25, .eraseWait = 60, .commands = &kBegin08Commands, .classWait = 60,
    .configWord = {.held = 0x21FF, .readAsOne = 0x1E00}};
constexpr MidRangeParameters kPic16F87xA{
    .programWait = 80, .eraseWait = 80, .commands = &kMidRangeCommands, .rowWords = 8,
    .configWord = {.held = 0x2FCF, .readAsOne = 0x1030}};
// PIC12F683, PIC16F631/677/684/685/687/688/689/690: bits 13-12 unimplemented.
constexpr MidRangeParameters kPic16F6xxRow4{
    .programWait = 30, .eraseWait = 60, .commands = &kEnd0ACommands, .rowWords = 4,
    .configWord = {.held = 0x0FFF, .readAsOne = 0x3000}};
// PIC12F635, PIC16F636/639 and the PIC16F91x: bit 12 is WURE or DEBUG, bit 13 unimplemented.
constexpr MidRangeParameters kPic16F91xRow4{
    .programWait = 30, .eraseWait = 60, .commands = &kEnd0ACommands, .rowWords = 4,
    .configWord = {.held = 0x1FFF, .readAsOne = 0x2000}};
constexpr MidRangeParameters kPic16F91xRow8{
    .programWait = 30, .eraseWait = 60, .commands = &kEnd0ACommands, .rowWords = 8,
    .configWord = {.held = 0x1FFF, .readAsOne = 0x2000}};
constexpr MidRangeParameters kPic16F818{
    .programWait = 10, .eraseWait = 80, .commands = &kMidRangeCommands, .classWait = 10, .rowWords = 4,
    .configWord = {.held = 0x3FFF, .readAsOne = 0}};
// Bits 11-9 unimplemented and read 0; bits 13-12 are the band-gap calibration.
constexpr MidRangeParameters kPic12F629{
    .programWait = 20, .eraseWait = 80, .commands = &kEnd0ACommands, .oscCalAddress = 0x3FF,
    .configWord = {.held = 0x31FF, .readAsOne = 0}};
constexpr MidRangeParameters kPic16F54{
    .programWait = 20, .eraseWait = 100, .commands = &kEnd0ECommands,
    .configWord = {.held = 0x000F, .readAsOne = 0x0FF0}};
constexpr MidRangeParameters kPic12F508{
    .programWait = 20, .eraseWait = 100, .commands = &kEnd0ECommands,
    .oscCalAddress = 0x1FF, .backupOscCalAddress = 0x204,
    .configWord = {.held = 0x001F, .readAsOne = 0x0FE0}};
constexpr MidRangeParameters kPic12F509{
    .programWait = 20, .eraseWait = 100, .commands = &kEnd0ECommands,
    .oscCalAddress = 0x3FF, .backupOscCalAddress = 0x404,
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
// 12-bit and 14-bit classes.
const std::array<DeviceEntry, kDeviceCount> kDeviceCatalogue{{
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
     .midRange = kPic16F818, .revisionBits = 4},
    {.name = "PIC16F819", .deviceClass = C::Pic16F818, .family = F::Pic16, .pinCount = 18,
     .programWords = 2048, .configWords = 8, .dataSize = 256, .deviceId = 0x04E0,
     .midRange = kPic16F818, .revisionBits = 4},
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
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x0480},
    {.name = "PIC18F248", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x0800},
    {.name = "PIC18F252", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0400},
    {.name = "PIC18F258", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0840},
    {.name = "PIC18F442", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x04A0},
    {.name = "PIC18F448", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x0820},
    {.name = "PIC18F452", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0420},
    {.name = "PIC18F458", .deviceClass = C::Pic18FXX2, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x0860},
    {.name = "PIC18F1220", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 18,
     .programWords = 2048, .configWords = 14, .dataSize = 256, .deviceId = 0x07E0},
    {.name = "PIC18F1320", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 18,
     .programWords = 4096, .configWords = 14, .dataSize = 256, .deviceId = 0x07C0},
    {.name = "PIC18F2220", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 28,
     .programWords = 2048, .configWords = 14, .dataSize = 256, .deviceId = 0x0580},
    {.name = "PIC18F2320", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 28,
     .programWords = 4096, .configWords = 14, .dataSize = 256, .deviceId = 0x0500},
    {.name = "PIC18F2431", .deviceClass = C::Pic18F2431, .family = F::Pic18, .pinCount = 28,
     .programWords = 8192, .configWords = 14, .dataSize = 256, .deviceId = 0x08C0},
    {.name = "PIC18F2550", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 28,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x1240},
    {.name = "PIC18F4220", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 40,
     .programWords = 2048, .configWords = 14, .dataSize = 256, .deviceId = 0x05A0},
    {.name = "PIC18F4320", .deviceClass = C::Pic18F1220, .family = F::Pic18, .pinCount = 40,
     .programWords = 4096, .configWords = 14, .dataSize = 256, .deviceId = 0x0520},
    {.name = "PIC18F4550", .deviceClass = C::Pic18F2550, .family = F::Pic18, .pinCount = 40,
     .programWords = 16384, .configWords = 14, .dataSize = 256, .deviceId = 0x1200},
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

bool IsOfferedInMenu(int index) { return FindDeviceEntry(index) != nullptr && index != kUnofferedDeviceIndex; }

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

}  // namespace vorel
