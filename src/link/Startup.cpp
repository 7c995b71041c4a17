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

namespace {

// The port's own boxes are off while it lives.
class QuietPort {
 public:
  explicit QuietPort(CProgrammerPort& port) : port(port), owner(port.OwnerWindow()) { port.SetOwnerWindow(nullptr); }
  ~QuietPort() { port.SetOwnerWindow(owner); }
  QuietPort(const QuietPort&) = delete;
  QuietPort& operator=(const QuietPort&) = delete;

 private:
  CProgrammerPort& port;
  IMessageSink* owner;
};

std::string ReasonText(const PortOpenProblem& problem) {
  const std::string& path = problem.path;
  const std::string checkCable =
      "ケーブルの接続とポートの番号を確認してください（このコンピューターのシリアルポートは vorel-cli ports "
      "で一覧できます）。";
  switch (problem.problem) {
    case PortProblem::Missing: return path + " はありません。" + checkCable;
    case PortProblem::NoDevice: return path + " にはシリアルポートの装置がありません。" + checkCable;
    case PortProblem::NotATerminal: return path + " はシリアルポートではありません。";
    case PortProblem::InUse:
      if (problem.holderPid.empty()) return "ポートは他のプログラムが使用中です。";
      return "ポートはプロセス " + problem.holderPid + (problem.holderName.empty() ? "" : " (" + problem.holderName + ")") +
             " が使用中です。そのプログラムを終了してから、もう一度選んでください。";
    case PortProblem::LeftExclusive:
      return "ポートは使用中になっていますが、使っているプログラムはありません（強制終了したプログラムが残した"
             "可能性があります）。";
    case PortProblem::NotPermitted: {
      const std::string group = problem.group.empty() ? "dialout" : problem.group;
      return "ポートを使う権限がありません。ユーザーを " + group + " グループに追加し（sudo adduser $USER " + group +
             "）、ログアウトしてから、もう一度ログインしてください。";
    }
    case PortProblem::StaleLink:
      return "このポートのリンクを作ったシミュレーターは終了しています。zentrix-sim をもう一度起動してください。";
    case PortProblem::Unknown: break;
  }
  return {};
}

}  // namespace

std::string PortOpenFailureText(int portNumber, const PortOpenProblem& problem) {
  const std::string name = FormatText("COM%d", portNumber);
  const std::string path = problem.path.empty() ? name : problem.path;
  std::string text = FormatText(Tr(kCannotOpenFormat), path.c_str()) + "\n";
  if (portNumber <= 0) return text + "ポートが選ばれていません。一覧から COM1～COM99 のどれかを選んでください。";
  text += (path == name ? name : name + "（" + path + "）") + "を開けませんでした。";
  const std::string reason = ReasonText(problem);
  return reason.empty() ? text : text + "\n" + reason;
}

bool ConnectPortExplained(CProgrammerPort& port, int portNumber, IMessageSink& messages) {
  {
    const QuietPort quiet(port);
    port.Open(DefinitionString(portNumber));
  }
  if (!port.IsConnected()) {
    messages.ShowMessage(PortOpenFailureText(portNumber, port.OpenProblem()), kApplicationTitle, MessageIcon::Error,
                         MessageButtons::Ok);
    return false;
  }
  return PingOpenedPort(port, FormatText("COM%d", portNumber), messages);
}

bool RunStartup(CProgrammerPort& port, IPortChooser& chooser, IMessageSink& messages, int& portNumber) {
  while (chooser.ChoosePort(portNumber))
    if (ConnectPortExplained(port, portNumber, messages)) return true;
  return false;
}

bool RetryPort(CProgrammerPort& port, int portNumber) {
  const QuietPort quiet(port);
  port.Open(DefinitionString(portNumber));
  if (!port.IsConnected()) return false;
  if (CheckPresence(port)) return true;
  port.Disconnect();
  return false;
}

std::string LostProgrammerText(int portNumber) {
  return FormatText("COM%dのZentrixが応答しません。\n", portNumber) +
         "ケーブルと電源を確認してから、もう一度実行してください（ポートは「デバイス」の「ポートの選択...」で"
         "選び直せます）。";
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
