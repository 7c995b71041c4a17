// What every port of one command shares, checked and loaded once before the first port
// starts: the areas, the files, the serial number's place, the fingerprints and the
// production log.

#include "cli/CliJob.h"
#include "cli/CliSeams.h"
#include "cli/ConfigCommand.h"
#include "cli/Sha256.h"
#include "messages/Messages.h"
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
    // blank-check looks at every area the chip has unless told otherwise.
    if (args.command != CliCommand::BlankCheck || args.areasGiven)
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
  if (args.areas.ProgramFile()) {
    CHexErrorAnswer answers(args.ignoreHexErrors);
    const HexLoadResult loaded = LoadProgramFile(args.programFile, answers, *job.files);
    if (const int code = ReportHexLoad(args.programFile, answers, loaded); code != kExitOk) return code;
  }
  if (args.areas.data) {
    CHexErrorAnswer answers(args.ignoreHexErrors);
    const HexLoadResult loaded = LoadDataFile(args.dataFile, answers, *job.files);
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
  if (!loaded.Loaded()) {
    Error(path + ": " + Tr(kHexLoadFailedText));
    return kExitFileError;
  }
  // Writing or comparing a file without data would report success for nothing (a file of
  // the wrong format, say); the window loads it as a blank image, a script is told.
  if (loaded.dataRecords == 0) {
    Error(TrFormat("%s にデータがありません", path.c_str()));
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

}  // namespace vorel
