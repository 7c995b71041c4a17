#include "operations/ReportTexts.h"

#include "config/ConfigValues.h"
#include "device/DeviceCatalogue.h"
#include "link/TextFormat.h"
#include "operations/DeviceIdCheck.h"

namespace vorel {

const char* const kOpenFailedText = "ファイルを開けませんでした。";
const char* const kHexLoadFailedText = "Hexファイルの読み込みに失敗しました。";
const char* const kReadFailedText = "読み出し失敗";
const char* const kEraseDoneText = "イレース完了";
const char* const kEraseFailedText = "イレース失敗";
const char* const kNothingToWriteText = "書き込み対象のメモリーを選択してください。";
const char* const kNothingToCompareText = "コンペア対象のメモリーを選択してください。";
const char* const kCompareMatchText = "コンペア結果：一致";

namespace {

struct AreaTexts {
  const char* writeLine;
  const char* notPossible;
  const char* mismatchHeading;
  const char* valueFormat;  // of the read-data and compare-data lines
};

// Program, configuration, data. The area names are spelled as the reports have always
// spelled them: "コンフィグ" in the not-possible text, "コンフィグレーション" elsewhere.
constexpr AreaTexts kAreaTexts[3] = {
    {"プログラムメモリー : ", "プログラムメモリーをコンペアできませんでした。",
     "コンペア結果：不一致\nプログラムメモリー\n", "%04XH"},
    {"コンフィグレーションメモリー : ", "コンフィグメモリーをコンペアできませんでした。",
     "コンペア結果：不一致\nコンフィグレーションメモリー\n", "%04XH"},
    {"データメモリー : ", "データメモリーをコンペアできませんでした。", "コンペア結果：不一致\nデータメモリー\n",
     "%02XH"},
};

const AreaTexts& TextsOf(MemoryArea area) { return kAreaTexts[static_cast<int>(area)]; }

std::string OwnerNames(const DeviceIdCheck& check) {
  std::string names;
  for (const int index : check.owners)
    names += (names.empty() ? "" : ", ") + std::string(kDeviceCatalogue[static_cast<std::size_t>(index)].name);
  return names;
}

}  // namespace

CWriteReport::CWriteReport() : text("書き込み結果\n") {}

void CWriteReport::Begin(MemoryArea area) {
  // Every area line but the program's starts a new line, even as the first one.
  if (area != MemoryArea::Program) text += "\n";
  text += TextsOf(area).writeLine;
}

void CWriteReport::End(bool ok) { text += ok ? "完了" : "失敗"; }

const char* CompareNotPossibleText(MemoryArea area) { return TextsOf(area).notPossible; }

std::string MismatchText(MemoryArea area, const CompareResult& result) {
  const AreaTexts& texts = TextsOf(area);
  return std::string(texts.mismatchHeading) + FormatText("アドレス　　　\t%04XH\n", result.address) +
         "読み出しデータ\t" + FormatText(texts.valueFormat, result.actual) + "\nコンペアデータ\t" +
         FormatText(texts.valueFormat, result.expected) + "\n";
}

std::string ProtectionText(const std::vector<SettingValue>& on, bool written) {
  std::string code;
  std::string data;
  for (const SettingValue& value : on) {
    std::string& names = IsDataProtection(*value.setting) ? data : code;
    names += (names.empty() ? "" : ", ") + std::string(value.setting->name);
  }
  std::string settings;
  if (!code.empty()) settings = code + " (code protection)";
  if (!data.empty()) settings += (settings.empty() ? "" : " and ") + data + " (data EEPROM protection)";
  const char* memory = code.empty() ? "the data EEPROM" : data.empty() ? "program memory" : "program memory and the data EEPROM";
  if (written)
    return "the configuration written turns on " + settings + ": " + memory +
           " will read as zeros, and only an erase takes it off";
  return "the chip's configuration has " + settings + " on: " + memory +
         (code.empty() || data.empty() ? " reads" : " read") + " as zeros, and only an erase takes it off";
}

std::string CalibrationKeptText(std::uint32_t address) { return FormatText("OSCCAL %04XH: kept, not compared", address); }

std::string CalibrationMismatchText(std::uint32_t address) {
  return FormatText("%04XH", address) +
         " is the calibration word OSCCAL, which the chip keeps while calibration is kept; "
         "--skip-calibration-compare (キャリブレーションデータをコンペアしない) leaves it out of the compare\n";
}

std::string DataConflictText(const MemoryLayout& layout, std::uint32_t index, std::uint32_t programValue,
                             std::uint32_t dataValue) {
  return FormatText("data EEPROM byte %04XH is %02XH in the program file and %02XH in the data file",
                    layout.dataBase + index, programValue, dataValue);
}

std::string DeviceIdMismatchLine(const DeviceIdCheck& check) {
  const std::uint16_t found = check.silicon.id;
  std::string text = FormatText("device ID 0x%04X in the socket, %s is 0x%04X", found, check.layout->name.c_str(),
                                check.layout->deviceId);
  if (!check.owners.empty()) text += FormatText(" (0x%04X is ", found) + OwnerNames(check) + ")";
  return text;
}

std::string DeviceIdUnreadableLine() { return std::string("the device ID could not be read: ") + kReadFailedText; }

std::string DeviceIdQuestion(const DeviceIdCheck& check) {
  const MemoryLayout& layout = *check.layout;
  const std::string owners = OwnerNames(check);
  return FormatText("ソケットのデバイスのIDは %04XH", check.silicon.id) + (owners.empty() ? "" : " (" + owners + ")") +
         " です。\n" + layout.name + FormatText("のデバイスIDは %04XH です。\n", layout.deviceId) +
         "書き込みますか？";
}

}  // namespace vorel
