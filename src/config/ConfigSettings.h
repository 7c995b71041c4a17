#pragma once
// The configuration settings of each catalogue chip by name: oscillator, watchdog, code
// protection ... with their values and the bits each value sets. The 12-bit, 14-bit and
// PIC18F tables are generated at build time from the installed gputils (cmake/GenerateGputilsData.py);
// the dsPIC30F table is our own, from the chips' data sheets (DsPic30Settings.cpp).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorel {

struct ConfigOption {
  std::string_view name;         // FOSC = HS: "HS"
  std::uint16_t bits;            // the setting's bits in the word, in place
  std::string_view description;  // "HS oscillator"; empty where the source gives none
};

struct ConfigSetting {
  std::string_view name;     // "FOSC"
  std::uint32_t address;     // the chip address of the configuration word, byte or register
  std::uint16_t mask;        // the word's bits this setting uses
  std::uint16_t defaultBits; // the erased chip's value
  // Several values may carry one name (two bit patterns with the same meaning): the first one
  // is written, either one reads back as the name.
  std::span<const ConfigOption> options;
  std::string_view document{};  // hand-written rows: the data sheet they come from
};

struct ChipSettings {
  std::string_view device;  // the catalogue name
  std::span<const ConfigSetting> settings;
};

// The settings of a catalogue device (its name in any letter case); null where none are known.
const ChipSettings* FindChipSettings(std::string_view device);

// Every table, generated and hand-written, for the build's own checks.
std::span<const ChipSettings> AllChipSettings();

}  // namespace vorel
