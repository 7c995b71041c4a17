#include "cli/VorelCli.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "cli/CliJob.h"
#include "cli/CliRun.h"
#include "cli/CliSeams.h"
#include "cli/ConfigCommand.h"
#include "cli/Gang.h"
#include "cli/IdentifyCommand.h"
#include "cli/JsonReport.h"
#include "cli/OutputStreams.h"
#include "cli/PortsCommand.h"
#include "cli/RunInterrupt.h"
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

// One port from start to end, with its line in the production log and, with --json, its part
// of the document.
PortOutcome RunOnPort(const CliJob& job, const PortPlan& plan, std::ostream& out, std::ostream& err,
                      IProgressView* progress, const CliEnvironment& env, JsonDocument* json) {
  const auto startedAt = std::chrono::system_clock::now();
  const auto started = std::chrono::steady_clock::now();
  CliRun run(job, plan, out, err, progress, env);
  PortOutcome outcome;
  outcome.code = run.Run();
  outcome.duration = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  outcome.firstError = run.FirstError();
  outcome.note = run.Note();
  if (job.results) {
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
  }
  if (json) *json = PortJson(plan.name, outcome, run, job.args);
  return outcome;
}

// A step's messages on the error stream and, with --json, in the document.
int Saying(const CliEnvironment& env, JsonDocument* json, const std::function<int(std::ostream& err)>& step) {
  if (!json) return step(env.err);
  std::ostringstream said;
  const int code = step(said);
  env.err << said.str() << std::flush;
  const std::string prefix = std::string(kCliName) + ": ";
  std::istringstream lines(said.str());
  for (std::string line; std::getline(lines, line);)
    AddMessage(*json, line.starts_with(prefix) ? line.substr(prefix.size()) : line);
  return code;
}

int RunJob(CliArguments parsed, const CliEnvironment& env, JsonDocument* json) {
  // With --json the document is all that goes to stdout; the texts go to stderr.
  std::ostream& text = json ? env.err : env.out;
  const auto say = [&](const std::string& message) {
    PrintPrefixed(env.err, message);
    if (json) AddMessage(*json, message);
  };
  if (parsed.command == CliCommand::Devices) {
    if (!json) return ListDevices(env.out);
    (*json)["devices"] = DevicesJson();
    return kExitOk;
  }
  if (parsed.command == CliCommand::Ports) return RunPortsCommand(parsed, {PortsFolder()}, text, env.err, json);
  CliJob job;
  job.args = std::move(parsed);
  if (!job.args.device.empty()) {
    job.entry = FindDeviceEntry(FindDevice(job.args.device));
    if (!job.entry) {
      const std::string name = InputExcerpt(job.args.device);
      say(job.args.deviceFrom.empty()
              ? TrFormat("デバイス '%s' はありません。'vorel-cli devices' で名前の一覧を表示します", name.c_str())
              : TrFormat("デバイス '%s' (%s から) はありません。'vorel-cli devices' で名前の一覧を表示します",
                         name.c_str(), job.args.deviceFrom.c_str()));
      return kExitUsage;
    }
    if (json) (*json)["device"] = std::string(job.entry->name);
  }
  if (const int code = Saying(env, json, [&](std::ostream& err) { return PrepareJob(job, err); }); code != kExitOk)
    return code;
  if (job.args.command == CliCommand::Config && (job.args.listSettings || job.files))
    return RunConfigWithoutChip(job, text, env.err);
  const bool compares = job.args.command == CliCommand::Write || job.args.command == CliCommand::Verify;
  if (json && compares && job.files && job.args.areas.ProgramFile()) AddChecksum(*json, *job.files);
  std::vector<PortPlan> plans;
  std::string error;
  if (!PlanPorts(job.args, env, plans, error)) {
    say(error);
    return kExitUsage;
  }
  if (const int code = Saying(env, json, [&](std::ostream& err) { return CheckOutputs(job, plans, err); });
      code != kExitOk)
    return code;
  std::vector<JsonDocument> portDocuments(plans.size());
  const auto documentOf = [&](std::size_t i) { return json ? &portDocuments[i] : nullptr; };
  const bool bars = env.errIsTerminal && !job.args.quiet;
  const bool lines = !env.errIsTerminal && env.progressLines && !job.args.quiet;
  int code;
  if (plans.size() == 1) {
    std::optional<CTerminalProgress> bar;
    std::optional<CLineProgress> stepLines;
    IProgressView* progress = nullptr;
    if (bars) progress = &bar.emplace(env.err);
    if (lines) progress = &stepLines.emplace([&](const std::string& line) { env.err << line << "\n" << std::flush; });
    code = RunOnPort(job, plans[0], text, env.err, progress, env, documentOf(0)).code;
  } else {
    std::vector<std::string> names;
    for (const PortPlan& plan : plans) names.push_back(plan.name);
    code = RunGang(
        names,
        [&](std::size_t i, PortIo& io) {
          return RunOnPort(job, plans[i], io.out, io.err, io.progress, env, documentOf(i));
        },
        text, env.err, bars, lines);
  }
  if (json) (*json)["ports"] = portDocuments;
  return code;
}

