#include "cli/VorelCli.h"

#include <chrono>
#include <optional>

#include "cli/CliJob.h"
#include "cli/CliRun.h"
#include "cli/CliSeams.h"
#include "cli/ConfigCommand.h"
#include "cli/Gang.h"
#include "cli/IdentifyCommand.h"
#include "cli/PortsCommand.h"
#include "device/DeviceCatalogue.h"
#include "link/PortNames.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

int ListDevices(std::ostream& out) {
  std::vector<std::vector<std::string>> rows{
      {Tr("番号"), Tr("名前"), Tr("ファミリー"), Tr("ピン"), Tr("プログラム"), Tr("コンフィグ"), Tr("データ")}};
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& row = kDeviceCatalogue[index];
    rows.push_back({std::to_string(index), std::string(row.name), FamilyName(row.family), std::to_string(row.pinCount),
                    std::to_string(row.programWords), std::to_string(row.configWords), std::to_string(row.dataSize)});
  }
  out << FormatColumns(rows, {{5, true, 0}, {14, false, 2}, {9, false, 1}, {5, true, 1}, {8, true, 1}, {7, true, 1},
                              {6, true, 1}});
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
      PrintPrefixed(env.err, TrFormat("デバイス '%s' はありません。'vorel-cli devices' で名前の一覧を表示します",
                                      job.args.device.c_str()));
      return kExitUsage;
    }
  }
  if (const int code = PrepareJob(job, env.err); code != kExitOk) return code;
  if (job.args.command == CliCommand::Config && (job.args.listSettings || job.files))
    return RunConfigWithoutChip(job, env.out, env.err);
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
    PrintPrefixed(env.err, Tr("'vorel-cli --help' でコマンドとオプションを表示します"));
    return kExitUsage;
  }
  if (parsed.help) {
    env.out << CliUsage();
    return kExitOk;
  }
  return RunJob(std::move(parsed), env);
}

}  // namespace vorel
