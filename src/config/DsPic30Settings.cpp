// The dsPIC30F configuration registers by setting, from the chips' data sheets (the document of
// each row is named in it) and checked against the bit patterns of the vendor's device headers.
// Registers: FOSC 0xF80000, FWDT 0xF80002, FBORPOR 0xF80004, FGS 0xF8000A, FICD 0xF8000C;
// FBS and FSS (0xF80006, 0xF80008) are reserved on these chips. Two layouts of FOSC exist:
// the later parts have FOS<2:0> in bits 10-8 and FPR<4:0> in bits 4-0; the dsPIC30F2010, 4011
// and 4012 have FOS<1:0> in bits 9-8 and FPR<3:0> in bits 3-0, with other PLL codes. The
// motor-control parts (2010, 3010, 3011, 4011, 4012) add the PWM pin bits to FBORPOR.

#include "config/ConfigSettings.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr std::uint32_t kFosc = 0xF80000;
constexpr std::uint32_t kFwdt = 0xF80002;
constexpr std::uint32_t kFborpor = 0xF80004;
constexpr std::uint32_t kFgs = 0xF8000A;
constexpr std::uint32_t kFicd = 0xF8000C;

// FCKSM<1:0>: 1x switches both off.
constexpr ConfigOption kClockSwitching[] = {
    {"CSW_FSCM_OFF", 0xC000, ChipText("clock switching and fail-safe clock monitor off")},
    {"CSW_ON_FSCM_OFF", 0x4000, ChipText("clock switching on, fail-safe clock monitor off")},
    {"CSW_FSCM_ON", 0x0000, ChipText("clock switching and fail-safe clock monitor on")},
    {"CSW_FSCM_OFF", 0x8000, ChipText("clock switching and fail-safe clock monitor off")},
};

// FOS<2:0> (bits 10-8) of the later parts.
constexpr ConfigOption kOscillatorSourceA[] = {
    {"LP", 0x0000, ChipText("low-power 32 kHz oscillator")},
    {"FRC", 0x0100, ChipText("internal fast RC oscillator")},
    {"LPRC", 0x0200, ChipText("internal low-power RC oscillator")},
    {"PRI", 0x0300, ChipText("primary oscillator, mode by FPR")},
    {"PLL", 0x0700, ChipText("PLL, source and factor by FPR")},
};
// FPR<4:0> (bits 4-0) of the later parts: the primary modes (FOS = PRI) and the PLL modes (FOS = PLL).
constexpr ConfigOption kPrimaryModeA[] = {
    {"XTL", 0x00, ChipText("XTL crystal")},
    {"HS", 0x02, ChipText("HS crystal")},
    {"XT", 0x04, ChipText("XT crystal")},
    {"ERCIO", 0x08, ChipText("external RC, OSC2 as I/O")},
    {"ERC", 0x09, ChipText("external RC, OSC2 as clock output")},
    {"EC", 0x0B, ChipText("external clock, OSC2 as clock output")},
    {"ECIO", 0x0C, ChipText("external clock, OSC2 as I/O")},
    {"FRC_PLL4", 0x01, ChipText("internal fast RC with 4x PLL")},
    {"FRC_PLL16", 0x03, ChipText("internal fast RC with 16x PLL")},
    {"XT_PLL4", 0x05, ChipText("XT crystal with 4x PLL")},
    {"XT_PLL8", 0x06, ChipText("XT crystal with 8x PLL")},
    {"XT_PLL16", 0x07, ChipText("XT crystal with 16x PLL")},
    {"FRC_PLL8", 0x0A, ChipText("internal fast RC with 8x PLL")},
    {"ECIO_PLL4", 0x0D, ChipText("external clock, OSC2 as I/O, with 4x PLL")},
    {"ECIO_PLL8", 0x0E, ChipText("external clock, OSC2 as I/O, with 8x PLL")},
    {"ECIO_PLL16", 0x0F, ChipText("external clock, OSC2 as I/O, with 16x PLL")},
    {"HS2_PLL4", 0x11, ChipText("HS crystal divided by 2, with 4x PLL")},
    {"HS2_PLL8", 0x12, ChipText("HS crystal divided by 2, with 8x PLL")},
    {"HS2_PLL16", 0x13, ChipText("HS crystal divided by 2, with 16x PLL")},
    {"HS3_PLL4", 0x15, ChipText("HS crystal divided by 3, with 4x PLL")},
    {"HS3_PLL8", 0x16, ChipText("HS crystal divided by 3, with 8x PLL")},
    {"HS3_PLL16", 0x17, ChipText("HS crystal divided by 3, with 16x PLL")},
};

