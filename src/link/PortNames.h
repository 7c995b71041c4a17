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

}  // namespace vorel
