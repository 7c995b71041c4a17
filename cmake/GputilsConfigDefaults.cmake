# Writes the configuration words of the catalogue's PIC12F/PIC16F/PIC18F chips as gputils knows
# them (gpasm -s -p CHIP: address, implemented bits, default value) into a C++ header. The default
# is the value the chip's documents give an erased chip. Run at build time:
#   cmake -DGPASM=/usr/bin/gpasm -DOUTPUT=.../ConfigDefaults.h -P GputilsConfigDefaults.cmake
# The dsPIC30F chips are not in gputils; their erased values stand in the device catalogue.

set(chips
  PIC12F508 PIC12F509 PIC12F629 PIC12F635 PIC12F675 PIC12F683 PIC16F54 PIC16F73 PIC16F74 PIC16F76
  PIC16F77 PIC16F84 PIC16F84A PIC16F627A PIC16F628A PIC16F630 PIC16F631 PIC16F636 PIC16F639
  PIC16F648A PIC16F676 PIC16F677 PIC16F684 PIC16F685 PIC16F687 PIC16F688 PIC16F689 PIC16F690
  PIC16F716 PIC16F818 PIC16F819 PIC16F873 PIC16F873A PIC16F874 PIC16F874A PIC16F876 PIC16F876A
  PIC16F877 PIC16F877A PIC16F913 PIC16F914 PIC16F916 PIC16F917 PIC16F946 PIC18F242 PIC18F248
  PIC18F252 PIC18F258 PIC18F442 PIC18F448 PIC18F452 PIC18F458 PIC18F1220 PIC18F1320 PIC18F2220
  PIC18F2320 PIC18F2431 PIC18F2550 PIC18F4220 PIC18F4320 PIC18F4550)

if(NOT GPASM OR NOT OUTPUT)
  message(FATAL_ERROR "GputilsConfigDefaults.cmake needs -DGPASM=... and -DOUTPUT=...")
endif()

set(arrays "")
set(rows "")
foreach(chip IN LISTS chips)
  string(TOLOWER "${chip}" lower)
  string(REGEX REPLACE "^pic" "p" processor "${lower}")
  execute_process(COMMAND "${GPASM}" -s -p ${processor} OUTPUT_VARIABLE listing RESULT_VARIABLE status
                  ERROR_VARIABLE errors)
  # An unknown processor makes gpasm list every processor it has: the first name must be ours.
  if(NOT status EQUAL 0 OR NOT listing MATCHES "^Names +: ${lower},")
    message(FATAL_ERROR "gpasm -s -p ${processor} does not describe ${chip}: ${errors}")
  endif()
  string(REGEX MATCHALL "Config Word +: address = 0x[0-9A-Fa-f]+, mask = 0x[0-9A-Fa-f]+, default = 0x[0-9A-Fa-f]+"
         words "${listing}")
  if(NOT words)
    message(FATAL_ERROR "gpasm -s -p ${processor} lists no configuration word")
  endif()
  set(entries "")
  foreach(word IN LISTS words)
    string(REGEX REPLACE ".*address = (0x[0-9A-Fa-f]+), mask = (0x[0-9A-Fa-f]+), default = (0x[0-9A-Fa-f]+)"
           "{\\1, \\2, \\3}" entry "${word}")
    string(APPEND entries "    ${entry},\n")
  endforeach()
  string(APPEND arrays "inline constexpr ConfigWord k${chip}[] = {\n${entries}};\n")
  string(APPEND rows "    {\"${chip}\", k${chip}},\n")
endforeach()

set(text "// Generated at build time from gputils (gpasm -s -p CHIP) by cmake/GputilsConfigDefaults.cmake.
// Do not edit: the build writes it again.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace gputils {

// One configuration word or byte: its address, the bits the chip implements, and the value the
// chip holds erased (gputils' default; it may have bits outside the mask).
struct ConfigWord {
  std::uint32_t address;
  std::uint32_t mask;
  std::uint32_t erased;
};

struct ChipConfig {
  std::string_view name;  // as the catalogue spells it: \"PIC18F4550\"
  std::span<const ConfigWord> words;
};

${arrays}
inline constexpr ChipConfig kChips[] = {
${rows}};

// The configuration words of a chip by its catalogue name; empty if gputils does not have it.
constexpr std::span<const ConfigWord> FindChipConfig(std::string_view name) {
  for (const ChipConfig& chip : kChips)
    if (chip.name == name) return chip.words;
  return {};
}

}  // namespace gputils
")
file(WRITE "${OUTPUT}" "${text}")