// The end of every run. A stream that could not be written is said where a message still
// goes, and a run that otherwise succeeded ends with 4; the JSON document carries the run's
// final code. `outHoldsData`: stdout carries a file (read without -o), no message.
int FinishRun(int code, const CliEnvironment& env, JsonDocument* json, bool outHoldsData) {
  env.err.flush();
  const COutputFailure* failure = env.outputFailure;
  if (failure) {
    if (const std::string text = failure->FailureText(StandardStream::Err); !text.empty()) {
      if (code == kExitOk) code = kExitFileError;
      if (json) AddMessage(*json, text);
      else if (!outHoldsData) PrintPrefixed(env.out, text);
    }
  }
  if (json) {
    SetExitCode(*json, code);
    WriteDocument(env.out, *json);
  }
  env.out.flush();
  if (failure) {
    if (const std::string text = failure->FailureText(StandardStream::Out); !text.empty()) {
      if (code == kExitOk) code = kExitFileError;
      PrintPrefixed(env.err, text);
    }
  }
  // A reader that went away after the last point where the run looks: what it was to print is
  // lost all the same.
  if (code == kExitOk && env.interrupt && env.interrupt->Signal() == SIGPIPE) code = kExitOutputClosed;
  return code;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, const CliEnvironment& env) {
  CliDefaults defaults;
  std::string defaultsError;
  if (env.useDefaults && !LoadCliDefaults(defaults, defaultsError)) defaults = {};
  CliArguments parsed;
  std::string error;
  const bool understood = ParseCliArguments(args, defaults, parsed, error);
  if (understood && (parsed.help || parsed.version)) {
    env.out << (parsed.help ? CliUsage() : std::string(kCliName) + " " + VOREL_VERSION + "\n");
    return FinishRun(kExitOk, env, nullptr, false);
  }
  // A command line that is not understood still gets its document when it asks for one.
  const bool json = understood ? parsed.json : std::find(args.begin(), args.end(), "--json") != args.end();
  std::optional<JsonDocument> document;
  if (json) document = StartDocument(parsed, nullptr);
  int code;
  if (!understood || !defaultsError.empty()) {
    const std::string& reason = understood ? defaultsError : error;
    PrintPrefixed(env.err, reason);
    if (document) AddMessage(*document, reason);
    if (!understood) PrintPrefixed(env.err, Tr("'vorel-cli --help' でコマンドとオプションを表示します"));
    code = kExitUsage;
  } else {
    code = RunJob(parsed, env, document ? &*document : nullptr);
  }
  const bool outHoldsData = !json && parsed.command == CliCommand::Read &&
                            (parsed.programOut.empty() || parsed.programOut == "-");
  return FinishRun(code, env, document ? &*document : nullptr, outHoldsData);
}

}  // namespace vorel
