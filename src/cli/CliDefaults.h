#pragma once
// What vorel-cli takes when the command line does not say: the port and the device of a
// workstation that always uses the same ones. $VOREL_PORT and $VOREL_DEVICE first, else the
// defaults file's "port = COM3" and "device = PIC16F628A" lines. The command line always wins.

#include <string>

namespace vorel {

struct CliDefaults {
  std::string port;    // as --port takes it
  std::string device;  // as --device takes it
  std::string deviceFrom;  // where it came from, for messages: "VOREL_DEVICE", "FILE:3"
};

// $XDG_CONFIG_HOME/Vorel/vorel-cli.conf, else ~/.config/Vorel/vorel-cli.conf.
std::string DefaultsFilePath();

// The defaults of the defaults file's text: "key = value" lines, '#' comments, blank lines.
// False with "FILE:LINE: reason" for a line it does not understand.
bool ParseDefaultsFile(const std::string& text, const std::string& path, CliDefaults& defaults, std::string& error);

// The defaults file (none is fine), then the environment over it. False with the reason
// when the file cannot be read or holds a line it does not understand.
bool LoadCliDefaults(CliDefaults& defaults, std::string& error);

}  // namespace vorel