// FOS<1:0> (bits 9-8) of the dsPIC30F2010, 4011 and 4012.
constexpr ConfigOption kOscillatorSourceB[] = {
    {"LP", 0x0000, ChipText("low-power 32 kHz oscillator")},
    {"FRC", 0x0100, ChipText("internal fast RC oscillator")},
    {"LPRC", 0x0200, ChipText("internal low-power RC oscillator")},
    {"PRI", 0x0300, ChipText("primary oscillator, mode by FPR")},
};
// FPR<3:0> (bits 3-0) of the dsPIC30F2010, 4011 and 4012.
constexpr ConfigOption kPrimaryModeB[] = {
    {"XTL", 0x0, ChipText("XTL crystal")},
    {"FRC_PLL4", 0x1, ChipText("internal fast RC with 4x PLL")},
    {"HS", 0x2, ChipText("HS crystal")},
    {"FRC_PLL16", 0x3, ChipText("internal fast RC with 16x PLL")},
    {"XT", 0x4, ChipText("XT crystal")},
    {"XT_PLL4", 0x5, ChipText("XT crystal with 4x PLL")},
    {"XT_PLL8", 0x6, ChipText("XT crystal with 8x PLL")},
    {"XT_PLL16", 0x7, ChipText("XT crystal with 16x PLL")},
    {"ERCIO", 0x8, ChipText("external RC, OSC2 as I/O")},
    {"ERC", 0x9, ChipText("external RC, OSC2 as clock output")},
    {"FRC_PLL8", 0xA, ChipText("internal fast RC with 8x PLL")},
    {"EC", 0xB, ChipText("external clock, OSC2 as clock output")},
    {"ECIO", 0xC, ChipText("external clock, OSC2 as I/O")},
    {"EC_PLL4", 0xD, ChipText("external clock with 4x PLL")},
    {"EC_PLL8", 0xE, ChipText("external clock with 8x PLL")},
    {"EC_PLL16", 0xF, ChipText("external clock with 16x PLL")},
};

constexpr ConfigOption kWatchdog[] = {
    {"ON", 0x8000, ChipText("watchdog timer on")},
    {"OFF", 0x0000, ChipText("watchdog timer off (software may turn it on)")},
};
constexpr ConfigOption kWatchdogPrescalerA[] = {
    {"1", 0x00, ChipText("1:1")}, {"8", 0x10, ChipText("1:8")},
    {"64", 0x20, ChipText("1:64")}, {"512", 0x30, ChipText("1:512")},
};
constexpr ConfigOption kWatchdogPrescalerB[] = {
    {"1", 0x0, ChipText("1:1")}, {"2", 0x1, ChipText("1:2")},
    {"3", 0x2, ChipText("1:3")}, {"4", 0x3, ChipText("1:4")},
    {"5", 0x4, ChipText("1:5")}, {"6", 0x5, ChipText("1:6")},
    {"7", 0x6, ChipText("1:7")}, {"8", 0x7, ChipText("1:8")},
    {"9", 0x8, ChipText("1:9")}, {"10", 0x9, ChipText("1:10")},
    {"11", 0xA, ChipText("1:11")}, {"12", 0xB, ChipText("1:12")},
    {"13", 0xC, ChipText("1:13")}, {"14", 0xD, ChipText("1:14")},
    {"15", 0xE, ChipText("1:15")}, {"16", 0xF, ChipText("1:16")},
};

constexpr ConfigOption kMasterClear[] = {
    {"ON", 0x8000, ChipText("MCLR pin is the reset input")},
    {"OFF", 0x0000, ChipText("MCLR pin reset off (the pin still enters programming mode)")},
};
constexpr ConfigOption kPwmPins[] = {
    {"IO", 0x0400, ChipText("PWM pins are I/O at reset (high impedance)")},
    {"PWM", 0x0000, ChipText("PWM module drives the PWM pins at reset")},
};
constexpr ConfigOption kHighSidePolarity[] = {
    {"HIGH", 0x0200, ChipText("high-side PWM outputs active high")},
    {"LOW", 0x0000, ChipText("high-side PWM outputs active low")},
};
constexpr ConfigOption kLowSidePolarity[] = {
    {"HIGH", 0x0100, ChipText("low-side PWM outputs active high")},
    {"LOW", 0x0000, ChipText("low-side PWM outputs active low")},
};
constexpr ConfigOption kBrownOut[] = {
    {"ON", 0x0080, ChipText("brown-out reset on")},
    {"OFF", 0x0000, ChipText("brown-out reset off")},
};
constexpr ConfigOption kBrownOutVoltage[] = {
    {"45", 0x00, ChipText("4.5 V")}, {"42", 0x10, ChipText("4.2 V")},
    {"27", 0x20, ChipText("2.7 V")}, {"20", 0x30, ChipText("2.0 V (reserved on some parts)")},
};
constexpr ConfigOption kPowerUpTimer[] = {
    {"OFF", 0x0, ChipText("power-on reset timer off")}, {"4", 0x1, ChipText("4 ms")},
    {"16", 0x2, ChipText("16 ms")}, {"64", 0x3, ChipText("64 ms")},
};

