#include "cli/VorelCli.h"

#include <functional>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/BlankCheck.h"
#include "cli/CliArguments.h"
#include "cli/CliJob.h"
#include "cli/CliSeams.h"
#include "cli/PortsCommand.h"
#include "cli/Gang.h"
#include "cli/ResultsLog.h"
#include "cli/SerialNumbers.h"
#include "cli/Sha256.h"
#include "cli/IdentifyCommand.h"
#include "device/Checksum.h"
#include "cli/RunInterrupt.h"
#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "hexfile/HexFileWriter.h"
#include "hexfile/HexImageReader.h"
#include "link/PortNames.h"
#include "link/PosixSerialDevice.h"
#include "link/ProgrammerPort.h"
#include "link/Startup.h"
#include "link/TextFormat.h"
#include "sim/InProcessSerialDevice.h"
#include "sim/Programmer.h"

namespace vorel {

namespace {

constexpr std::size_t kDeviceIdIndex = 6;  // configuration element at 0x2006

// One area's compare as the window reports it.
struct CompareStep {
  bool (CTargetDevice::*compare)(const std::uint8_t*, CompareResult*);
  const char* notPossible;
  const char* heading;
  const char* valueFormat;  // the read-data and compare-data lines
};

constexpr CompareStep kCompareProgram{&CTargetDevice::CompareProgram, "プログラムメモリーをコンペアできませんでした。",
                                      "コンペア結果：不一致\nプログラムメモリー\n", "%04XH"};
constexpr CompareStep kCompareConfig{&CTargetDevice::CompareConfig, "コンフィグメモリーをコンペアできませんでした。",
                                     "コンペア結果：不一致\nコンフィグレーションメモリー\n", "%04XH"};
constexpr CompareStep kCompareData{&CTargetDevice::CompareData, "データメモリーをコンペアできませんでした。",
                                   "コンペア結果：不一致\nデータメモリー\n", "%02XH"};

// The link's error boxes, as every other error of the run.
class CRunMessages : public IMessageSink {
 public:
  explicit CRunMessages(std::function<void(const std::string&)> report) : report(std::move(report)) {}
  MessageResult ShowMessage(const std::string& text, const std::string&, MessageIcon, MessageButtons buttons) override {
    report(text);
    return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
  }

 private:
  std::function<void(const std::string&)> report;
};

// The chip's ID and silicon revision in an ID word as read, by the device's revision bits.
SiliconId SiliconIdOf(const MemoryLayout& layout, std::uint16_t word) {
  return {static_cast<std::uint16_t>(word & ~layout.revisionMask), static_cast<std::uint16_t>(word & layout.revisionMask)};
}

// One command on one port, from opening the port to closing it.
class CliRun {
 public:
  CliRun(const CliJob& job, const PortPlan& plan, std::ostream& out, std::ostream& err, IProgressView* progress,
         const CliEnvironment& env)
      : job(job), args(job.args), env(env), out(out), err(err), entry(job.entry),
        linkMessages([this](const std::string& text) { Error(text); }), tracker(progress),
        injectedSimulator(plan.simulator) {
    args.ports = plan.port.empty() ? std::vector<std::string>{} : std::vector<std::string>{plan.port};
    args.simState = plan.simState;
    args.logFile = plan.logFile;
    args.programOut = plan.programOut;
    args.dataOut = plan.dataOut;
  }

  int Run();

  // What the production log and the gang's table tell of this run.
  const std::string& FirstError() const { return firstError; }
  const std::optional<SiliconId>& ChipId() const { return siliconId; }
  const std::optional<std::uint64_t>& Serial() const { return serial; }
  const std::string& Note() const { return note; }

 private:
  // Everything between the checked command line and the command: simulator, port, device, log.
  int Prepare();
  bool Connect();
  int Finish(int code);
  bool Interrupted() const { return env.interrupt && env.interrupt->Raised(); }
  void ReportInterrupt(bool reachedProgrammer);

