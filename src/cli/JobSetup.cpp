// What every port of one command shares, checked and loaded once before the first port
// starts: the areas, the files, the serial number's place, the fingerprints and the
// production log.

#include <algorithm>

#include "cli/CliJob.h"
#include "cli/CliSeams.h"
#include "cli/ConfigCommand.h"
#include "cli/Sha256.h"
#include "messages/Messages.h"
#include "hexfile/FileAccess.h"
#include "operations/HexLoading.h"
#include "operations/ReportTexts.h"

namespace vorel {

namespace {

class CliJobSetup {
 public:
  CliJobSetup(CliJob& job, std::ostream& err) : job(job), args(job.args), err(err) {}
  int Prepare();

 private:
  bool DropMissingAreas();
  int LoadFiles();
  int ReportHexLoad(const std::string& path, const CHexErrorAnswer& answers, const HexLoadResult& loaded);
  int PrepareSerials();
  int PrepareResultsLog();

  void Error(const std::string& text) { PrintPrefixed(err, text); }
  std::string DeviceName() const { return std::string(job.entry->name); }

  CliJob& job;
  CliArguments& args;
  std::ostream& err;
};

int CliJobSetup::Prepare() {
  if (!job.entry || args.command == CliCommand::Version || args.command == CliCommand::Identify) return kExitOk;
  job.layout = CatalogueLayout(*job.entry);
  if (!DropMissingAreas()) return kExitUsage;
  if (const int code = LoadFiles(); code != kExitOk) return code;
  if (const int code = PrepareSerials(); code != kExitOk) return code;
  return PrepareResultsLog();
}

// Areas the chip does not have are skipped, as the window disables their boxes.
bool CliJobSetup::DropMissingAreas() {
  if (args.command == CliCommand::Erase) return true;
  const MemoryLayout& layout = job.layout;
  if (args.areas.data && layout.dataSize == 0) {
    args.areas.data = false;
    // blank-check and read look at every area the chip has unless told otherwise.
    const bool allByDefault = args.command == CliCommand::BlankCheck || args.command == CliCommand::Read;
    if (!allByDefault || args.areasGiven)
      Error(TrFormat("%s にはデータメモリーがありません: data を飛ばします", DeviceName().c_str()));
  }
  // The dsPIC30F erase writes the default oscillator, watchdog, brown-out and debugger
  // settings: its configuration registers never hold the erased value.
  if (args.command == CliCommand::BlankCheck && args.areas.config && layout.family == Family::DsPic30) {
    args.areas.config = false;
    if (args.areasGiven)
      Error(TrFormat("%s: コンフィグレーションレジスターはイレースされません: config を飛ばします",
                     DeviceName().c_str()));
  }
  if (args.areas.Any()) return true;
  switch (args.command) {
    case CliCommand::Write: Error(Tr(kNothingToWriteText)); break;
    case CliCommand::Verify: Error(Tr(kNothingToCompareText)); break;
    case CliCommand::BlankCheck: Error(Tr("調べるメモリー領域が残っていません")); break;
    default: Error(Tr("読み出すメモリー領域が残っていません")); break;
  }
  return false;
}

int CliJobSetup::LoadFiles() {
  const bool configFile = args.command == CliCommand::Config && !args.programFile.empty();
  if (args.command != CliCommand::Write && args.command != CliCommand::Verify && !configFile) return kExitOk;
  job.files.emplace(&job.layout);
  HexLoadResult program;
  if (!args.programFile.empty()) {
    CHexErrorAnswer answers(args.ignoreHexErrors);
    program = LoadProgramFile(args.programFile, answers, *job.files);
    if (const int code = ReportHexLoad(args.programFile, answers, program); code != kExitOk) return code;
    // EEPROM records in the program file make data one of the default areas, as a data file does.
    if (program.carriesData && !args.areasGiven && job.layout.dataSize > 0 && !configFile) args.areas.data = true;
  }
  if (args.areas.data && args.dataFile.empty() && !program.carriesData) {
    Error(TrFormat("%s にはデータ EEPROM のレコードがありません: --areas data には --data DATA.hex が必要です",
                   args.programFile.c_str()));
    return kExitFileError;
  }
  if (args.areas.data && !args.dataFile.empty()) {
    CHexErrorAnswer answers(args.ignoreHexErrors);
    const HexLoadResult loaded = LoadDataFile(args.dataFile, answers, *job.files, &program);
    if (const int code = ReportHexLoad(args.dataFile, answers, loaded); code != kExitOk) return code;
  }
  return ApplyConfigAssignments(args, *job.entry, *job.files, err);
}

int CliJobSetup::ReportHexLoad(const std::string& path, const CHexErrorAnswer& answers, const HexLoadResult& loaded) {
  if (loaded.status == HexLoadStatus::CannotOpen) {
    Error(path + ": " + Tr(kOpenFailedText) + " (" + loaded.openError + ")");
    return kExitFileError;
  }
  for (const std::string& text : answers.errors) {
    if (loaded.Loaded()) {
      Error(Tr("警告: ") + path + ": " + text);
      Error(TrFormat("警告: %s: --ignore-hex-errors: このエラーとそれ以降のエラーを飛ばして続けます", path.c_str()));
    } else {
      Error(path + ": " + text);
    }
  }
  // A file with neither data nor an end record (an empty file, a file of another format)
  // would report success for nothing; a file of the end record alone is a blank image.
  if (loaded.status == HexLoadStatus::NoRecords) {
    Error(TrFormat("%s にデータがありません", path.c_str()));
    return kExitFileError;
  }
  if (!loaded.conflict.empty()) Error(path + ": " + loaded.conflict);
  if (!loaded.Loaded()) {
    Error(path + ": " + Tr(kHexLoadFailedText));
    return kExitFileError;
  }
  return kExitOk;
}

int CliJobSetup::PrepareSerials() {
  const SerialArguments& serial = args.serial;
  if (!serial.on) return kExitOk;
  std::string error;
  if (!CheckSerialPlacement(*job.entry, *job.files, serial, error)) {
    Error(error);
    return kExitUsage;
  }
  const bool program = serial.format != SerialFormat::Bytes;
  if (program ? !args.areas.program : !args.areas.data) {
    Error(program ? Tr("--serial-format retlw と word は番号をプログラムメモリーに書きますが、--areas にありません")
                  : Tr("--serial-format bytes は番号をデータメモリーに書くので、--data DATA.hex が必要です"));
    return kExitUsage;
  }
  job.serials = std::make_unique<CSerialSource>(serial);
  // Refused before any chip is touched: a number found not to fit only when a chip's write
  // begins would leave that chip erased and unwritten.
  int code = kExitOk;
  if (!job.serials->CheckNumbersLeft(std::max<std::size_t>(1, args.ports.size()), code, error)) {
    Error(error);
    return code;
  }
  return kExitOk;
}

int CliJobSetup::PrepareResultsLog() {
  if (args.resultsLog.empty()) return kExitOk;
  std::string error;
  const bool ok = (args.programFile.empty() || Sha256OfFile(args.programFile, job.programSha256, error)) &&
                  (!args.areas.data || args.dataFile.empty() || Sha256OfFile(args.dataFile, job.dataSha256, error));
  if (!ok) {
    Error(error);
    return kExitFileError;
  }
  job.results.emplace(args.resultsLog);
  return kExitOk;
}

}  // namespace

int PrepareJob(CliJob& job, std::ostream& err) { return CliJobSetup(job, err).Prepare(); }

constexpr const char* kCannotWriteFormat = TrNoop("%s に書き込めません: %s");

int CheckOutputs(const CliJob& job, const std::vector<PortPlan>& plans, std::ostream& err) {
  const CliArguments& args = job.args;
  const bool read = args.command == CliCommand::Read;
  struct Output {
    const std::string& path;
    const char* format;  // as the later write's message says it: the path, then the reason
    bool replaced;
    bool used;
  };
  std::vector<Output> outputs{
      {args.resultsLog, TrNoop("結果ログ %s に書き込めません: %s"), false, !args.resultsLog.empty()}};
  for (const PortPlan& plan : plans) {
    outputs.push_back({plan.logFile, TrNoop("ログ %s に書き込めません: %s"), false, !plan.logFile.empty()});
    // Without --data-out, read puts the data EEPROM into the program file.
    const bool dataOwnFile = read && args.areas.data && !plan.dataOut.empty();
    const bool programFile = read && (args.areas.ProgramFile() || (args.areas.data && plan.dataOut.empty()));
    outputs.push_back(
        {plan.programOut, kCannotWriteFormat, true, programFile && !plan.programOut.empty() && plan.programOut != "-"});
    outputs.push_back({plan.dataOut, kCannotWriteFormat, true, dataOwnFile});
  }
  int code = kExitOk;
  for (const Output& output : outputs) {
    std::string reason;
    if (!output.used || CheckOutputWritable(output.path, output.replaced, reason)) continue;
    PrintPrefixed(err, TrFormat(output.format, output.path.c_str(), reason.c_str()));
    code = kExitFileError;
  }
  return code;
}

}  // namespace vorel
