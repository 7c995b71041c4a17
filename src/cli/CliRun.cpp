#include "cli/CliRun.h"

#include <sstream>

#include "cli/BlankCheck.h"
#include "cli/IdentifyCommand.h"
#include "device/Checksum.h"
#include "link/PortNames.h"
#include "link/PosixSerialDevice.h"
#include "link/Startup.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"
#include "operations/DeviceSetup.h"

namespace vorel {

CliRun::CliRun(const CliJob& job, const PortPlan& plan, std::ostream& out, std::ostream& err, IProgressView* progress,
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

void CliRun::Error(const std::string& text) {
  if (firstError.empty() && !text.starts_with(Tr("警告: "))) {
    firstError = text;
    for (char& c : firstError)
      if (c == '\n' || c == '\t') c = ' ';
  }
  PrintPrefixed(err, text);
}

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
    case CliCommand::Config: return Finish(ShowConfig());
    case CliCommand::Devices:
    case CliCommand::Ports:
    case CliCommand::None: break;
  }
  return Finish(kExitUsage);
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
          Error(TrFormat("シミュレーターには %s のチップがありません", DeviceName().c_str()));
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
    ISleeper* sleeper = env.sleeper ? env.sleeper : simulatedPauses ? &*simulatedPauses : nullptr;
    device = SetUpDevice(FindDevice(entry->name), port.get(), &options, &tracker,
                         {.messages = &linkMessages, .sleeper = sleeper});
    if (!device) {
      Error(TrFormat("このビルドには %s の書き込み手順がありません", DeviceName().c_str()));
      return kExitFailed;
    }
    if (env.interrupt) env.interrupt->Attach(device.get(), &tracker);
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

bool CliRun::Connect() {
  if (args.sim) return ConnectPath(*port, Tr("シミュレーター"), linkMessages);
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
  if (code != kExitOk && port && port->Failure() == LinkFailure::UnexpectedInput) Error(Tr(kUnexpectedInputText));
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
  const char* after = !reachedProgrammer ? Tr("。プログラマーには何も送っていません")
                      : args.command == CliCommand::Version
                          ? Tr("。実行中のコマンドを終えてポートを閉じました")
                          : Tr("。実行中のコマンドを終え、ターゲットの電源を切ってポートを閉じました");
  const char* command = CommandName(args.command);
  const std::string signal = env.interrupt->SignalName();
  Error(operation.empty()
            ? TrFormat("%s は %s で中断されました%s", command, signal.c_str(), after)
            : TrFormat("%s は %s で中断されました (%s)%s", command, signal.c_str(), operation.c_str(), after));
}

void CliRun::PrintReport(const OperationResult& result) {
  for (const ReportLine& line : result.report) {
    if (line.icon == MessageIcon::Information)
      out << line.text << "\n" << std::flush;
    else
      Error(line.text);
  }
}

int CliRun::ExitCode(const OperationResult& result) {
  switch (result.status) {
    case OperationStatus::Done: return kExitOk;
    case OperationStatus::Mismatch: return kExitMismatch;
    case OperationStatus::Failed:
    case OperationStatus::Refused: break;
  }
  return kExitFailed;
}

void CliRun::PrintChecksum() {
  if (args.areas.ProgramFile()) out << ChecksumText(ProgramChecksum(*image)) << "\n" << std::flush;
}

int CliRun::Version() {
  std::uint8_t version[4] = {};
  if (!port->GetFirmwareVersion(version)) {
    Error(Tr("プログラマーがファームウェアのバージョンを返しませんでした"));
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
  for (const char* name : {areas.program ? Tr("プログラムメモリー") : nullptr,
                           areas.config ? Tr("コンフィグレーションメモリー") : nullptr,
                           areas.data ? Tr("データメモリー") : nullptr})
    if (name) out << TrFormat("%s: ブランク\n", name);
  return kExitOk;
}

}  // namespace vorel