  int Version();
  int Identify();
  int Read();
  int Erase();
  int EraseFailed();
  int Write();
  int WriteAreas();
  int TakeSerial();
  void GiveBackSerial();
  int CheckDeviceId();
  int Verify();
  int BlankCheck();
  // The loaded program file's checksum, as the window shows it under the program list.
  void PrintChecksum();
  // The compares of the given areas; prints only what does not match.
  int Compare(const AreaSet& which);

  void Error(const std::string& text) {
    if (firstError.empty() && !text.starts_with("warning: ")) firstError = OneLine(text);
    PrintPrefixed(err, text);
  }
  static std::string OneLine(std::string text) {
    for (char& c : text)
      if (c == '\n' || c == '\t') c = ' ';
    return text;
  }
  std::string DeviceName() const { return std::string(entry->name); }

  const CliJob& job;
  CliArguments args;
  const CliEnvironment& env;
  std::ostream& out;
  std::ostream& err;

  const DeviceEntry* entry = nullptr;
  ProgrammerOptions options;
  CRunMessages linkMessages;
  // The port's progress (drawn or not), which an interrupt's report names.
  COperationTracker tracker;
  std::optional<CFileTrafficLog> log;
  zentrix::Programmer* injectedSimulator;
  std::unique_ptr<zentrix::Programmer> ownSimulator;
  zentrix::Programmer* simulator = nullptr;
  // With --sim the devices' pauses move the simulated chip's clock instead of sleeping.
  std::optional<zentrix::InProcessSleeper> simulatedPauses;
  bool saveSimulator = false;
  std::unique_ptr<CProgrammerPort> port;
  CThreadSleeper ownSleeper;
  std::unique_ptr<CTargetDevice> device;
  std::optional<MemoryImage> image;

  std::string firstError;
  std::optional<SiliconId> siliconId;
  std::optional<std::uint64_t> serial;
  std::string note;
};

// Everything the ports share, checked and loaded once: the areas, the files, the serial
// number's place, the fingerprints and the production log.
class CliJobSetup {
 public:
  CliJobSetup(CliJob& job, std::ostream& err) : job(job), args(job.args), err(err) {}
  int Prepare();

 private:
  bool DropMissingAreas();
  int LoadFiles();
  int LoadProgramFile(MemoryImage& loaded);
  int LoadDataFile(MemoryImage& loaded);
  bool ReportHexLoad(const std::string& path, const CHexErrorAnswer& answers, bool loaded, std::int64_t dataRecords);
  int PrepareSerials();
  int PrepareResultsLog();

  void Error(const std::string& text) { PrintPrefixed(err, text); }
  std::string DeviceName() const { return std::string(job.entry->name); }

