#include "link/Startup.h"

#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// Open has run: the port's own box already told why it is not connected.
bool PingOpenedPort(CProgrammerPort& port, const std::string& notFound, IMessageSink& messages) {
  if (!port.IsConnected()) return false;
  if (CheckPresence(port)) return true;
  port.Disconnect();
  messages.ShowMessage(notFound, kApplicationTitle, MessageIcon::Error, MessageButtons::Ok);
  return false;
}

}  // namespace

bool CheckPresence(CProgrammerPort& port) {
  for (int attempt = 1;; ++attempt) {
    port.ClearFailure();
    port.DrainStaleInput();
    if (port.Ping()) return true;
    const LinkFailure why = port.Failure();
    if (attempt == kPresenceAttempts || why == LinkFailure::LineFailed) return false;
    if (why != LinkFailure::NoAnswer) port.WaitUntilQuiet();
  }
}

std::string DefinitionString(int portNumber) {
  return FormatText("COM%d: %s", portNumber, kProgrammerModeText);
}

bool ConnectPort(CProgrammerPort& port, int portNumber, IMessageSink& messages) {
  port.Open(DefinitionString(portNumber));
  return PingOpenedPort(port, TrFormat("COM%dにZentrixが見つかりません。\n接続を確認してください。", portNumber),
                        messages);
}

bool ConnectPath(CProgrammerPort& port, const std::string& path, IMessageSink& messages) {
  port.OpenPath(path, kProgrammerModeText);
  return PingOpenedPort(port, TrFormat("%sにZentrixが見つかりません。\n接続を確認してください。", path.c_str()),
                        messages);
}

bool RunStartup(CProgrammerPort& port, IPortChooser& chooser, IMessageSink& messages, int& portNumber) {
  while (chooser.ChoosePort(portNumber))
    if (ConnectPort(port, portNumber, messages)) return true;
  return false;
}

bool RunStartup(CProgrammerPort& port, IPortChooser& chooser, IMessageSink& messages) {
  int portNumber = kDefaultPortNumber;
  return RunStartup(port, chooser, messages, portNumber);
}

void ShutdownPort(CProgrammerPort& port) {
  if (port.IsConnected()) port.Disconnect();
  port.Close();
}

std::string FirmwareVersionText(const std::uint8_t version[4]) {
  const int major = version[0] * 256 + version[1];  // high byte first
  return TrFormat("Firmware Version %d.%d", major, int{version[2]}) + (version[3] != 0 ? "QM" : "QN");
}

}  // namespace vorel
