#include "cli/VorelCli.h"

#include <memory>
#include <optional>

#include "cli/CliArguments.h"
#include "cli/CliSeams.h"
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

// The chips report the device ID in bits 13-5; bits 4-0 are the silicon revision.
constexpr std::uint16_t kDeviceIdMask = 0x3FE0;
constexpr std::size_t kDeviceIdIndex = 6;  // configuration element at 0x2006

const char* FamilyName(std::int32_t family) {
  switch (family) {
    case 0: return "12/14-bit";
    case 1: return "PIC18F";
    case 2: return "dsPIC30F";
  }
  return "?";
}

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

class CliRun {
 public:
  CliRun(CliArguments arguments, const CliEnvironment& env)
      : args(std::move(arguments)), env(env), out(env.out), err(env.err), linkMessages(env.err) {}

  int Run();

 private:
  int ListDevices();
  // Everything between parsing and the command: simulator, port, device, files, log.
  int Prepare();
  bool DropMissingAreas();
  int LoadFiles();
  int LoadProgramFile(MemoryImage& loaded);
  int LoadDataFile(MemoryImage& loaded);
  bool ReportHexLoad(const std::string& path, const CHexErrorAnswer& answers, bool loaded);
  bool Connect();
  int Finish(int code);
  bool Interrupted() const { return env.interrupt && env.interrupt->Raised(); }
  void ReportInterrupt(bool reachedProgrammer);

  int Version();
  int Read();
  int Erase();
  int Write();
  int CheckDeviceId();
  int Verify();
  // The compares of the given areas; prints only what does not match.
  int Compare(const AreaSet& which);

  void Error(const std::string& text) { PrintPrefixed(err, text); }
  std::string DeviceName() const { return std::string(entry->name); }

  CliArguments args;
  const CliEnvironment& env;
  std::ostream& out;
  std::ostream& err;

  const DeviceEntry* entry = nullptr;
  ProgrammerOptions options;
  CStreamMessageSink linkMessages;
  std::optional<CTerminalProgress> progress;
  std::optional<CFileTrafficLog> log;
  std::unique_ptr<zentrix::Programmer> ownSimulator;
  zentrix::Programmer* simulator = nullptr;
  bool saveSimulator = false;
  std::unique_ptr<CProgrammerPort> port;
  std::unique_ptr<CTargetDevice> device;
  std::optional<MemoryImage> image;
};

int CliRun::Run() {
  if (args.command == CliCommand::Devices) return ListDevices();
  if (!args.device.empty()) {
    entry = FindDeviceEntry(FindDevice(args.device));
    if (!entry) {
      Error("unknown device '" + args.device + "'; 'vorel-cli devices' lists the names");
      return kExitUsage;
    }
  }
  if (const int code = Prepare(); code != kExitOk) return Finish(code);
  switch (args.command) {
    case CliCommand::Version: return Finish(Version());
    case CliCommand::Read: return Finish(Read());
    case CliCommand::Erase: return Finish(Erase());
    case CliCommand::Write: return Finish(Write());
    case CliCommand::Verify: return Finish(Verify());
    case CliCommand::Devices:
    case CliCommand::None: break;
  }
  return Finish(kExitUsage);
}

