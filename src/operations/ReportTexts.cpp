#include "operations/ReportTexts.h"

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
