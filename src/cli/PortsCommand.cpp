#include "cli/PortsCommand.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "cli/CliArguments.h"
#include "cli/CliSeams.h"
#include "cli/VorelCli.h"
#include "link/PortLinkMaker.h"
#include "link/Startup.h"

namespace vorel {

namespace {

std::string ComName(int n) { return "COM" + std::to_string(n); }

std::string StateText(NodeState state, const std::string& group) {
  std::string text = NodeStateText(state);
  if (state == NodeState::NotPermitted && !group.empty()) text += " (group " + group + ")";
  return text;
}

std::string Padded(const std::string& text, std::size_t width) {
  return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string HowText(const ComPortEntry& port) {
  switch (port.source) {
    case ComSource::Link:
      return "link to " + port.linkTarget + (port.state == NodeState::Missing ? " (dangling)" : "");
    case ComSource::NotALink: return ComName(port.number) + " in the folder is no symbolic link: ignored";
    case ComSource::Default: return "no link";
  }
  return "";
}

void PrintComPorts(const PortSurvey& survey, bool all, std::ostream& out) {
  std::vector<const ComPortEntry*> shown;
  for (const ComPortEntry& port : survey.comPorts)
    if (all || port.listed) shown.push_back(&port);
  std::size_t deviceWidth = 6, stateWidth = 5;
  for (const ComPortEntry* port : shown) {
    deviceWidth = std::max(deviceWidth, port->device.size());
    stateWidth = std::max(stateWidth, StateText(port->state, port->group).size());
  }
  out << "port   " << Padded("device", deviceWidth) << "  " << Padded("state", stateWidth) << "  how\n";
  for (const ComPortEntry* port : shown)
    out << Padded(ComName(port->number), 5) << "  " << Padded(port->device, deviceWidth) << "  "
        << Padded(StateText(port->state, port->group), stateWidth) << "  " << HowText(*port) << "\n";
  if (const std::size_t hidden = survey.comPorts.size() - shown.size(); hidden > 0)
    out << "(" << hidden << " more COMn without a link and without a UART at /dev/ttyS{n-1}; --all lists them)\n";
}

void PrintDevices(const PortSurvey& survey, bool all, std::ostream& out) {
  out << "\nserial devices\n";
  std::size_t hidden = 0, pathWidth = 0;
  for (const SerialDeviceEntry& device : survey.devices) pathWidth = std::max(pathWidth, device.path.size());
  for (const SerialDeviceEntry& device : survey.devices) {
    if (device.placeholder && !all) {
      ++hidden;
      continue;
    }
    out << Padded(device.path, pathWidth) << "  " << StateText(device.state, device.group);
    if (device.placeholder) out << ", no UART";
    if (!device.usbId.empty()) out << ", USB " << device.usbId << (device.usbName.empty() ? "" : " " + device.usbName);
    for (int n : device.comPorts) out << ", is " << ComName(n);
    out << "\n";
    for (const std::string& name : device.byId) out << std::string(pathWidth + 2, ' ') << name << "\n";
  }
  if (survey.devices.empty()) out << "none\n";
  if (hidden > 0) out << "(" << hidden << " more /dev/ttyS nodes without a UART; --all lists them)\n";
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
  out << "\nto use " << unused->path << " as " << ComName(free) << ":\n  vorel-cli ports link " << ComName(free) << " "
      << (unused->byId.empty() ? unused->path : unused->byId.front()) << "\n";
}

const char* SourceName(ComSource source) {
  switch (source) {
    case ComSource::Link: return "link";
    case ComSource::NotALink: return "not-a-link";
    case ComSource::Default: return "default";
  }
  return "?";
}

// Every COMn (listed says whether the text shows it without --all), then every serial device.
nlohmann::ordered_json SurveyJson(const PortSurvey& survey) {
  nlohmann::ordered_json json;
  json["portsFolder"] = survey.portsFolder;
  json["comPorts"] = nlohmann::ordered_json::array();
  for (const ComPortEntry& port : survey.comPorts) {
    nlohmann::ordered_json entry;
    entry["name"] = ComName(port.number);
    entry["source"] = SourceName(port.source);
    entry["linkTarget"] = port.source == ComSource::Link ? nlohmann::ordered_json(port.linkTarget) : nullptr;
    entry["device"] = port.device;
    entry["state"] = NodeStateText(port.state);
    entry["group"] = port.group.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(port.group);
    entry["listed"] = port.listed;
    json["comPorts"].push_back(std::move(entry));
  }
  json["serialDevices"] = nlohmann::ordered_json::array();
  for (const SerialDeviceEntry& device : survey.devices) {
    nlohmann::ordered_json entry;
    entry["path"] = device.path;
    entry["state"] = NodeStateText(device.state);
    entry["group"] = device.group.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(device.group);
    entry["uart"] = !device.placeholder;
    entry["byId"] = device.byId;
    entry["usbId"] = device.usbId.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(device.usbId);
    entry["usbName"] = device.usbName.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(device.usbName);
    nlohmann::ordered_json names = nlohmann::ordered_json::array();
    for (const int n : device.comPorts) names.push_back(ComName(n));
    entry["comPorts"] = std::move(names);
    json["serialDevices"].push_back(std::move(entry));
  }
  return json;
}

int ListPorts(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, nlohmann::ordered_json* json) {
  const PortSurvey survey = SurveyPorts(roots);
  if (json) {
    json->update(SurveyJson(survey));
    return kExitOk;
  }
  std::error_code error;
  out << "ports folder " << survey.portsFolder;
  if (!std::filesystem::is_directory(survey.portsFolder, error)) out << " (not there yet: 'ports link' makes it)";
  out << "\n\n";
  PrintComPorts(survey, args.allPorts, out);
  PrintDevices(survey, args.allPorts, out);
  PrintLinkHint(survey, out);
  return kExitOk;
}

const char* LinkResultName(PortLinkResult result) {
  switch (result) {
    case PortLinkResult::RefusedLive: return "refused-live";
    case PortLinkResult::RefusedNotALink: return "refused-not-a-link";
    case PortLinkResult::RefusedMissingTarget: return "refused-missing-target";
    case PortLinkResult::Failed: return "failed";
    case PortLinkResult::AlreadyThere: return "already-there";
    case PortLinkResult::Created: return "created";
    case PortLinkResult::ReplacedDangling: return "replaced-dangling";
    case PortLinkResult::ReplacedLive: return "replaced-live";
  }
  return "?";
}

int LinkPort(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, std::ostream& err,
             nlohmann::ordered_json* json) {
  const std::string name = ComName(args.linkPort);
  std::string target, detail;
  const PortLinkResult result = MakePortLink(roots.portsFolder, args.linkPort, args.linkTarget, args.force, target, detail);
  if (json) (*json)["link"] = {{"name", name}, {"target", target}, {"result", LinkResultName(result)}};
  switch (result) {
    case PortLinkResult::RefusedLive:
      PrintPrefixed(err, name + " already links to " + detail + ", which exists; --force replaces the link");
      return kExitFailed;
    case PortLinkResult::RefusedNotALink:
      PrintPrefixed(err, roots.portsFolder + "/" + name + " is there and is no symbolic link; not touching it");
      return kExitFailed;
    case PortLinkResult::RefusedMissingTarget:
      PrintPrefixed(err, target + " does not exist; --force links it all the same (an adapter not plugged in yet)");
      return kExitFailed;
    case PortLinkResult::Failed: PrintPrefixed(err, detail); return kExitFileError;
    case PortLinkResult::AlreadyThere: out << name << " already links to " << target << "\n"; break;
    case PortLinkResult::Created: out << name << " -> " << target << "\n"; break;
    case PortLinkResult::ReplacedDangling:
      out << name << " -> " << target << " (it linked to " << detail << ", which is gone)\n";
      break;
    case PortLinkResult::ReplacedLive: out << name << " -> " << target << " (it linked to " << detail << ")\n"; break;
  }
  const ComPortEntry now = SurveyPorts(roots).comPorts[args.linkPort - 1];
  out << name << " is " << now.device << ": " << StateText(now.state, now.group) << "\n";
  return kExitOk;
}

}  // namespace

int RunPortsCommand(const CliArguments& args, const PortSurveyRoots& roots, std::ostream& out, std::ostream& err,
                    nlohmann::ordered_json* json) {
  if (args.linkPort != 0) return LinkPort(args, roots, out, err, json);
  return ListPorts(args, roots, out, json);
}

}  // namespace vorel
