#include "cli/Gang.h"

#include <algorithm>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/CliSeams.h"
#include "cli/ProgressBoard.h"
#include "cli/VorelCli.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// Worst first: an interrupt stopped the whole gang on purpose, a usage error means nothing
// was tried, no programmer that nothing was done, a failed operation that a chip may be half
// written.
constexpr int kSeverity[] = {kExitInterrupted, kExitUsage, kExitNoProgrammer, kExitFailed, kExitFileError,
                             kExitMismatch};

std::string Seconds(std::chrono::milliseconds duration) {
  return TrFormat("%.2f 秒", static_cast<double>(duration.count()) / 1000.0);
}

// The port's messages, each line after "vorel-cli: " with the port's name.
std::string WithPortName(const std::string& messages, const std::string& port) {
  const std::string prefix = std::string(kCliName) + ": ";
  std::string text;
  std::istringstream lines(messages);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(prefix)) line.insert(prefix.size(), port + ": ");
    text += line + "\n";
  }
  return text;
}

// A result as a person reads it; the results log keeps ResultName's fixed words.
const char* ResultText(int code) {
  switch (code) {
    case kExitOk: return Tr("成功");
    case kExitFailed: return Tr("失敗");
    case kExitUsage: return Tr("使い方の誤り");
    case kExitMismatch: return Tr("不一致");
    case kExitFileError: return Tr("ファイルエラー");
    case kExitNoProgrammer: return Tr("プログラマーなし");
    case kExitInterrupted: return Tr("中断");
  }
  return "?";
}

std::string PortLine(const std::string& port, const PortOutcome& outcome) {
  std::string line = TrFormat("%s: %s (%s)", port.c_str(), PortResultText(outcome.code).c_str(),
                              Seconds(outcome.duration).c_str());
  if (!outcome.note.empty()) line += TrFormat("、%s", outcome.note.c_str());
  if (!outcome.firstError.empty()) line += ": " + outcome.firstError;
  return line + "\n";
}

std::string Table(const std::vector<std::string>& ports, const std::vector<PortOutcome>& outcomes) {
  std::vector<std::vector<std::string>> rows{{Tr("ポート"), Tr("結果"), Tr("時間"), Tr("メモ"), Tr("最初のエラー")}};
  for (std::size_t i = 0; i < ports.size(); ++i)
    rows.push_back({ports[i], PortResultText(outcomes[i].code), Seconds(outcomes[i].duration), outcomes[i].note,
                    outcomes[i].firstError});
  std::string text = FormatColumns(rows, {{0, false, 0}, {}, {}, {}, {}});
  const auto succeeded = std::count_if(outcomes.begin(), outcomes.end(), [](const PortOutcome& o) { return o.code == 0; });
  text += TrFormat("成功したポート: %d / %zu\n", static_cast<int>(succeeded), ports.size());
  return text;
}

}  // namespace

std::string PortResultText(int code) {
  return code == kExitOk ? ResultText(code) : TrFormat("%s (%d)", ResultText(code), code);
}

int WorstExitCode(const std::vector<int>& codes) {
  for (const int code : kSeverity)
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return code;
  for (const int code : codes)
    if (code != kExitOk) return code;
  return kExitOk;
}

int RunGang(const std::vector<std::string>& ports, const PortRunner& runner, std::ostream& out, std::ostream& err,
            bool showProgress) {
  CProgressBoard board(err, ports, showProgress);
  std::vector<PortOutcome> outcomes(ports.size());
  const auto runPort = [&](std::size_t i) {
    // Everything a port writes stays its own until it ends; then it goes out whole.
    std::ostringstream portOut;
    std::ostringstream portErr;
    PortIo io{portOut, portErr, showProgress ? &board.Slot(i) : nullptr};
    outcomes[i] = runner(i, io);
    board.SetFinal(i, PortResultText(outcomes[i].code));
    if (!portErr.str().empty()) board.Print(err, WithPortName(portErr.str(), ports[i]));
    board.Print(out, PortLine(ports[i], outcomes[i]));
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    try {
      threads.emplace_back(runPort, i);
    } catch (const std::system_error& error) {  // std::thread reports a failed start only this way
      outcomes[i] = {kExitFailed, TrFormat("このポートのスレッドを開始できません: %s", error.what()), {}, {}};
      board.Print(out, PortLine(ports[i], outcomes[i]));
    }
  }
  for (std::thread& thread : threads) thread.join();
  board.Clear();
  out << Table(ports, outcomes) << std::flush;
  std::vector<int> codes;
  for (const PortOutcome& outcome : outcomes) codes.push_back(outcome.code);
  return WorstExitCode(codes);
}

}  // namespace vorel