  CliJob& job;
  CliArguments& args;
  std::ostream& err;
};

int CliRun::Run() {
  if (const int code = Prepare(); code != kExitOk) return Finish(code);
  switch (args.command) {
    case CliCommand::Version: return Finish(Version());
    case CliCommand::Read: return Finish(Read());
    case CliCommand::Erase: return Finish(Erase());
    case CliCommand::Write: return Finish(Write());
    case CliCommand::Verify: return Finish(Verify());
    case CliCommand::BlankCheck: return Finish(BlankCheck());
    case CliCommand::Identify: return Finish(Identify());
    case CliCommand::Devices:
    case CliCommand::Ports:
    case CliCommand::None: break;
  }
  return Finish(kExitUsage);
}

int ListDevices(std::ostream& out) {
  out << "index  name           family     pins  program  config   data\n";
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& row = kDeviceCatalogue[index];
    out << FormatText("%5d  %-14s %-9s %5d %8u %7u %6u\n", index, std::string(row.name).c_str(), FamilyName(row.family),
                  row.pinCount, row.programWords, row.configWords, row.dataSize);
  }
  return kExitOk;
}

int CliRun::Prepare() {
  options.keepCalibration = args.keepCalibration ? 1 : 0;
  options.skipCalibrationCompare = args.skipCalibrationCompare ? 1 : 0;
  options.skipBlank = args.skipBlank ? 1 : 0;

  if (args.sim) {
    simulator = injectedSimulator;
    if (!simulator) {
      std::unique_ptr<zentrix::Chip> chip;
      if (entry) {
        chip = zentrix::CreateChip(entry->name);
        if (!chip) {
          Error("the simulator has no " + DeviceName() + " chip");
          return kExitFailed;
        }
      }
      ownSimulator = std::make_unique<zentrix::Programmer>(std::move(chip));
      simulator = ownSimulator.get();
    }
    std::string error;
    if (!args.simState.empty() && !simulator->LoadState(args.simState, error)) {
      Error(error);
      return kExitFileError;
    }
    port = std::make_unique<CProgrammerPort>(&linkMessages, std::make_unique<zentrix::InProcessSerialDevice>(*simulator));
    simulatedPauses.emplace(*simulator);
  } else {
    port = std::make_unique<CProgrammerPort>(&linkMessages, std::make_unique<PosixSerialDevice>(env.serialTimeout));
  }

  if (args.command != CliCommand::Version && args.command != CliCommand::Identify) {
    device = CreateDevice(FindDevice(entry->name), port.get(), &options, &tracker);
    if (!device) {
      Error("this build has no programming algorithm for " + DeviceName());
      return kExitFailed;
    }
    if (env.interrupt) env.interrupt->Attach(device.get(), &tracker);
    device->SetMessageSink(&linkMessages);
    device->SetSleeper(env.sleeper ? env.sleeper : simulatedPauses ? &*simulatedPauses : nullptr);
    image.emplace(&device->Layout());
    if (job.files) image->CopyFrom(*job.files);
  }

  if (!args.logFile.empty()) {
    std::string error;
    log.emplace();
    if (!log->Open(args.logFile, error)) {
      log.reset();
      Error(error);
      return kExitFileError;
    }
    port->SetLogWindow(&*log);
  }
  saveSimulator = !args.simState.empty();
  if (Interrupted()) return kExitInterrupted;
  if (!Connect()) return kExitNoProgrammer;
  // As the window selects a device only once the programmer has answered: the dsPIC30F
  // family switches the target off here.
  if (device) device->Prepare();
  return kExitOk;
}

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
    if (args.command != CliCommand::BlankCheck || args.areasGiven) Error(DeviceName() + " has no data memory: data skipped");
  }
  // The dsPIC30F erase writes the default oscillator, watchdog, brown-out and debugger
  // settings: its configuration registers never hold the erased value.
  if (args.command == CliCommand::BlankCheck && args.areas.config && layout.family == Family::DsPic30) {
    args.areas.config = false;
    if (args.areasGiven) Error(DeviceName() + ": configuration registers are never erased: config skipped");
  }
  if (args.areas.Any()) return true;
  switch (args.command) {
    case CliCommand::Write: Error("書き込み対象のメモリーを選択してください。"); break;
    case CliCommand::Verify: Error("コンペア対象のメモリーを選択してください。"); break;
    case CliCommand::BlankCheck: Error("no memory area left to check"); break;
    default: Error("no memory area left to read"); break;
  }
  return false;
}

// As the window opens files: each into a fresh blank image, of which the program file
// gives the program and configuration areas and the data file the data area.
int CliJobSetup::LoadFiles() {
  if (args.command != CliCommand::Write && args.command != CliCommand::Verify) return kExitOk;
  job.files.emplace(&job.layout);
  MemoryImage* image = &*job.files;
  if (args.areas.ProgramFile()) {
    MemoryImage loaded(&job.layout);
    if (const int code = LoadProgramFile(loaded); code != kExitOk) return code;
    image->CopyProgramFrom(loaded);
    image->CopyConfigFrom(loaded);
  }
  if (args.areas.data) {
    MemoryImage loaded(&job.layout);
    if (const int code = LoadDataFile(loaded); code != kExitOk) return code;
    image->CopyDataFrom(loaded);
  }
  return kExitOk;
}

