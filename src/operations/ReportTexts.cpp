#include "operations/ReportTexts.h"

#include "config/ConfigValues.h"
#include "device/DeviceCatalogue.h"
#include "messages/Messages.h"
#include "operations/DeviceIdCheck.h"

namespace vorel {

const char* const kOpenFailedText = TrNoop("ファイルを開けませんでした。");
const char* const kHexLoadFailedText = TrNoop("Hexファイルの読み込みに失敗しました。");
const char* const kReadFailedText = TrNoop("読み出し失敗");
const char* const kEraseDoneText = TrNoop("イレース完了");
const char* const kEraseFailedText = TrNoop("イレース失敗");
const char* const kNothingToWriteText = TrNoop("書き込み対象のメモリーを選択してください。");
const char* const kNothingToCompareText = TrNoop("コンペア対象のメモリーを選択してください。");
const char* const kCompareMatchText = TrNoop("コンペア結果：一致");

namespace {

struct AreaTexts {
  const char* writeLine;
  const char* notPossible;
  const char* mismatchHeading;
  const char* readFormat;
  const char* compareFormat;
};

// Program, configuration, data. The area names are spelled as the reports have always
// spelled them: "コンフィグ" in the not-possible text, "コンフィグレーション" elsewhere.
constexpr AreaTexts kAreaTexts[3] = {
    {TrNoop("プログラムメモリー : "), TrNoop("プログラムメモリーをコンペアできませんでした。"),
     TrNoop("コンペア結果：不一致\nプログラムメモリー\n"), TrNoop("読み出しデータ\t%04XH\n"),
     TrNoop("コンペアデータ\t%04XH\n")},
    {TrNoop("コンフィグレーションメモリー : "), TrNoop("コンフィグメモリーをコンペアできませんでした。"),
     TrNoop("コンペア結果：不一致\nコンフィグレーションメモリー\n"), TrNoop("読み出しデータ\t%04XH\n"),
     TrNoop("コンペアデータ\t%04XH\n")},
    {TrNoop("データメモリー : "), TrNoop("データメモリーをコンペアできませんでした。"),
     TrNoop("コンペア結果：不一致\nデータメモリー\n"), TrNoop("読み出しデータ\t%02XH\n"),
     TrNoop("コンペアデータ\t%02XH\n")},
};

const AreaTexts& TextsOf(MemoryArea area) { return kAreaTexts[static_cast<int>(area)]; }

std::string OwnerNames(const DeviceIdCheck& check) {
  std::string names;
  for (const int index : check.owners)
    names += (names.empty() ? "" : ", ") + std::string(kDeviceCatalogue[static_cast<std::size_t>(index)].name);
  return names;
}

}  // namespace

CWriteReport::CWriteReport() : text(Tr("書き込み結果\n")) {}

void CWriteReport::Begin(MemoryArea area) {
  // Every area line but the program's starts a new line, even as the first one.
  if (area != MemoryArea::Program) text += "\n";
  text += Tr(TextsOf(area).writeLine);
}

void CWriteReport::End(bool ok) { text += ok ? Tr("完了") : Tr("失敗"); }

const char* CompareNotPossibleText(MemoryArea area) { return Tr(TextsOf(area).notPossible); }

std::string MismatchText(MemoryArea area, const CompareResult& result) {
  const AreaTexts& texts = TextsOf(area);
  return Tr(texts.mismatchHeading) + TrFormat("アドレス　　　\t%04XH\n", result.address) +
         TrFormat(texts.readFormat, result.actual) + TrFormat(texts.compareFormat, result.expected);
}

std::string ProtectionText(const std::vector<SettingValue>& on, bool written) {
  std::string code;
  std::string data;
  for (const SettingValue& value : on) {
    std::string& names = IsDataProtection(*value.setting) ? data : code;
    names += (names.empty() ? "" : ", ") + std::string(value.setting->name);
  }
  const char* c = code.c_str();
  const char* d = data.c_str();
  if (written) {
    if (data.empty())
      return TrFormat("書き込むコンフィグレーションで %s (コードプロテクト) がオンになります: プログラムメモリーは 0 "
                      "として読み出され、元に戻せるのはイレースだけです",
                      c);
    if (code.empty())
      return TrFormat("書き込むコンフィグレーションで %s (データ EEPROM プロテクト) がオンになります: データ EEPROM "
                      "は 0 として読み出され、元に戻せるのはイレースだけです",
                      d);
    return TrFormat("書き込むコンフィグレーションで %s (コードプロテクト) と %s (データ EEPROM プロテクト) がオンに"
                    "なります: プログラムメモリーとデータ EEPROM は 0 として読み出され、元に戻せるのはイレースだけです",
                    c, d);
  }
  if (data.empty())
    return TrFormat("チップのコンフィグレーションで %s (コードプロテクト) がオンです: プログラムメモリーは 0 として"
                    "読み出され、元に戻せるのはイレースだけです",
                    c);
  if (code.empty())
    return TrFormat("チップのコンフィグレーションで %s (データ EEPROM プロテクト) がオンです: データ EEPROM は 0 と"
                    "して読み出され、元に戻せるのはイレースだけです",
                    d);
  return TrFormat("チップのコンフィグレーションで %s (コードプロテクト) と %s (データ EEPROM プロテクト) がオンです: "
                  "プログラムメモリーとデータ EEPROM は 0 として読み出され、元に戻せるのはイレースだけです",
                  c, d);
}

std::string CalibrationKeptText(std::uint32_t address) {
  return TrFormat("OSCCAL %04XH: 保持しているので、コンペアしません", address);
}

std::string CalibrationMismatchText(std::uint32_t address) {
  return TrFormat("%04XH はキャリブレーションワード OSCCAL で、キャリブレーションを保持している間はチップが保持します。"
                  "--skip-calibration-compare (キャリブレーションデータをコンペアしない) でコンペアから除けます\n",
                  address);
}

std::string DataConflictText(const MemoryLayout& layout, std::uint32_t index, std::uint32_t programValue,
                             std::uint32_t dataValue) {
  return TrFormat("データ EEPROM のバイト %04XH は、プログラムファイルでは %02XH、データファイルでは %02XH です",
                  layout.dataBase + index, programValue, dataValue);
}

std::string DeviceIdMismatchLine(const DeviceIdCheck& check) {
  const std::uint16_t found = check.silicon.id;
  const char* name = check.layout->name.c_str();
  if (check.owners.empty())
    return TrFormat("ソケットのデバイスのIDは 0x%04X、%s のIDは 0x%04X です", found, name, check.layout->deviceId);
  return TrFormat("ソケットのデバイスのIDは 0x%04X、%s のIDは 0x%04X です (0x%04X は %s)", found, name,
                  check.layout->deviceId, found, OwnerNames(check).c_str());
}

std::string DeviceIdUnreadableLine() { return TrFormat("デバイスIDを読み出せませんでした: %s", Tr(kReadFailedText)); }

std::string DeviceIdQuestion(const DeviceIdCheck& check) {
  const MemoryLayout& layout = *check.layout;
  const std::string owners = OwnerNames(check);
  if (owners.empty())
    return TrFormat("ソケットのデバイスのIDは %04XH です。\n%sのデバイスIDは %04XH です。\n書き込みますか？",
                    check.silicon.id, layout.name.c_str(), layout.deviceId);
  return TrFormat("ソケットのデバイスのIDは %04XH (%s) です。\n%sのデバイスIDは %04XH です。\n書き込みますか？",
                  check.silicon.id, owners.c_str(), layout.name.c_str(), layout.deviceId);
}

}  // namespace vorel