int CliRun::ListDevices() {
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
  // Drawn on a terminal only; otherwise it still knows the running operation for an interrupt.
  progress.emplace(err, env.errIsTerminal && !args.quiet);

  if (args.sim) {
    simulator = env.simulator;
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
  } else {
    port = std::make_unique<CProgrammerPort>(&linkMessages, std::make_unique<PosixSerialDevice>(env.serialTimeout));
  }

  if (args.command != CliCommand::Version) {
    device = CreateDevice(FindDevice(entry->name), port.get(), &options, &*progress);
    if (!device) {
      Error("this build has no programming algorithm for " + DeviceName());
      return kExitFailed;
    }
    if (env.interrupt) env.interrupt->Attach(device.get(), &*progress);
    device->SetMessageSink(&linkMessages);
    device->SetSleeper(env.sleeper);
    image.emplace(&device->Layout());
    if (!DropMissingAreas()) return kExitUsage;
    if (const int code = LoadFiles(); code != kExitOk) return code;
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

// Areas the chip does not have are skipped, as the window disables their boxes.
bool CliRun::DropMissingAreas() {
  if (args.command == CliCommand::Erase) return true;
  const MemoryLayout& layout = device->Layout();
  if (args.areas.data && layout.dataSize == 0) {
    args.areas.data = false;
    Error(DeviceName() + " has no data memory: data skipped");
  }
  if (args.areas.Any()) return true;
  switch (args.command) {
    case CliCommand::Write: Error("書き込み対象のメモリーを選択してください。"); break;
    case CliCommand::Verify: Error("コンペア対象のメモリーを選択してください。"); break;
    default: Error("no memory area left to read"); break;
  }
  return false;
}

// As the window opens files: each into a fresh blank image, of which the program file
// gives the program and configuration areas and the data file the data area.
int CliRun::LoadFiles() {
  if (args.command != CliCommand::Write && args.command != CliCommand::Verify) return kExitOk;
  if (args.areas.ProgramFile()) {
    MemoryImage loaded(&device->Layout());
    if (const int code = LoadProgramFile(loaded); code != kExitOk) return code;
    image->CopyProgramFrom(loaded);
    image->CopyConfigFrom(loaded);
  }
  if (args.areas.data) {
    MemoryImage loaded(&device->Layout());
    if (const int code = LoadDataFile(loaded); code != kExitOk) return code;
    image->CopyDataFrom(loaded);
  }
  return kExitOk;
}

int CliRun::LoadProgramFile(MemoryImage& loaded) {
  CHexErrorAnswer answers(args.ignoreHexErrors);
  CHexImageReader reader(answers);
  if (!reader.Open(args.programFile)) {
    Error(args.programFile + ": ファイルを開けませんでした。");
    return kExitFileError;
  }
  const bool ok = reader.ReadIntoImage(loaded, device->Layout());
  return ReportHexLoad(args.programFile, answers, ok) ? kExitOk : kExitFileError;
}

int CliRun::LoadDataFile(MemoryImage& loaded) {
  CHexErrorAnswer answers(args.ignoreHexErrors);
  CHexFileReader reader(answers);
  if (!reader.Open(args.dataFile)) {
    Error(args.dataFile + ": ファイルを開けませんでした。");
    return kExitFileError;
  }
  const bool ok = reader.ReadIntoBuffer(loaded.Data(), device->Layout().dataSize);
  return ReportHexLoad(args.dataFile, answers, ok) ? kExitOk : kExitFileError;
}

bool CliRun::ReportHexLoad(const std::string& path, const CHexErrorAnswer& answers, bool loaded) {
  for (const std::string& text : answers.errors) {
    if (loaded) {
      Error("warning: " + path + ": " + text);
      Error("warning: " + path + ": --ignore-hex-errors: going on past this and every later error");
    } else {
      Error(path + ": " + text);
    }
  }
  if (!loaded) Error(path + ": Hexファイルの読み込みに失敗しました。");
  return loaded;
}

bool CliRun::Connect() {
  if (args.sim) return ConnectPath(*port, "simulator", linkMessages);
  const std::string name = args.port.empty() ? FormatText("COM%d", kDefaultPortNumber) : args.port;
  if (const int n = ComPortNumber(name)) return ConnectPort(*port, n, linkMessages);
  return ConnectPath(*port, name, linkMessages);
}

// The same end for every path once Prepare has begun: port closed, log and chip kept.
int CliRun::Finish(int code) {
  if (env.interrupt) env.interrupt->Attach(nullptr, nullptr);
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
  out << FirmwareVersionText(version) << "\n";
  return kExitOk;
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
  if (!device->Erase()) {
    Error("イレース失敗");
    return kExitFailed;
  }
  out << "イレース完了\n";
  return kExitOk;
}

// As the window writes: program, data, configuration. A failed program or configuration
// write ends the write; a failed data write is reported and configuration still written.
// --verify compares program and data before the configuration is written: a configuration
// word that protects the code would hide them from any later compare.
int CliRun::Write() {
  if (const int code = CheckDeviceId(); code != kExitOk) return code;
  if (args.erase && !device->Erase()) {
    Error("イレース失敗");
    return kExitFailed;
  }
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

// A chip of another type in the socket would be programmed with the wrong algorithm.
int CliRun::CheckDeviceId() {
  const MemoryLayout& layout = device->Layout();
  if (layout.family != 0 || layout.programWordBits != 14 || layout.deviceId == 0 ||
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
  const std::uint16_t found = static_cast<std::uint16_t>(scratch.ConfigAt(kDeviceIdIndex) & kDeviceIdMask);
  const std::uint16_t expected = layout.deviceId & kDeviceIdMask;
  if (found == expected) return kExitOk;
  std::string text = FormatText("device ID 0x%04X in the socket, %s is 0x%04X", found, layout.name.c_str(), expected);
  std::string owners;
  for (const DeviceEntry& other : kDeviceCatalogue)
    if (other.family == 0 && other.deviceId != 0 && (other.deviceId & kDeviceIdMask) == found)
      owners += (owners.empty() ? "" : ", ") + std::string(other.name);
  if (!owners.empty()) text += " (0x" + FormatText("%04X", found) + " is " + owners + ")";
  if (args.force) {
    Error("warning: " + text + "; writing anyway (--force)");
    return kExitOk;
  }
  Error(text + "; --force writes anyway");
  return kExitFailed;
}

int CliRun::Verify() {
  if (const int code = Compare(args.areas); code != kExitOk) return code;
  out << "コンペア結果：一致\n";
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
  return CliRun(std::move(parsed), env).Run();
}

}  // namespace vorel
