#pragma once
// dsPIC30F instructions the host has the chip execute through the programmer (DspicExecute).

#include <cstdint>

namespace vorel::dspic {

constexpr std::uint32_t kNop = 0x000000;
constexpr std::uint32_t kGoto100 = 0x040100;          // GOTO 0x100, first word (the second is a NOP)
constexpr std::uint32_t kMovNvmconValue = 0x2407FA;   // MOV #0x407F, W10: bulk erase
constexpr std::uint32_t kMovW10Nvmcon = 0x883B0A;     // MOV W10, NVMCON
constexpr std::uint32_t kMovW0Tblpag = 0x880190;      // MOV W0, TBLPAG
constexpr std::uint32_t kMovZeroW7 = 0x200007;        // MOV #0, W7
constexpr std::uint32_t kMovConfigPageW0 = 0x200F80;  // MOV #0xF8, W0
constexpr std::uint32_t kMovDataPageW0 = 0x2007F0;    // MOV #0x7F, W0
constexpr std::uint32_t kClrW6 = 0xEB0300;
constexpr std::uint32_t kClrW7 = 0xEB0380;

constexpr std::uint32_t MovW0(std::uint32_t k) { return 0x200000 + (k << 4); }  // MOV #k, W0
constexpr std::uint32_t MovW6(std::uint32_t k) { return 0x200006 + (k << 4); }  // MOV #k, W6

}  // namespace vorel::dspic
