#pragma once
// The ports folder and the COMn symbolic link that points the host at the
// simulator's pseudo-terminal.

#include <string>

namespace zentrix {

// $VOREL_PORTS_DIR, else $XDG_CONFIG_HOME/Vorel/ports, else ~/.config/Vorel/ports.
std::string DefaultPortsDir();

// Makes `link` a symbolic link to `target`, creating its folder if needed. A
// dangling link (left by a simulator that died) is replaced; a live link, a
// regular file or anything else at `link` is left alone and reported.
bool CreatePortLink(const std::string& link, const std::string& target, std::string& error);

// Removes `link` if it still points to `target`.
void RemovePortLink(const std::string& link, const std::string& target);

}  // namespace zentrix