// GCP is two bits (2-1) on the later parts, one bit (1) on the dsPIC30F2010, 4011 and 4012.
constexpr ConfigOption kCodeProtectA[] = {
    {"OFF", 0x6, ChipText("general segment code protection off")},
    {"ON", 0x0, ChipText("general segment code protected")},
};
constexpr ConfigOption kCodeProtectB[] = {
    {"OFF", 0x2, ChipText("general segment code protection off")},
    {"ON", 0x0, ChipText("general segment code protected")},
};
constexpr ConfigOption kWriteProtect[] = {
    {"OFF", 0x1, ChipText("general segment write protection off")},
    {"ON", 0x0, ChipText("general segment write protected")},
};
constexpr ConfigOption kDebugChannel[] = {
    {"PGD", 0x3, ChipText("PGC/EMUC and PGD/EMUD")},
    {"PGD1", 0x2, ChipText("EMUC1 and EMUD1")},
    {"PGD2", 0x1, ChipText("EMUC2 and EMUD2")},
    {"PGD3", 0x0, ChipText("EMUC3 and EMUD3")},
};

// One table per layout and data sheet; `doc` names the data sheet of the chips that use it.
#define VOREL_OSCILLATOR_A(doc)                                                                          \
  {.name = "FCKSM", .address = kFosc, .mask = 0xC000, .defaultBits = 0xC000, .options = kClockSwitching, \
   .document = doc},                                                                                     \
      {.name = "FOS", .address = kFosc, .mask = 0x0700, .defaultBits = 0x0700, .options = kOscillatorSourceA, \
       .document = doc},                                                                                 \
      {.name = "FPR", .address = kFosc, .mask = 0x001F, .defaultBits = 0x001F, .options = kPrimaryModeA, \
       .document = doc}
#define VOREL_OSCILLATOR_B(doc)                                                                          \
  {.name = "FCKSM", .address = kFosc, .mask = 0xC000, .defaultBits = 0xC000, .options = kClockSwitching, \
   .document = doc},                                                                                     \
      {.name = "FOS", .address = kFosc, .mask = 0x0300, .defaultBits = 0x0300, .options = kOscillatorSourceB, \
       .document = doc},                                                                                 \
      {.name = "FPR", .address = kFosc, .mask = 0x000F, .defaultBits = 0x000F, .options = kPrimaryModeB, \
       .document = doc}
#define VOREL_WATCHDOG(doc)                                                                                   \
  {.name = "FWDTEN", .address = kFwdt, .mask = 0x8000, .defaultBits = 0x8000, .options = kWatchdog,         \
   .document = doc},                                                                                          \
      {.name = "FWPSA", .address = kFwdt, .mask = 0x0030, .defaultBits = 0x0030, .options = kWatchdogPrescalerA, \
       .document = doc},                                                                                      \
      {.name = "FWPSB", .address = kFwdt, .mask = 0x000F, .defaultBits = 0x000F, .options = kWatchdogPrescalerB, \
       .document = doc}
#define VOREL_RESETS(doc)                                                                                     \
  {.name = "MCLREN", .address = kFborpor, .mask = 0x8000, .defaultBits = 0x8000, .options = kMasterClear,   \
   .document = doc},                                                                                          \
      {.name = "BOREN", .address = kFborpor, .mask = 0x0080, .defaultBits = 0x0080, .options = kBrownOut,   \
       .document = doc},                                                                                      \
      {.name = "BORV", .address = kFborpor, .mask = 0x0030, .defaultBits = 0x0030, .options = kBrownOutVoltage, \
       .document = doc},                                                                                      \
      {.name = "FPWRT", .address = kFborpor, .mask = 0x0003, .defaultBits = 0x0003, .options = kPowerUpTimer, \
       .document = doc}
