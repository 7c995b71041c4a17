# Writes the code and data protection settings of every PIC12F, PIC16F and PIC18F chip of the
# catalogue, as gputils' processor headers define them, into a C++ table:
#   cmake -DHEADERS=/usr/share/gputils/header -DCATALOGUE=DeviceCatalogue.cpp -DOUTPUT=out.cpp -P this
# A setting is CP, CPD, CPB or CPn; its values are the header's _<SETTING>_<VALUE>[_<REGISTER>]
# symbols under the ";----- CONFIGx Options" line of their configuration word or byte.

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${CATALOGUE}" catalogue_lines REGEX "\\.name = \"PIC[0-9A-Z]+\"")
set(rows "")
foreach(line IN LISTS catalogue_lines)
  string(REGEX MATCH "\\.name = \"PIC([0-9A-Z]+)\"" _ "${line}")
  set(device "PIC${CMAKE_MATCH_1}")
  string(TOLOWER "p${CMAKE_MATCH_1}.inc" header_name)
  set(header "${HEADERS}/${header_name}")
  if(NOT EXISTS "${header}")
    message(FATAL_ERROR "gputils has no header ${header} for ${device} (package gputils; scripts/setup installs it)")
  endif()
  file(STRINGS "${header}" header_lines)
  set(section "")
  set(settings "")
  foreach(text IN LISTS header_lines)
    if(text MATCHES "^_(CONFIG[0-9A-Z]*)[ \t]+EQU[ \t]+H'([0-9A-Fa-f]+)'")
      set(address_${CMAKE_MATCH_1} "0x${CMAKE_MATCH_2}")
    elseif(text MATCHES "^;-+ (CONFIG[0-9A-Z]*) Options")
      set(section "${CMAKE_MATCH_1}")
    elseif(text MATCHES "^_(CP[0-9BD]?)_([0-9A-Z_]+)[ \t]+EQU[ \t]+H'([0-9A-Fa-f]+)'" AND NOT section STREQUAL "")
      set(key "${CMAKE_MATCH_1}@${section}")
      math(EXPR value "0x${CMAKE_MATCH_3}")
      if(NOT key IN_LIST settings)
        list(APPEND settings "${key}")
        set(values_${key} "")
        unset(off_${key})
      endif()
      if(CMAKE_MATCH_2 STREQUAL "OFF" OR CMAKE_MATCH_2 MATCHES "^OFF_")
        set(off_${key} ${value})
      else()
        list(APPEND values_${key} ${value})
      endif()
    endif()
  endforeach()
  foreach(key IN LISTS settings)
    string(REPLACE "@" ";" parts "${key}")
    list(GET parts 0 name)
    list(GET parts 1 register)
    if(NOT DEFINED off_${key} OR NOT DEFINED address_${register})
      message(FATAL_ERROR "${header}: ${name} under ${register} has no OFF value or no address")
    endif()
    set(mask 0)
    foreach(value IN LISTS values_${key})
      math(EXPR mask "${mask} | (${value} ^ ${off_${key}})")
    endforeach()
    math(EXPR mask "${mask}" OUTPUT_FORMAT HEXADECIMAL)
    math(EXPR off "${off_${key}} & ${mask}" OUTPUT_FORMAT HEXADECIMAL)
    set(data false)
    if(name STREQUAL "CPD")
      set(data true)
    endif()
    string(APPEND rows "    {\"${device}\", \"${name}\", ${address_${register}}, ${mask}, ${off}, ${data}},\n")
  endforeach()
endforeach()

file(WRITE "${OUTPUT}.new" "// Generated from gputils' processor headers by src/device/ProtectionSettings.cmake.\n"
  "#include \"device/ProtectionSettings.h\"\n\nnamespace vorel {\n\n"
  "// device, setting, configuration address, the setting's bits, their value while it is off, data EEPROM\n"
  "extern const ProtectionSetting kHeaderProtectionSettings[] = {\n${rows}};\n"
  "extern const std::size_t kHeaderProtectionSettingCount = sizeof kHeaderProtectionSettings / sizeof kHeaderProtectionSettings[0];\n\n"
  "}  // namespace vorel\n")
# Rewritten only when it changed, so that an unchanged table is not compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
