#pragma once
// What COM1 ... COM99 resolve to today and which serial devices the machine has: the data
// behind 'vorel-cli ports' and the port dialog's notes. Nothing here opens a port: opening a
// serial device moves its modem lines, which resets some boards, so the state of a node comes
// from stat and the access check alone.

#include <string>
#include <vector>

namespace vorel {

// Where the survey looks; tests give a temporary folder tree for /dev and /sys.
struct PortSurveyRoots {
  std::string portsFolder;
  std::string devRoot = "/dev";
  std::string sysRoot = "/sys";
};

enum class NodeState {
  Ok,            // a character device the user may read and write
  NotPermitted,  // exists, but reading and writing it is not allowed to this user
  Missing,       // nothing at the path (for a link: the link dangles)
  NotADevice,    // exists, but is no character device
};

const char* NodeStateText(NodeState state);

// Where a COMn came from.
enum class ComSource {
  Link,      // the symbolic link COMn in the ports folder
  NotALink,  // a file COMn that is no symbolic link; ignored, COMn means /dev/ttyS{n-1}
  Default,   // no entry in the ports folder: /dev/ttyS{n-1}
};

struct ComPortEntry {
  int number = 0;
  ComSource source = ComSource::Default;
  std::string linkTarget;  // as the link says, for ComSource::Link
  std::string device;      // where the links end (a by-id name followed to its ttyUSB node)
  NodeState state = NodeState::Missing;
  std::string group;   // the node's group, for NotPermitted
  bool listed = false;  // shown without --all: a link or file in the folder, or a present UART
};

struct SerialDeviceEntry {
  std::string path;  // e.g. /dev/ttyUSB0
  NodeState state = NodeState::Missing;
  std::string group;
  std::vector<std::string> byId;  // /dev/serial/by-id links to this node
  std::string usbId;              // "0403:6001" where sysfs has a USB parent
  std::string usbName;            // manufacturer and product strings from sysfs
  std::vector<int> comPorts;      // the COMn that resolve to this node
  bool placeholder = false;       // a ttyS node the kernel reports with no UART behind it
};

struct PortSurvey {
  std::string portsFolder;
  std::vector<ComPortEntry> comPorts;      // COM1 ... COM99, in order
  std::vector<SerialDeviceEntry> devices;  // ttyUSB*, ttyACM*, ttyS* present, in that order
};

PortSurvey SurveyPorts(const PortSurveyRoots& roots);

// The device entry a COMn ends at, or null.
const SerialDeviceEntry* DeviceOf(const PortSurvey& survey, const ComPortEntry& port);

}  // namespace vorel
