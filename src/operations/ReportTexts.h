#pragma once
// The texts of the memory operations' reports, the same in the window's boxes and in
// vorel-cli's output. Every one of them is spelled out in ReportTexts.cpp and nowhere else.

#include <string>
#include <vector>

#include "device/TargetDevice.h"
#include "operations/MemoryArea.h"

namespace vorel {

struct DeviceIdCheck;
struct SettingValue;

extern const char* const kOpenFailedText;          // "ファイルを開けませんでした。"
extern const char* const kHexLoadFailedText;       // "Hexファイルの読み込みに失敗しました。"
extern const char* const kReadFailedText;          // "読み出し失敗"
extern const char* const kEraseDoneText;           // "イレース完了"
extern const char* const kEraseFailedText;         // "イレース失敗"
extern const char* const kNothingToWriteText;      // no write box checked
extern const char* const kNothingToCompareText;    // no compare box checked
extern const char* const kCompareMatchText;        // "コンペア結果：一致"

// The write report, built up area by area: "書き込み結果\n" then one line an area.
class CWriteReport {
 public:
  CWriteReport();
  // "プログラムメモリー : " and the like; the first line without a line break before it.
  void Begin(MemoryArea area);
  // "完了" or "失敗" after the area begun last.
  void End(bool ok);
  const std::string& Text() const { return text; }

 private:
  std::string text;
};

// The area's "could not compare" text.
const char* CompareNotPossibleText(MemoryArea area);
// The mismatch report: heading, address, the value read, the value compared, each on a line of its own.
std::string MismatchText(MemoryArea area, const CompareResult& result);

// The protection settings a configuration turns on and what they mean: "the configuration
// written turns on CP (code protection): program memory will read as zeros, and only an erase
// takes it off". `written`: of a write; else of a chip read.
std::string ProtectionText(const std::vector<SettingValue>& on, bool written);
// A compare that leaves out the kept calibration word: "OSCCAL 03FFH: kept, not compared".
std::string CalibrationKeptText(std::uint32_t address);
// Added to a mismatch at the calibration word: what it is and the option that leaves it out.
std::string CalibrationMismatchText(std::uint32_t address);

// A data EEPROM byte that a program file and a data file give differently: "data EEPROM byte
// 0010H is 12H in the program file and 34H in the data file".
std::string DataConflictText(const MemoryLayout& layout, std::uint32_t index, std::uint32_t programValue,
                             std::uint32_t dataValue);

// vorel-cli's line for a chip of another device ID: "device ID 0x1060 in the socket, PIC16F648A
// is 0x1100 (0x1060 is PIC16F628A)".
std::string DeviceIdMismatchLine(const DeviceIdCheck& check);
// The same when the ID could not be read.
std::string DeviceIdUnreadableLine();
// The window's question before it writes into a chip of another device ID; it ends "書き込みますか？".
std::string DeviceIdQuestion(const DeviceIdCheck& check);

}  // namespace vorel
