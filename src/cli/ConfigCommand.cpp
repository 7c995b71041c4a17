// vorel-cli config: the chip's configuration settings by name.

#include "cli/ConfigCommand.h"

#include "cli/CliRun.h"
#include "config/ConfigValues.h"
#include "link/TextFormat.h"

namespace vorel {

namespace {

std::string NoSettingsText(std::string_view device) {
  return "no configuration settings are known for the " + std::string(device);
}

// Every setting with its values, the erased chip's value marked.
void ListSettings(const ChipSettings& chip, const MemoryLayout& layout, std::ostream& out) {
  for (const ConfigSetting& setting : chip.settings) {
    out << FormatText("%0*XH  ", layout.configList.addressDigits, setting.address) << setting.name
        << FormatText("  (bits 0x%X)", setting.mask) << "\n";
    for (const ConfigOption& option : setting.options) {
      if (FindOption(setting, option.name) != &option) continue;  // a second pattern of the same value
      out << FormatText("    %-14s", std::string(option.name).c_str()) << option.description
          << (option.bits == setting.defaultBits ? "  (erased chip)" : "") << "\n";
    }
  }
}

}  // namespace

bool PrintSettings(const MemoryImage& image, std::ostream& out) {
  const ChipSettings* chip = FindChipSettings(image.Layout()->name);
  if (!chip) return false;
  for (const SettingValue& value : DecodeSettings(*chip, image)) out << SettingLine(value, *image.Layout()) << "\n";
  out << std::flush;
  return true;
}

int RunConfigWithoutChip(const CliJob& job, std::ostream& out, std::ostream& err) {
  const ChipSettings* chip = FindChipSettings(job.entry->name);
  if (!chip) {
    PrintPrefixed(err, NoSettingsText(job.entry->name));
    return kExitFailed;
  }
  if (job.args.listSettings) {
    ListSettings(*chip, job.layout, out);
    return kExitOk;
  }
  PrintSettings(*job.files, out);
  return kExitOk;
}

int ApplyConfigAssignments(const CliArguments& args, const DeviceEntry& entry, MemoryImage& image, std::ostream& err) {
  if (args.configAssignments.empty()) return kExitOk;
  const ChipSettings* chip = FindChipSettings(entry.name);
  if (!chip) {
    PrintPrefixed(err, NoSettingsText(entry.name));
    return kExitUsage;
  }
  std::vector<SettingAssignment> assignments;
  for (const std::string& text : args.configAssignments) {
    std::string error;
    if (!ParseAssignments(*chip, text, assignments, error)) {
      PrintPrefixed(err, error);
      return kExitUsage;
    }
  }
  for (const SettingAssignment& assignment : assignments) {
    ApplyOption(image, *assignment.setting, *assignment.option);
    if (const std::string warning = ProtectionWarning(*assignment.setting, *assignment.option); !warning.empty())
      PrintPrefixed(err, "warning: " + warning);
  }
  return kExitOk;
}

// config without a file: the chip's configuration area, read and decoded; nothing is written.
int CliRun::ShowConfig() {
  const ChipSettings* chip = FindChipSettings(entry->name);
  if (!chip) {
    Error(NoSettingsText(entry->name));
    return kExitFailed;
  }
  MemoryImage working(&device->Layout());
  const OperationResult result = CMemoryOperation(*device, options).Read({.config = true}, working);
  if (!result.Ok()) {
    PrintReport(result);
    return ExitCode(result);
  }
  PrintSettings(working, out);
  return kExitOk;
}

}  // namespace vorel
