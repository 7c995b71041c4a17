#pragma once
// The application's start-up and shut-down around the one CProgrammerPort, free of any window:
// the GUI drives it with its port dialog and message boxes, the CLI with its --port option.

#include <cstdint>
#include <string>

#include "link/MessageSink.h"
#include "link/ProgrammerPort.h"

namespace vorel {

inline constexpr int kDefaultPortNumber = 5;  // COM5 is preselected the first time
inline constexpr const char* kProgrammerModeText = "baud=38400 parity=N data=8 stop=1";
inline constexpr const char* kApplicationTitle = "Vorel";
// Pings of one presence check before "no programmer" is reported.
inline constexpr int kPresenceAttempts = 3;

// The port dialog: COM1 to COM99 with one preselected.
class IPortChooser {
 public:
  virtual ~IPortChooser() = default;
  // Shows the choice with `portNumber` preselected and stores the user's choice in it
  // (0 when nothing was selected). False for Cancel.
  virtual bool ChoosePort(int& portNumber) = 0;
};

// "COM5: baud=38400 parity=N data=8 stop=1".
std::string DefinitionString(int portNumber);

// The presence check on an open port: Ping, up to kPresenceAttempts times, each after draining
// what is waiting. A programmer that a crashed host left inside a command takes the first ping
// as data; it gives the command up after 500 ms without a byte, so the next ping reaches it:
// after a wrong answer the line is first left quiet for a read time-out, after no answer it
// already has been.
bool CheckPresence(CProgrammerPort& port);

// One attempt on COMn: Open, then the presence check. When the port opens but no programmer answers, the port
// is disconnected and the not-found box is shown. True when a programmer answered; the port stays open.
bool ConnectPort(CProgrammerPort& port, int portNumber, IMessageSink& messages);

// The same for a device path given directly; the not-found box names the path.
bool ConnectPath(CProgrammerPort& port, const std::string& path, IMessageSink& messages);

// The window's attempt on COMn: as ConnectPort, but a port that cannot be opened gets the box of
// PortOpenFailureText instead of the link's own.
bool ConnectPortExplained(CProgrammerPort& port, int portNumber, IMessageSink& messages);
// The link's first line ("Cannot open /dev/ttyS4."), then, in Japanese, the port and the path that
// were tried and why they could not be opened.
std::string PortOpenFailureText(int portNumber, const PortOpenProblem& problem);

// Asks for a port and tries it (ConnectPortExplained) until a programmer answers (true) or the
// user cancels (false). `portNumber` is the preselection on entry and the last choice on return.
bool RunStartup(CProgrammerPort& port, IPortChooser& chooser, IMessageSink& messages, int& portNumber);
// The same from COM5.
bool RunStartup(CProgrammerPort& port, IPortChooser& chooser, IMessageSink& messages);

// A programmer that stopped answering: COMn opened again and checked, without any box. True
// when a programmer answers there.
bool RetryPort(CProgrammerPort& port, int portNumber);
// "COM5のZentrixが応答しません。" and what the user can do.
std::string LostProgrammerText(int portNumber);

// At exit: Disconnect if connected, then the silent Close.
void ShutdownPort(CProgrammerPort& port);

// The About box line for the 4 reply bytes of GetFirmwareVersion: "Firmware Version 258.3QM".
std::string FirmwareVersionText(const std::uint8_t version[4]);

}  // namespace vorel
