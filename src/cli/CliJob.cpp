#include "cli/CliJob.h"

#include <cctype>
#include <filesystem>

#include "link/Startup.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// The port's part of a file name: "/dev/ttyUSB0" -> "ttyUSB0".
std::string PortLabel(const std::string& name) {
  std::string label = std::filesystem::path(name).filename().string();
  for (char& c : label)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  return label.empty() ? "port" : label;
}

// "chip.json" for COM3 -> "chip.COM3.json".
std::string PortFile(const std::string& path, const std::string& label) {
  if (path.empty() || path == "-") return path;
  std::filesystem::path file(path);
  const std::string extension = file.extension().string();
  file.replace_filename(file.stem().string() + "." + label + extension);
  return file.string();
}

}  // namespace

std::string Operations(const CliArguments& args) {
  if (args.command != CliCommand::Write) return CommandName(args.command);
  return std::string(args.erase ? "erase+" : "") + "write" + (args.verify ? "+verify" : "");
}

bool PlanPorts(const CliArguments& args, const CliEnvironment& env, std::vector<PortPlan>& plans, std::string& error) {
  const std::string single = args.sim ? "simulator" : FormatText("COM%d", kDefaultPortNumber);
  const std::vector<std::string> names = args.ports.empty() ? std::vector<std::string>{single} : args.ports;
  const bool gang = names.size() > 1;
  const bool perPortFiles = !args.simState.empty() || !args.logFile.empty() || !args.programOut.empty() ||
                            !args.dataOut.empty();
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string label = PortLabel(names[i]);
    for (const PortPlan& other : plans) {
      if (gang && perPortFiles && PortLabel(other.name) == label) {
        error = TrFormat("ポート %s と %s でポートごとのファイル名が同じになります (%s)", other.name.c_str(),
                         names[i].c_str(), label.c_str());
        return false;
      }
    }
    PortPlan plan;
    plan.name = names[i];
    plan.port = args.sim || args.ports.empty() ? "" : names[i];
    plan.simulator = gang ? (i < env.simulators.size() ? env.simulators[i] : nullptr) : env.simulator;
    const auto own = [&](const std::string& path) { return gang ? PortFile(path, label) : path; };
    plan.simState = own(args.simState);
    plan.logFile = own(args.logFile);
    plan.programOut = own(args.programOut);
    plan.dataOut = own(args.dataOut);
    plans.push_back(std::move(plan));
  }
  return true;
}

}  // namespace vorel