#define VOREL_PWM_PINS(doc)                                                                                   \
  {.name = "PWMPIN", .address = kFborpor, .mask = 0x0400, .defaultBits = 0x0400, .options = kPwmPins,       \
   .document = doc},                                                                                          \
      {.name = "HPOL", .address = kFborpor, .mask = 0x0200, .defaultBits = 0x0200, .options = kHighSidePolarity, \
       .document = doc},                                                                                      \
      {.name = "LPOL", .address = kFborpor, .mask = 0x0100, .defaultBits = 0x0100, .options = kLowSidePolarity, \
       .document = doc}
#define VOREL_SEGMENTS_A(doc)                                                                                 \
  {.name = "GCP", .address = kFgs, .mask = 0x0006, .defaultBits = 0x0006, .options = kCodeProtectA,         \
   .document = doc},                                                                                          \
      {.name = "GWRP", .address = kFgs, .mask = 0x0001, .defaultBits = 0x0001, .options = kWriteProtect,    \
       .document = doc},                                                                                      \
      {.name = "ICS", .address = kFicd, .mask = 0x0003, .defaultBits = 0x0003, .options = kDebugChannel,    \
       .document = doc}
#define VOREL_SEGMENTS_B(doc)                                                                                 \
  {.name = "GCP", .address = kFgs, .mask = 0x0002, .defaultBits = 0x0002, .options = kCodeProtectB,         \
   .document = doc},                                                                                          \
      {.name = "GWRP", .address = kFgs, .mask = 0x0001, .defaultBits = 0x0001, .options = kWriteProtect,    \
       .document = doc},                                                                                      \
      {.name = "ICS", .address = kFicd, .mask = 0x0003, .defaultBits = 0x0003, .options = kDebugChannel,    \
       .document = doc}

constexpr ConfigSetting kMotorControl2010[] = {
    VOREL_OSCILLATOR_B("DS70118"), VOREL_WATCHDOG("DS70118"), VOREL_RESETS("DS70118"),
    VOREL_PWM_PINS("DS70118"),     VOREL_SEGMENTS_B("DS70118"),
};
constexpr ConfigSetting kMotorControl4012[] = {
    VOREL_OSCILLATOR_B("DS70135"), VOREL_WATCHDOG("DS70135"), VOREL_RESETS("DS70135"),
    VOREL_PWM_PINS("DS70135"),     VOREL_SEGMENTS_B("DS70135"),
};
constexpr ConfigSetting kMotorControl3010[] = {
    VOREL_OSCILLATOR_A("DS70141"), VOREL_WATCHDOG("DS70141"), VOREL_RESETS("DS70141"),
    VOREL_PWM_PINS("DS70141"),     VOREL_SEGMENTS_A("DS70141"),
};
constexpr ConfigSetting kSensor3013[] = {
    VOREL_OSCILLATOR_A("DS70139"), VOREL_WATCHDOG("DS70139"), VOREL_RESETS("DS70139"), VOREL_SEGMENTS_A("DS70139"),
};
constexpr ConfigSetting kGeneral4013[] = {
    VOREL_OSCILLATOR_A("DS70138"), VOREL_WATCHDOG("DS70138"), VOREL_RESETS("DS70138"), VOREL_SEGMENTS_A("DS70138"),
};

#undef VOREL_OSCILLATOR_A
#undef VOREL_OSCILLATOR_B
#undef VOREL_WATCHDOG
#undef VOREL_RESETS
#undef VOREL_PWM_PINS
#undef VOREL_SEGMENTS_A
#undef VOREL_SEGMENTS_B

}  // namespace

extern const ChipSettings kDsPic30ChipSettings[] = {
    {"dsPIC30F2010", kMotorControl2010}, {"dsPIC30F2011", kSensor3013},       {"dsPIC30F2012", kSensor3013},
    {"dsPIC30F3010", kMotorControl3010}, {"dsPIC30F3011", kMotorControl3010}, {"dsPIC30F3012", kSensor3013},
    {"dsPIC30F3013", kSensor3013},       {"dsPIC30F3014", kGeneral4013},      {"dsPIC30F4011", kMotorControl4012},
    {"dsPIC30F4012", kMotorControl4012}, {"dsPIC30F4013", kGeneral4013},
};
extern const std::size_t kDsPic30ChipCount = std::size(kDsPic30ChipSettings);

}  // namespace vorel
