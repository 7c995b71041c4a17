#include "link/PortSurvey.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string_view>

#include "link/PortNames.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

namespace fs = std::filesystem;

constexpr int kComPortCount = 99;
// Serial device families in the order they are listed: USB adapters first.
constexpr std::array<std::string_view, 3> kDevicePrefixes{"ttyUSB", "ttyACM", "ttyS"};
constexpr int kMaxLinkHops = 16;

std::string ReadLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

std::string GroupName(gid_t gid) {
  std::array<char, 1024> buffer{};
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

void Probe(const std::string& path, NodeState& state, std::string& groupName) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) {
    state = errno == EACCES ? NodeState::NotPermitted : NodeState::Missing;
    return;
  }
  if (!S_ISCHR(info.st_mode)) {
    state = NodeState::NotADevice;
    return;
  }
  state = ::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) == 0 ? NodeState::Ok : NodeState::NotPermitted;
  if (state == NodeState::NotPermitted) groupName = GroupName(info.st_gid);
}

// The number of a device name such as ttyUSB12 after its prefix, or -1.
int DeviceNumber(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 4) return -1;
  int n = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The path with its folders resolved as the kernel resolves them, the last name kept.
fs::path Physical(const fs::path& path) {
  std::error_code error;
  const fs::path folder = fs::weakly_canonical(path.parent_path(), error);
  return error ? path.lexically_normal() : folder / path.filename();
}

fs::path Followed(const fs::path& link, const fs::path& target) {
  return Physical(target.is_absolute() ? target : link.parent_path() / target);
}

// Follows links from path until a known device node or the end of the chain: a by-id name
// ends at its ttyUSB node, whatever that node itself may be.
std::string FollowLinks(const std::string& start, const std::set<std::string>& devices) {
  std::string path = Physical(start).string();
  for (int hop = 0; hop < kMaxLinkHops && !devices.contains(path); ++hop) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) break;
    const fs::path target = fs::read_symlink(path, error);
    if (error) break;
    path = Followed(path, target).string();
  }
  return path;
}

void ReadUsbParent(const PortSurveyRoots& roots, const std::string& name, SerialDeviceEntry& entry) {
  std::error_code error;
  const fs::path sysRoot = fs::canonical(roots.sysRoot, error);
  if (error) return;
  fs::path node = fs::canonical(fs::path(roots.sysRoot) / "class/tty" / name / "device", error);
  for (; !error && node != node.parent_path() && node.string().starts_with(sysRoot.string()); node = node.parent_path()) {
    if (!fs::exists(node / "idVendor", error) || !fs::exists(node / "idProduct", error)) continue;
    entry.usbId = ReadLine(node / "idVendor") + ":" + ReadLine(node / "idProduct");
    for (const char* file : {"manufacturer", "product"}) {
      const std::string text = ReadLine(node / file);
      if (!text.empty()) entry.usbName += (entry.usbName.empty() ? "" : " ") + text;
    }
    return;
  }
}

std::vector<SerialDeviceEntry> FindDevices(const PortSurveyRoots& roots) {
  std::vector<std::pair<int, std::string>> found[kDevicePrefixes.size()];
  std::error_code error;
  for (const fs::directory_entry& item : fs::directory_iterator(roots.devRoot, error)) {
    const std::string name = item.path().filename().string();
    for (std::size_t kind = 0; kind < kDevicePrefixes.size(); ++kind)
      if (const int n = DeviceNumber(name, kDevicePrefixes[kind]); n >= 0) found[kind].emplace_back(n, name);
  }
  std::vector<SerialDeviceEntry> devices;
  for (auto& names : found) {
    std::sort(names.begin(), names.end());
    for (const auto& [number, name] : names) {
      SerialDeviceEntry entry;
      entry.path = (fs::path(roots.devRoot) / name).string();
      Probe(entry.path, entry.state, entry.group);
      ReadUsbParent(roots, name, entry);
      entry.placeholder = name.starts_with("ttyS") && ReadLine(fs::path(roots.sysRoot) / "class/tty" / name / "type") == "0";
      devices.push_back(std::move(entry));
    }
  }
  return devices;
}

void FindByIdNames(const PortSurveyRoots& roots, std::vector<SerialDeviceEntry>& devices) {
  std::error_code error;
  std::vector<fs::path> links;
  for (const fs::directory_entry& item : fs::directory_iterator(fs::path(roots.devRoot) / "serial/by-id", error))
    if (item.is_symlink(error)) links.push_back(item.path());
  std::sort(links.begin(), links.end());
  for (const fs::path& link : links) {
    const fs::path target = fs::read_symlink(link, error);
    if (error) continue;
    const std::string resolved = Followed(link, target).string();
    for (SerialDeviceEntry& device : devices)
      if (device.path == resolved) device.byId.push_back(link.string());
  }
}

ComPortEntry SurveyComPort(const PortSurveyRoots& roots, int n, const std::set<std::string>& devicePaths) {
  ComPortEntry entry;
  entry.number = n;
  const std::string name = "COM" + std::to_string(n);
  const fs::path inFolder = fs::path(roots.portsFolder) / name;
  std::error_code error;
  const fs::file_status status = fs::symlink_status(inFolder, error);
  if (fs::is_symlink(status)) {
    entry.source = ComSource::Link;
    entry.linkTarget = fs::read_symlink(inFolder, error).string();
    entry.device = FollowLinks(ResolvePortName(name, roots.portsFolder), devicePaths);
  } else {
    entry.source = fs::exists(status) ? ComSource::NotALink : ComSource::Default;
    entry.device = (fs::path(roots.devRoot) / ("ttyS" + std::to_string(n - 1))).string();
  }
  Probe(entry.device, entry.state, entry.group);
  return entry;
}

}  // namespace

const char* NodeStateText(NodeState state) {
  switch (state) {
    case NodeState::Ok: return Tr("使用可");
    case NodeState::NotPermitted: return Tr("権限なし");
    case NodeState::Missing: return Tr("なし");
    case NodeState::NotADevice: return Tr("デバイスではない");
  }
  return "?";
}

PortSurvey SurveyPorts(const PortSurveyRoots& given) {
  PortSurveyRoots roots = given;
  std::error_code error;
  if (const fs::path dev = fs::weakly_canonical(given.devRoot, error); !error) roots.devRoot = dev.string();
  PortSurvey survey;
  survey.portsFolder = roots.portsFolder;
  survey.devices = FindDevices(roots);
  FindByIdNames(roots, survey.devices);
  std::set<std::string> devicePaths;
  for (const SerialDeviceEntry& device : survey.devices) devicePaths.insert(device.path);

  for (int n = 1; n <= kComPortCount; ++n) {
    ComPortEntry entry = SurveyComPort(roots, n, devicePaths);
    for (SerialDeviceEntry& device : survey.devices)
      if (device.path == entry.device) device.comPorts.push_back(n);
    survey.comPorts.push_back(std::move(entry));
  }
  for (ComPortEntry& entry : survey.comPorts) {
    const SerialDeviceEntry* device = DeviceOf(survey, entry);
    entry.listed = entry.source != ComSource::Default || (device && !device->placeholder);
  }
  return survey;
}

const SerialDeviceEntry* DeviceOf(const PortSurvey& survey, const ComPortEntry& port) {
  for (const SerialDeviceEntry& device : survey.devices)
    if (device.path == port.device) return &device;
  return nullptr;
}

}  // namespace vorel