int CliJobSetup::LoadProgramFile(MemoryImage& loaded) {
  CHexErrorAnswer answers(args.ignoreHexErrors);
  CHexImageReader reader(answers);
  if (!reader.Open(args.programFile)) {
    Error(args.programFile + ": ファイルを開けませんでした。 (" + reader.OpenError() + ")");
    return kExitFileError;
  }
  const bool ok = reader.ReadIntoImage(loaded, job.layout);
  return ReportHexLoad(args.programFile, answers, ok, reader.DataRecordsRead()) ? kExitOk : kExitFileError;
}

int CliJobSetup::LoadDataFile(MemoryImage& loaded) {
  CHexErrorAnswer answers(args.ignoreHexErrors);
  CHexFileReader reader(answers);
  if (!reader.Open(args.dataFile)) {
    Error(args.dataFile + ": ファイルを開けませんでした。 (" + reader.OpenError() + ")");
    return kExitFileError;
  }
  const bool ok = reader.ReadIntoBuffer(loaded.Data(), job.layout.dataSize);
  return ReportHexLoad(args.dataFile, answers, ok, reader.DataRecordsRead()) ? kExitOk : kExitFileError;
}

bool CliJobSetup::ReportHexLoad(const std::string& path, const CHexErrorAnswer& answers, bool loaded,
                                std::int64_t dataRecords) {
  for (const std::string& text : answers.errors) {
    if (loaded) {
      Error("warning: " + path + ": " + text);
      Error("warning: " + path + ": --ignore-hex-errors: going on past this and every later error");
    } else {
      Error(path + ": " + text);
    }
  }
  if (!loaded) {
    Error(path + ": Hexファイルの読み込みに失敗しました。");
    return false;
  }
  // Writing or comparing a file without data would report success for nothing (a file of
  // the wrong format, say); the window loads it as a blank image, a script is told.
  if (dataRecords == 0) {
    Error("no data in " + path);
    return false;
  }
  return true;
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
    Error(program ? "--serial-format retlw and word put the number into program memory: --areas leaves it out"
                  : "--serial-format bytes puts the number into data memory: it needs --data DATA.hex");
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

bool CliRun::Connect() {
  if (args.sim) return ConnectPath(*port, "simulator", linkMessages);
  const std::string name = args.ports.empty() ? FormatText("COM%d", kDefaultPortNumber) : args.ports.front();
  if (const int n = ComPortNumber(name)) return ConnectPort(*port, n, linkMessages);
  return ConnectPath(*port, name, linkMessages);
}

// The same end for every path once Prepare has begun: port closed, log and chip kept.
int CliRun::Finish(int code) {
  if (env.interrupt && device) env.interrupt->Detach(device.get());
  device.reset();
  const bool reachedProgrammer = port && port->IsConnected();
  // The window's texts do not tell why an operation failed; this one is worth knowing.
  if (code != kExitOk && port && port->Failure() == LinkFailure::UnexpectedInput) Error(kUnexpectedInputText);
  if (port) ShutdownPort(*port);
  std::string error;
  if (log && !log->Close(error)) {
    Error(error);
    if (code == kExitOk) code = kExitFileError;
  }
  if (saveSimulator && !simulator->SaveState(args.simState, error)) {
    Error(error);
    if (code == kExitOk) code = kExitFileError;
  }
  if (Interrupted()) {
    ReportInterrupt(reachedProgrammer);
    code = kExitInterrupted;
  }
  return code;
}

// Said last, once the port is closed and the log written.
void CliRun::ReportInterrupt(bool reachedProgrammer) {
  const std::string operation = env.interrupt->InterruptedOperation();
  const char* after = !reachedProgrammer ? "; nothing was sent to the programmer"
                      : args.command == CliCommand::Version
                          ? "; the command in flight was finished and the port closed"
                          : "; the command in flight was finished, the target switched off and the port closed";
  Error(std::string(CommandName(args.command)) + " interrupted by " + env.interrupt->SignalName() +
        (operation.empty() ? "" : " during " + operation) + after);
}

int CliRun::Version() {
  std::uint8_t version[4] = {};
  if (!port->GetFirmwareVersion(version)) {
    Error("the programmer did not report its firmware version");
    return kExitFailed;
  }
  note = FirmwareVersionText(version);
  out << note << "\n";
  return kExitOk;
}

// The chip's name, or why there is none, also goes to the port's line of a gang.
int CliRun::Identify() {
  std::ostringstream named;
  ISleeper& sleeper = env.sleeper ? *env.sleeper : simulatedPauses ? static_cast<ISleeper&>(*simulatedPauses) : ownSleeper;
  const int code = RunIdentify(*port, sleeper, named, [this](const std::string& text) { Error(text); });
  note = named.str().substr(0, named.str().find('\n'));
  out << named.str();
  return code;
}

int CliRun::Read() {
  MemoryImage working(&device->Layout());
  const AreaSet& areas = args.areas;
  // Program, configuration, data; the first failure ends the read and nothing is kept.
  const bool ok = (!areas.program || device->ReadProgram(working.Program())) &&
                  (!areas.config || device->ReadConfig(working.Config())) &&
                  (!areas.data || device->ReadData(working.Data()));
  if (!ok) {
    Error("読み出し失敗");
    return kExitFailed;
  }
  CHexFileWriter writer;
  if (areas.ProgramFile()) {
    const bool written =
        args.programOut.empty() || args.programOut == "-" ? writer.WriteImage(out, working)
                                                          : writer.WriteImage(args.programOut, working);
    if (!written) {
      Error(writer.Error());
      return kExitFileError;
    }
  }
  if (areas.data && !writer.WriteBuffer(args.dataOut, working.Data(), device->Layout().dataSize)) {
    Error(writer.Error());
    return kExitFileError;
  }
  return kExitOk;
}

int CliRun::Erase() {
  if (!device->Erase()) return EraseFailed();
  out << "イレース完了\n";
  return kExitOk;
}

int CliRun::EraseFailed() {
  Error("イレース失敗");
  // The one refusal a user can act on: protected program memory reads 0, so the factory
  // OSCCAL word cannot be read and kept, and the chip is left as it was.
  if (options.keepCalibration && entry->deviceClass == DeviceClass::Pic12F629)
    Error("a code-protected " + DeviceName() +
          " hides its OSCCAL calibration word and is not erased while calibration is kept; "
          "--no-keep-calibration erases it");
  return kExitFailed;
}

// As the window writes: program, data, configuration. A failed program or configuration
// write ends the write; a failed data write is reported and configuration still written.
// --verify compares program and data before the configuration is written: a configuration
// word that protects the code would hide them from any later compare.
int CliRun::Write() {
  PrintChecksum();
  if (const int code = CheckDeviceId(); code != kExitOk) return code;
  if (args.erase) {
    if (!device->Erase()) return EraseFailed();
    // Nothing reaches the chip between this erase and the writes below.
    device->SetErasedFirst(true);
  }
  if (const int code = TakeSerial(); code != kExitOk) return code;
  const int code = WriteAreas();
  if (code != kExitOk) GiveBackSerial();
  return code;
}

int CliRun::WriteAreas() {
  // A kept calibration word is the chip's own, not the file's: it is not compared.
  if (options.keepCalibration) options.skipCalibrationCompare = 1;
  const AreaSet& areas = args.areas;
  std::string report = "書き込み結果\n";
  const auto failed = [&] {
    Error(report + "失敗");
    return kExitFailed;
  };
  if (areas.program) {
    report += "プログラムメモリー : ";
    if (!device->WriteProgram(image->Program())) return failed();
    report += "完了";
  }
  bool dataFailed = false;
  if (areas.data) {
    report += "\nデータメモリー : ";
    dataFailed = !device->WriteData(image->Data());
    report += dataFailed ? "失敗" : "完了";
  }
  if (args.verify && !dataFailed && (areas.program || areas.data)) {
    if (const int code = Compare({areas.program, false, areas.data}); code != kExitOk) {
      out << report << "\n" << std::flush;
      return code;
    }
  }
  if (areas.config) {
    report += "\nコンフィグレーションメモリー : ";
    if (!device->WriteConfig(image->Config())) return failed();
    report += "完了";
  }
  if (dataFailed) {
    Error(report);
    return kExitFailed;
  }
  out << report << "\n" << std::flush;
  if (!args.verify) return kExitOk;
  if (areas.config) {
    if (const int code = Compare({false, true, false}); code != kExitOk) return code;
  }
  out << "コンペア結果：一致\n";
  return kExitOk;
}

// The next serial number goes into this chip's copy of the image just before its write
// begins; a chip whose write or verify fails gives it back for the next chip.
int CliRun::TakeSerial() {
  if (!job.serials) return kExitOk;
  std::uint64_t number = 0;
  int code = kExitOk;
  std::string error;
  if (!job.serials->Take(number, code, error)) {
    Error(error);
    return code;
  }
  PlaceSerial(*image, args.serial, number);
  serial = number;
  note = "serial " + std::to_string(number);
  out << "serial number " << number << "\n";
  return kExitOk;
}

void CliRun::GiveBackSerial() {
  if (!job.serials || !serial) return;
  std::string error;
  if (!job.serials->GiveBack(*serial, error)) Error("warning: " + error);
}

// A chip of another type in the socket would be programmed with the wrong algorithm.
int CliRun::CheckDeviceId() {
  const MemoryLayout& layout = device->Layout();
  if (layout.family != Family::Pic16 || layout.programWordBits != 14 || layout.deviceId == 0 ||
      layout.configWords <= kDeviceIdIndex) {
    return kExitOk;
  }
  MemoryImage scratch(&layout);
  if (!device->ReadConfig(scratch.Config())) {
    if (args.force) {
      Error("warning: the device ID could not be read; writing anyway (--force)");
      return kExitOk;
    }
    Error("the device ID could not be read: 読み出し失敗");
    return kExitFailed;
  }
  // The low bits of the ID word are the silicon revision: any revision of the chip will do.
  const auto word = static_cast<std::uint16_t>(scratch.ConfigAt(kDeviceIdIndex) & 0x3FFF);
  siliconId = SiliconIdOf(layout, word);
  if (OwnsDeviceId(*entry, word)) return kExitOk;
  const std::uint16_t found = siliconId->id;
  std::string text = FormatText("device ID 0x%04X in the socket, %s is 0x%04X", found, layout.name.c_str(),
                                layout.deviceId);
  std::string owners;
  for (const DeviceEntry& other : kDeviceCatalogue)
    if (other.family == Family::Pic16 && OwnsDeviceId(other, word)) owners += (owners.empty() ? "" : ", ") + std::string(other.name);
  if (!owners.empty()) text += " (0x" + FormatText("%04X", found) + " is " + owners + ")";
  if (args.force) {
    Error("warning: " + text + "; writing anyway (--force)");
    return kExitOk;
  }
  Error(text + "; --force writes anyway");
  return kExitFailed;
}

void CliRun::PrintChecksum() {
  if (args.areas.ProgramFile()) out << ChecksumText(ProgramChecksum(*image)) << "\n" << std::flush;
}

int CliRun::Verify() {
  PrintChecksum();
  if (const int code = Compare(args.areas); code != kExitOk) return code;
  out << "コンペア結果：一致\n";
  return kExitOk;
}

int CliRun::BlankCheck() {
  std::vector<NotBlank> found;
  std::string error;
  if (!CheckBlank(*device, *entry, args.areas, found, error)) {
    Error(error);
    return kExitFailed;
  }
  for (const NotBlank& area : found) Error(NotBlankText(area));
  if (!found.empty()) return kExitMismatch;
  const AreaSet& areas = args.areas;
  for (const char* name : {areas.program ? "program memory" : nullptr, areas.config ? "configuration memory" : nullptr,
                           areas.data ? "data memory" : nullptr})
    if (name) out << name << ": blank\n";
  return kExitOk;
}

// As the window compares: program, configuration, data, ending at the first mismatch.
int CliRun::Compare(const AreaSet& which) {
  const struct {
    bool on;
    const CompareStep& step;
    const std::uint8_t* buffer;
  } areas[] = {{which.program, kCompareProgram, image->Program()},
               {which.config, kCompareConfig, image->Config()},
               {which.data, kCompareData, image->Data()}};
  for (const auto& area : areas) {
    if (!area.on) continue;
    CompareResult result;
    if (!(device.get()->*area.step.compare)(area.buffer, &result) || !result.done) {
      Error(area.step.notPossible);
      return kExitFailed;
    }
    if (!result.match) {
      Error(std::string(area.step.heading) + FormatText("アドレス　　　\t%04XH\n", result.address) + "読み出しデータ\t" +
            FormatText(area.step.valueFormat, result.actual) + "\nコンペアデータ\t" +
            FormatText(area.step.valueFormat, result.expected));
      return kExitMismatch;
    }
  }
  return kExitOk;
}

// One port from start to end, with its line in the production log.
PortOutcome RunOnPort(const CliJob& job, const PortPlan& plan, std::ostream& out, std::ostream& err,
                      IProgressView* progress, const CliEnvironment& env) {
  const auto startedAt = std::chrono::system_clock::now();
  const auto started = std::chrono::steady_clock::now();
  CliRun run(job, plan, out, err, progress, env);
  PortOutcome outcome;
  outcome.code = run.Run();
  outcome.duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  outcome.firstError = run.FirstError();
  outcome.note = run.Note();
  if (!job.results) return outcome;
  ChipRecord record{.time = startedAt,
                    .port = plan.name,
                    .device = std::string(job.entry->name),
                    .siliconId = run.ChipId(),
                    .programSha256 = job.programSha256,
                    .dataSha256 = job.dataSha256,
                    .serial = run.Serial(),
                    .operations = Operations(job.args),
                    .exitCode = outcome.code,
                    .duration = outcome.duration,
                    .firstError = outcome.firstError};
  std::string error;
  if (!job.results->Append(record, error)) {
    PrintPrefixed(err, error);
    if (outcome.code == kExitOk) outcome.code = kExitFileError;
    if (outcome.firstError.empty()) outcome.firstError = error;
  }
  return outcome;
}

int RunJob(CliArguments parsed, const CliEnvironment& env) {
  if (parsed.command == CliCommand::Devices) return ListDevices(env.out);
  if (parsed.command == CliCommand::Ports) return RunPortsCommand(parsed, {PortsFolder()}, env.out, env.err);
  CliJob job;
  job.args = std::move(parsed);
  if (!job.args.device.empty()) {
    job.entry = FindDeviceEntry(FindDevice(job.args.device));
    if (!job.entry) {
      PrintPrefixed(env.err, "unknown device '" + job.args.device + "'; 'vorel-cli devices' lists the names");
      return kExitUsage;
    }
  }
  if (const int code = CliJobSetup(job, env.err).Prepare(); code != kExitOk) return code;
  std::vector<PortPlan> plans;
  std::string error;
  if (!PlanPorts(job.args, env, plans, error)) {
    PrintPrefixed(env.err, error);
    return kExitUsage;
  }
  const bool showProgress = env.errIsTerminal && !job.args.quiet;
  if (plans.size() == 1) {
    std::optional<CTerminalProgress> progress;
    if (showProgress) progress.emplace(env.err);
    return RunOnPort(job, plans[0], env.out, env.err, progress ? &*progress : nullptr, env).code;
  }
  std::vector<std::string> names;
  for (const PortPlan& plan : plans) names.push_back(plan.name);
  return RunGang(
      names, [&](std::size_t i, PortIo& io) { return RunOnPort(job, plans[i], io.out, io.err, io.progress, env); },
      env.out, env.err, showProgress);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
  CliArguments parsed;
  std::string error;
  if (!ParseCliArguments(args, parsed, error)) {
    PrintPrefixed(env.err, error);
    PrintPrefixed(env.err, "'vorel-cli --help' shows the commands and options");
    return kExitUsage;
  }
  if (parsed.help) {
    env.out << CliUsage();
    return kExitOk;
  }
  return RunJob(std::move(parsed), env);
}

}  // namespace vorel
