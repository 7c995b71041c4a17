#include "config/ConfigValues.h"

#include "link/TextFormat.h"

namespace vorel {

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

SettingValue Decode(const ConfigSetting& setting, std::uint32_t word) {
  SettingValue value{.setting = &setting, .bits = static_cast<std::uint16_t>(word & setting.mask)};
  for (const ConfigOption& option : setting.options) {
    if (option.bits == value.bits) {
      value.option = &option;
      break;
    }
  }
  return value;
}

// CP, CP0 ... CP3, CPB, CPC, GCP: protection against reading; CPUDIV is no such setting.
bool IsCodeProtection(std::string_view name) {
  if (SameName(name, "CP") || SameName(name, "GCP") || SameName(name, "CPB") || SameName(name, "CPC")) return true;
  return name.size() == 3 && SameName(name.substr(0, 2), "CP") && name[2] >= '0' && name[2] <= '9';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ConfigElementIndex(const MemoryLayout& layout, std::uint32_t address, std::size_t& index) {
  const std::uint32_t step = layout.configList.addressStep > 0 ? static_cast<std::uint32_t>(layout.configList.addressStep) : 1;
  if (address < layout.configBase || (address - layout.configBase) % step != 0) return false;
  index = (address - layout.configBase) / step;
  return index < layout.configWords;
}

std::vector<SettingValue> DecodeSettings(const ChipSettings& chip, const MemoryImage& image) {
  std::vector<SettingValue> values;
  for (const ConfigSetting& setting : chip.settings) {
    std::size_t index = 0;
    if (ConfigElementIndex(*image.Layout(), setting.address, index)) values.push_back(Decode(setting, image.ConfigAt(index)));
  }
  return values;
}

std::vector<SettingValue> DecodeElement(const ChipSettings& chip, const MemoryLayout& layout, std::size_t element,
                                        std::uint32_t value) {
  std::vector<SettingValue> values;
  for (const ConfigSetting& setting : chip.settings) {
    std::size_t index = 0;
    if (ConfigElementIndex(layout, setting.address, index) && index == element) values.push_back(Decode(setting, value));
  }
  return values;
}

std::string SettingText(const SettingValue& value) {
  const std::string name(value.setting->name);
  if (!value.option) return name + FormatText(" = 0x%X?", value.bits);
  return name + " = " + std::string(value.option->name);
}

std::string SettingLine(const SettingValue& value, const MemoryLayout& layout) {
  std::string line = FormatText("%0*XH  ", layout.configList.addressDigits, value.setting->address) + SettingText(value);
  if (value.option && !value.option->description.empty()) line += "  " + std::string(value.option->description);
  return line;
}

const ConfigSetting* FindSetting(const ChipSettings& chip, std::string_view name) {
  for (const ConfigSetting& setting : chip.settings)
    if (SameName(setting.name, name)) return &setting;
  return nullptr;
}

const ConfigOption* FindOption(const ConfigSetting& setting, std::string_view name) {
  for (const ConfigOption& option : setting.options)
    if (SameName(option.name, name)) return &option;
  return nullptr;
}

std::string SettingNames(const ChipSettings& chip) {
  std::string names;
  for (const ConfigSetting& setting : chip.settings)
    if (FindSetting(chip, setting.name) == &setting) names += (names.empty() ? "" : ", ") + std::string(setting.name);
  return names;
}

std::string OptionNames(const ConfigSetting& setting) {
  std::string names;
  for (const ConfigOption& option : setting.options)
    if (FindOption(setting, option.name) == &option) names += (names.empty() ? "" : ", ") + std::string(option.name);
  return names;
}

void ApplyOption(MemoryImage& image, const ConfigSetting& setting, const ConfigOption& option) {
  std::size_t index = 0;
  if (!ConfigElementIndex(*image.Layout(), setting.address, index)) return;
  image.SetConfigAt(index, (image.ConfigAt(index) & ~std::uint32_t{setting.mask}) | (option.bits & setting.mask));
}

bool ParseAssignments(const ChipSettings& chip, std::string_view text, std::vector<SettingAssignment>& assignments,
                      std::string& error) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const std::size_t equals = item.find('=');
    const std::string_view name = Trimmed(item.substr(0, equals));
    const std::string_view value = equals == std::string_view::npos ? std::string_view{} : Trimmed(item.substr(equals + 1));
    if (name.empty() || value.empty()) {
      error = "--config takes NAME=VALUE[,NAME=VALUE...], not '" + std::string(item) + "'";
      return false;
    }
    const ConfigSetting* setting = FindSetting(chip, name);
    if (!setting) {
      error = "no setting '" + std::string(name) + "' on the " + std::string(chip.device) + "; its settings are " +
              SettingNames(chip);
      return false;
    }
    const ConfigOption* option = FindOption(*setting, value);
    if (!option) {
      error = "'" + std::string(value) + "' is not a value of " + std::string(setting->name) + "; its values are " +
              OptionNames(*setting);
      return false;
    }
    assignments.push_back({setting, option});
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

std::string ProtectionWarning(const ConfigSetting& setting, const ConfigOption& option) {
  const std::string text = std::string(setting.name) + " = " + std::string(option.name);
  const std::string_view name = setting.name;
  if (SameName(name, "CPD") && !SameName(option.name, "OFF"))
    return text + " turns on data EEPROM protection: the chip's data memory can no longer be read or verified";
  if (IsCodeProtection(name) && !SameName(option.name, "OFF"))
    return text + " turns on code protection: the protected memory can no longer be read or verified";
  if (SameName(name, "LVP") && SameName(option.name, "ON"))
    return text + " turns on low-voltage programming: the PGM pin then enters programming mode, "
                  "so high voltage is no longer the only way in";
  return {};
}

}  // namespace vorel
