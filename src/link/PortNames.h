#pragma once
// COMn names on this platform: the symbolic link COMn in the ports folder,
// else /dev/ttyS{n-1}. Other names are used as they are.

#include <string>
#include <string_view>

namespace vorel {

// $VOREL_PORTS_DIR, else $XDG_CONFIG_HOME/Vorel/ports, else ~/.config/Vorel/ports.
std::string PortsFolder();

// The n of "COMn" (any letter case, n from 1), or 0 when the name is not of that form.
int ComPortNumber(std::string_view name);

// The path to open for a definition string's device name, e.g. "COM5".
std::string ResolvePortName(std::string_view deviceName, const std::string& portsFolder);

// The link a device name means in the ports folder ("COM5" -> FOLDER/COM5); empty for a name
// that is not COMn.
std::string PortLinkPath(std::string_view deviceName, const std::string& portsFolder);

// The simulator's links: a zentrix-sim serving the link PATH holds an exclusive flock on
// PATH.lock for its whole life, with its process id written in the file, and removes both
// when it ends. A lock file that no process holds therefore marks a link whose simulator was
// killed: the pseudo-terminal it names is gone or, once its number is reused, belongs to
// another program. Why such a link must not be opened, or empty for any other path (no lock
// file: a link of the user's own, such as one to /dev/ttyUSB0).
std::string StaleSimulatorLink(const std::string& linkPath);

// The file in which the port at `devicePath` keeps the time of its target's last power-down:
// FOLDER/.power-down/ and the path with each '/' as '%' (the path as opened, links resolved).
std::string PowerDownStampPath(const std::string& devicePath, const std::string& portsFolder);

}  // namespace vorel
