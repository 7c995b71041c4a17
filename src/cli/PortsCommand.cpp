#include "cli/PortsCommand.h"

#include <algorithm>
#include <filesystem>

#include "cli/CliArguments.h"
#include "cli/CliSeams.h"
#include "cli/VorelCli.h"
#include "link/PortLinkMaker.h"
#include "link/Startup.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

std::string ComName(int n) { return "COM" + std::to_string(n); }

std::string StateText(NodeState state, const std::string& group) {
  if (state == NodeState::NotPermitted && !group.empty())
    return TrFormat("%s (グループ %s)", NodeStateText(state), group.c_str());
  return NodeStateText(state);
}

std::string HowText(const ComPortEntry& port) {
  switch (port.source) {
    case ComSource::Link:
      return port.state == NodeState::Missing ? TrFormat("%s へのリンク (リンク先なし)", port.linkTarget.c_str())
                                              : TrFormat("%s へのリンク", port.linkTarget.c_str());
    case ComSource::NotALink:
      return TrFormat("フォルダーの %s はシンボリックリンクではありません: 無視します", ComName(port.number).c_str());
    case ComSource::Default: return Tr("リンクなし");
  }
  return "";
}

void PrintComPorts(const PortSurvey& survey, bool all, std::ostream& out) {
  std::vector<const ComPortEntry*> shown;
  for (const ComPortEntry& port : survey.comPorts)
    if (all || port.listed) shown.push_back(&port);
  std::vector<std::vector<std::string>> rows{{Tr("ポート"), Tr("デバイス"), Tr("状態"), Tr("内容")}};
  for (const ComPortEntry* port : shown)
    rows.push_back({ComName(port->number), port->device, StateText(port->state, port->group), HowText(*port)});
  out << FormatColumns(rows, {{5, false, 0}, {6, false, 2}, {5, false, 2}, {0, false, 2}});
  if (const std::size_t hidden = survey.comPorts.size() - shown.size(); hidden > 0)
    out << TrFormat("(ほかにリンクがなく /dev/ttyS{n-1} に UART もない COMn が %zu 個あります。--all で表示します)\n",
                    hidden);
}

void PrintDevices(const PortSurvey& survey, bool all, std::ostream& out) {
  out << Tr("\nシリアルデバイス\n");
  std::size_t hidden = 0, pathWidth = 0;
  for (const SerialDeviceEntry& device : survey.devices) pathWidth = std::max(pathWidth, device.path.size());
  for (const SerialDeviceEntry& device : survey.devices) {
    if (device.placeholder && !all) {
      ++hidden;
      continue;
    }
    out << PadToWidth(device.path, pathWidth) << "  " << StateText(device.state, device.group);
    if (device.placeholder) out << Tr("、UART なし");
    if (!device.usbId.empty())
      out << TrFormat("、USB %s", device.usbId.c_str()) << (device.usbName.empty() ? "" : " " + device.usbName);
    for (int n : device.comPorts) out << TrFormat("、%s のリンク先", ComName(n).c_str());
    out << "\n";
    for (const std::string& name : device.byId) out << std::string(pathWidth + 2, ' ') << name << "\n";
  }
  if (survey.devices.empty()) out << Tr("なし\n");
  if (hidden > 0) out << TrFormat("(ほかに UART のない /dev/ttyS が %zu 個あります。--all で表示します)\n", hidden);
}

// COM5, the port chosen when none is named, if it has no link yet; else the first COMn without one.
int FreeComPort(const PortSurvey& survey) {
  const auto free = [&](int n) { return survey.comPorts[n - 1].source == ComSource::Default; };
  if (free(kDefaultPortNumber)) return kDefaultPortNumber;
  for (int n = 1; n <= static_cast<int>(survey.comPorts.size()); ++n)
    if (free(n)) return n;
  return 0;
}

// A USB adapter that no COMn names yet: the command that makes it one, by its stable name.
void PrintLinkHint(const PortSurvey& survey, std::ostream& out) {
  const auto unused = std::find_if(survey.devices.begin(), survey.devices.end(), [](const SerialDeviceEntry& device) {
    return !device.usbId.empty() && device.comPorts.empty();
  });
  const int free = FreeComPort(survey);
  if (unused == survey.devices.end() || free == 0) return;
  out << TrFormat("\n%s を %s として使うには:\n", unused->path.c_str(), ComName(free).c_str())
      << "  vorel-cli ports link " << ComName(free) << " "
      << (unused->byId.empty() ? unused->path : unused->byId.front()) << "\n";
}

int ListPorts(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out) {
  const PortSurvey survey = SurveyPorts(roots);
  std::error_code error;
  out << TrFormat("ポートフォルダー %s", survey.portsFolder.c_str());
  if (!std::filesystem::is_directory(survey.portsFolder, error))
    out << Tr(" (まだありません: 'ports link' で作ります)");
  out << "\n\n";
  PrintComPorts(survey, args.allPorts, out);
  PrintDevices(survey, args.allPorts, out);
  PrintLinkHint(survey, out);
  return kExitOk;
}

int LinkPort(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, std::ostream& err) {
  const std::string name = ComName(args.linkPort);
  std::string target, detail;
  const PortLinkResult result = MakePortLink(roots.portsFolder, args.linkPort, args.linkTarget, args.force, target, detail);
  switch (result) {
    case PortLinkResult::RefusedLive:
      PrintPrefixed(err, TrFormat("%s は既に %s へのリンクで、リンク先があります。--force でリンクを置き換えます",
                                  name.c_str(), detail.c_str()));
      return kExitFailed;
    case PortLinkResult::RefusedNotALink:
      PrintPrefixed(err, TrFormat("%s/%s はシンボリックリンクではないので、変更しません", roots.portsFolder.c_str(),
                                  name.c_str()));
      return kExitFailed;
    case PortLinkResult::RefusedMissingTarget:
      PrintPrefixed(err,
                    TrFormat("%s がありません。--force を付けるとそれでもリンクします (まだ差していないアダプターなど)",
                             target.c_str()));
      return kExitFailed;
    case PortLinkResult::Failed: PrintPrefixed(err, detail); return kExitFileError;
    case PortLinkResult::AlreadyThere:
      out << TrFormat("%s は既に %s へのリンクです\n", name.c_str(), target.c_str());
      break;
    case PortLinkResult::Created: out << name << " -> " << target << "\n"; break;
    case PortLinkResult::ReplacedDangling:
      out << TrFormat("%s -> %s (以前のリンク先 %s はもうありません)\n", name.c_str(), target.c_str(), detail.c_str());
      break;
    case PortLinkResult::ReplacedLive:
      out << TrFormat("%s -> %s (以前のリンク先は %s)\n", name.c_str(), target.c_str(), detail.c_str());
      break;
  }
  const ComPortEntry now = SurveyPorts(roots).comPorts[args.linkPort - 1];
  out << TrFormat("%s は %s です: %s\n", name.c_str(), now.device.c_str(), StateText(now.state, now.group).c_str());
  return kExitOk;
}

}  // namespace

int RunPortsCommand(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, std::ostream& err) {
  if (args.linkPort != 0) return LinkPort(args, roots, out, err);
  return ListPorts(args, roots, out);
}

}  // namespace vorel
