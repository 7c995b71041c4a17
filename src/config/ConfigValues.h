#pragma once
// Configuration settings read from and written into the configuration area of a memory image:
// the named value of each setting, the text lines vorel-cli and the window show, and the
// NAME=VALUE assignments of write --config.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ConfigSettings.h"
#include "device/MemoryImage.h"

namespace vorel {

// A setting as a configuration word holds it.
struct SettingValue {
  const ConfigSetting* setting = nullptr;
  const ConfigOption* option = nullptr;  // null: bits that no value of the table has
  std::uint16_t bits = 0;                // the word's bits under the setting's mask
};

// The element of the layout's configuration area at chip address `address`; false outside it.
bool ConfigElementIndex(const MemoryLayout& layout, std::uint32_t address, std::size_t& index);

// Every setting of the chip as the image's configuration area gives it, in table order.
std::vector<SettingValue> DecodeSettings(const ChipSettings& chip, const MemoryImage& image);
// The settings held by configuration element `element` when it holds `value`.
std::vector<SettingValue> DecodeElement(const ChipSettings& chip, const MemoryLayout& layout, std::size_t element,
                                        std::uint32_t value);

// "FOSC = HS"; bits the table does not know as "FOSC = 0x2?".
std::string SettingText(const SettingValue& value);
// "2007H  FOSC = HS  HS oscillator": the word's address as the configuration list shows it.
std::string SettingLine(const SettingValue& value, const MemoryLayout& layout);

// Names in any letter case; null when there is none of that name.
const ConfigSetting* FindSetting(const ChipSettings& chip, std::string_view name);
const ConfigOption* FindOption(const ConfigSetting& setting, std::string_view name);
// "FOSC, WDTE, PWRTE": each name once, in table order.
std::string SettingNames(const ChipSettings& chip);
std::string OptionNames(const ConfigSetting& setting);

// Sets the setting's bits of its word in the image to the value's, leaving the other bits.
void ApplyOption(MemoryImage& image, const ConfigSetting& setting, const ConfigOption& option);

struct SettingAssignment {
  const ConfigSetting* setting = nullptr;
  const ConfigOption* option = nullptr;
};

// "FOSC=HS,WDTE=off": each NAME=VALUE resolved against the chip's table, in order. False with a
// reason that lists the valid names (unknown setting) or values (unknown value).
bool ParseAssignments(const ChipSettings& chip, std::string_view text, std::vector<SettingAssignment>& assignments,
                      std::string& error);

// What writing the value turns on that a user should know before it is in the chip: code or data
// protection, or low-voltage programming entry. Empty when nothing.
std::string ProtectionWarning(const ConfigSetting& setting, const ConfigOption& option);

}  // namespace vorel
