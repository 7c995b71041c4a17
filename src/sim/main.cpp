// zentrix-sim: the simulated Zentrix programmer on a pseudo-terminal.
//
//   zentrix-sim --device NAME [--link PATH] [--state FILE] [--revision N] [--timing]
//               [--stats FILE] [--fault KIND=N]... [--version-reply B0,B1,B2,B3]
//   zentrix-sim --list | --help | --version
//
// Prints "ready PATH" once it serves, serves until SIGINT, SIGTERM or SIGHUP, then
// removes the link and writes the state and the statistics.

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "messages/Messages.h"
#include "sim/BusPartsState.h"
#include "sim/ChipState.h"
#include "sim/PortLink.h"
#include "sim/Programmer.h"
#include "sim/StateFiles.h"

namespace {

using namespace zentrix;
using vorel::ErrorText;
using vorel::Tr;
using vorel::TrFormat;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int signalPipe[2] = {-1, -1};

// An error on stderr. It may quote a state file or an argument: nothing in it may act on a terminal.
void Complain(const std::string& error) { std::cerr << "zentrix-sim: " << PrintableText(error) << "\n"; }

void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

struct Arguments {
  std::string device;
  std::string link;
  std::string stateFile;
  std::string statsFile;
  std::optional<std::uint32_t> revision;
  bool timing = false;
  bool list = false;
  bool help = false;
  bool showVersion = false;  // --version: this program's, not the firmware's reply
  Faults faults;
  std::array<std::uint8_t, 4> version{0x00, 0x01, 0x05, 0x00};
};

void PrintUsage(std::ostream& out) {
  out << vorel::Tr(R"(使用法: zentrix-sim --device NAME [--link PATH] [--state FILE] [--revision N] [--timing]
                    [--stats FILE] [--fault KIND=N]... [--version-reply B0,B1,B2,B3]
        zentrix-sim --list | --help | --version
--link PATH: 作るシンボリックリンク (既定: ポートフォルダーの COM5)
--state FILE: チップとバスの EEPROM の内容。起動時にあれば読み込み、終了時に書きます
              (キーは下記)
--revision N: チップがデバイス ID とともに返すシリコンのリビジョン (10進か 0x の16進):
              ID ワードのリビジョンビットで 0-31 (PIC16F87xA、PIC16F91x、PIC18F2420/2520/
              4420/4520 では 0-15)、dsPIC30F では DEVREV ワードで 0-0xFFFF。既定は状態ファイルの
              値、なければ 17 (4ビットのリビジョンでは 9、DEVREV は 0x1041)。状態ファイル
              に保存します。12 ビットのチップと PIC16F84 にはデバイス ID がありません。
--timing: バイトを 38400 ボーの速さで、待ち時間を 100 us 単位で進めます
--stats FILE: バイト数と待ちの数、モデルでの通信時間、ホストの休止 (応答を送り終えたまま回線が
              20 ms 以上静かだった時間)。終了時に書きます
障害: silence=N (ホストのバイト N 以降は何も送らない)、nak=N (N 番目の応答を 0x00 で
      送る)、hangup=N (ホストのバイト N で回線を切る)、stuck=ADDRESS[:MASK] (プログラム
      メモリーのビットが 1 のまま)
状態ファイル (JSON):
  "device"   チップの名前。ほかのチップのファイルは受け付けません
  "program"  プログラムメモリー。1ワードに整数1つ
  "config"   コンフィグレーションメモリー: 14 ビットのチップは 0x2000 から (0-3 がユーザー
             ID、6 が下位ビットにリビジョンを持つデバイス ID ワード、7 がコンフィグレー
             ションワード、8 がチップにあれば2つ目のコンフィグレーションワード、続いて
             キャリブレーションワード)。12 ビットのチップはコンフィグ
             レーションワード。PIC18F は 0x300000-0x30000D のバイト。dsPIC30F は
             0xF80000-0xF8000C のレジスター
  "data"     データ EEPROM。1バイトに整数1つ
  "extra"    チップが持つそのほかのもの: codeProtected、dataProtected (12/14 ビット。
             コンフィグレーションワードと一致すること)、userIds、backupOscCal (12 ビット)、
             idLocations と deviceId (PIC18F: DEVID2:DEVID1、リビジョンはビット 4:0。
             PIC18F2420/2520/4420/4520 では 3:0)、
             dsPIC30F では deviceId (DEVID) と revision (DEVREV)
  "bus"      i2cEeprom、spiEeprom: I2C と SPI の線につながった EEPROM のバイト
  ほかのキーはファイルにあるとおりに残します。上のキーの入れ子は 16 段までです。
  デバイス ID のリビジョンは何でもかまいません。ほかのチップの ID は受け付けません。
言語: ロケールが ja*、C、POSIX なら日本語、それ以外は英語。VOREL_LANG=ja|en で選べます。
)");
}

// A number in decimal or 0x-hex; false if the text is not one.
bool ParseNumber(const std::string& text, std::uint32_t& value) {
  if (text.empty() || text[0] == '-') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE || parsed > 0xFFFFFFFFull) return false;
  value = static_cast<std::uint32_t>(parsed);
  return true;
}

bool ParseVersion(const std::string& text, std::array<std::uint8_t, 4>& version) {
  std::stringstream in(text);
  std::string part;
  for (std::size_t i = 0; i < version.size(); ++i) {
    if (!std::getline(in, part, ',')) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(part.c_str(), &end, 0);
    if (part.empty() || *end != '\0' || value > 0xFF) return false;
    version[i] = static_cast<std::uint8_t>(value);
  }
  return !std::getline(in, part, ',');
}

// False with a message for bad arguments.
bool ParseArguments(int argc, char** argv, Arguments& args, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = TrFormat("%s には値が必要です", option.c_str());
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string text;
    if (option == "--device") {
      if (!value(args.device)) return false;
    } else if (option == "--link") {
      if (!value(args.link)) return false;
    } else if (option == "--state") {
      if (!value(args.stateFile)) return false;
    } else if (option == "--revision") {
      std::uint32_t revision = 0;
      if (!value(text)) return false;
      if (!ParseNumber(text, revision)) {
        error = TrFormat("--revision には数を指定します ('%s' は使えません)", text.c_str());
        return false;
      }
      args.revision = revision;
    } else if (option == "--stats") {
      if (!value(args.statsFile)) return false;
    } else if (option == "--timing") {
      args.timing = true;
    } else if (option == "--list") {
      args.list = true;
    } else if (option == "--help" || option == "-h") {
      args.help = true;
    } else if (option == "--version") {
      args.showVersion = true;
    } else if (option == "--fault") {
      if (!value(text) || !ParseFault(text, args.faults, error)) return false;
    } else if (option == "--version-reply") {
      if (!value(text)) return false;
      if (!ParseVersion(text, args.version)) {
        error = Tr("--version-reply には 0x00,0x01,0x05,0x00 のように4バイトを指定します");
        return false;
      }
    } else {
      error = TrFormat("オプション %s はありません", option.c_str());
      return false;
    }
  }
  if (!args.list && !args.help && !args.showVersion && args.device.empty()) {
    error = Tr("--device NAME が必要です");
    return false;
  }
  return true;
}

class Terminal {
 public:
  ~Terminal() { Close(); }

  bool Open(std::string& error) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      error = TrFormat("疑似端末を開けません: %s", ErrorText(errno).c_str());
      return false;
    }
    const char* name = ::ptsname(master);
    if (!name) {
      error = TrFormat("疑似端末の名前がわかりません: %s", ErrorText(errno).c_str());
      return false;
    }
    slaveName = name;
    // Holding the slave open keeps the line up while the host closes and
    // reopens the port; otherwise the master reports a hang-up in between.
    slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || ::tcgetattr(slave, &mode) != 0) {
      error = TrFormat("疑似端末のスレーブ側を開けません: %s", ErrorText(errno).c_str());
      return false;
    }
    ::cfmakeraw(&mode);
    ::cfsetispeed(&mode, B38400);
    ::cfsetospeed(&mode, B38400);
    if (::tcsetattr(slave, TCSANOW, &mode) != 0 || ::fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
      error = TrFormat("疑似端末を raw モードにできません: %s", ErrorText(errno).c_str());
      return false;
    }
    return true;
  }

  void Close() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
    slave = master = -1;
  }

  int master = -1;
  int slave = -1;
  std::string slaveName;
};

std::string StatsText(const Programmer& programmer) {
  const TrafficStats& stats = programmer.Stats();
  nlohmann::json json = {{"device", std::string(programmer.Target().Name())},
                         {"hostBytes", stats.hostBytes},
                         {"programmerBytes", stats.programmerBytes},
                         {"waitUnits", stats.waitUnits},
                         {"wireSeconds", stats.WireSeconds()},
                         {"hostPauseSeconds", static_cast<double>(stats.hostPauseNanoseconds) * 1e-9}};
  return json.dump(1) + "\n";
}

// Feeds the host's bytes to the firmware and writes its answers back, until a
// signal arrives. Returns false on an I/O failure of the terminal.
bool Serve(Terminal& terminal, Programmer& programmer, const Clock& clock, std::string& error) {
  std::vector<std::uint8_t> outgoing;
  for (;;) {
    // Paced bytes are due at sub-millisecond times (a byte is 260 µs at 38400 baud): wait in nanoseconds.
    timespec timeout{};
    const timespec* wait = nullptr;
    if (terminal.master >= 0 && outgoing.empty()) {
      if (const auto due = programmer.NextDueNanoseconds()) {
        const std::uint64_t now = clock.NowNanoseconds();
        const std::uint64_t left = *due <= now ? 0 : *due - now;
        timeout.tv_sec = static_cast<time_t>(left / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(left % 1'000'000'000);
        wait = &timeout;
      }
    }
    pollfd fds[2] = {{signalPipe[0], POLLIN, 0}, {terminal.master, 0, 0}};
    if (terminal.master >= 0) fds[1].events = static_cast<short>(POLLIN | (outgoing.empty() ? 0 : POLLOUT));
    const nfds_t count = terminal.master >= 0 ? 2 : 1;
    if (::ppoll(fds, count, wait, nullptr) < 0) {
      if (errno == EINTR) continue;
      error = "poll: " + ErrorText(errno);
      return false;
    }
    if (fds[0].revents & POLLIN) return true;
    if (terminal.master < 0) continue;
    if (fds[1].revents & (POLLERR | POLLNVAL)) {
      error = Tr("疑似端末が故障しました");
      return false;
    }

    if (fds[1].revents & POLLIN) {
      std::uint8_t buffer[512];
      const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
      if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
        error = TrFormat("疑似端末から読めません: %s", ErrorText(errno).c_str());
        return false;
      }
      for (ssize_t i = 0; i < n && !programmer.HungUp(); ++i) programmer.Receive(buffer[i]);
    } else if (fds[1].revents & POLLHUP) {
      // Nobody holds the slave (cannot happen while we hold it): look again shortly, not in a spin.
      ::poll(fds, 1, 50);
      continue;
    }
    if (programmer.HungUp()) {
      terminal.Close();  // the host's next read or write fails, as on a pulled cable
      continue;
    }
    std::uint8_t byte;
    while (programmer.Transmit(byte)) outgoing.push_back(byte);
    if (!outgoing.empty()) {
      const ssize_t n = ::write(terminal.master, outgoing.data(), outgoing.size());
      if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
        error = TrFormat("疑似端末に書き込めません: %s", ErrorText(errno).c_str());
        return false;
      }
      if (n > 0) outgoing.erase(outgoing.begin(), outgoing.begin() + n);
    }
  }
}

// Standard output that could not be written (a full disk, an I/O error) is a failure, said
// on standard error; a run whose output went nowhere must not exit 0.
int CheckedOutput(int status) {
  std::cout.flush();
  if (std::cout) return status;
  const int error = errno;
  std::cerr << "zentrix-sim: " << TrFormat("標準出力に書き込めません: %s", ErrorText(error).c_str()) << "\n";
  return kExitFailure;
}

int Run(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!ParseArguments(argc, argv, args, error)) {
    Complain(error);
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  if (args.help) {
    PrintUsage(std::cout);
    return CheckedOutput(kExitOk);
  }
  if (args.showVersion) {
    std::cout << "zentrix-sim " << VOREL_VERSION << "\n";
    return CheckedOutput(kExitOk);
  }
  if (args.list) {
    for (const std::string& name : ChipNames()) std::cout << name << "\n";
    return CheckedOutput(kExitOk);
  }
  std::unique_ptr<Chip> chip = CreateChip(args.device);
  if (!chip) {
    Complain(TrFormat("デバイス '%s' はありません。'zentrix-sim --list' でデバイス名を表示します",
                      TextExcerpt(args.device).c_str()));
    return kExitUsage;
  }
  // A serial EEPROM sits on each bus, for the developer console's bus tests.
  auto i2c = std::make_unique<I2cEeprom>();
  auto spi = std::make_unique<SpiEeprom>();
  if (!args.stateFile.empty()) {
    bool missing = false;
    if (!LoadStateFile(*chip, args.stateFile, missing, error, i2c.get(), spi.get())) {
      Complain(error);
      return kExitFailure;
    }
  }
  if (args.revision && !chip->SetRevision(*args.revision)) {
    Complain(chip->Revision() ? TrFormat("%s にリビジョン %u はありません (リビジョンのビットに収まりません)",
                                         args.device.c_str(), *args.revision)
                              : TrFormat("%s にはデバイス ID がないので、リビジョンもありません", args.device.c_str()));
    return kExitUsage;
  }

  // A paced byte is 260 µs: the kernel's default timer slack of 50 µs on every wake-up would
  // stretch each exchange by a fifth of a byte.
  if (args.timing) ::prctl(PR_SET_TIMERSLACK, 1000UL);
  SteadyClock clock;
  FirmwareOptions options;
  options.version = args.version;
  options.timing = args.timing;
  options.clock = &clock;
  options.faults = args.faults;
  Programmer programmer(std::move(chip), options);
  const I2cEeprom* i2cPart = i2c.get();
  const SpiEeprom* spiPart = spi.get();
  programmer.AttachI2c(std::move(i2c));
  programmer.AttachSpi(std::move(spi));

  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::cerr << "zentrix-sim: pipe: " << ErrorText(errno) << "\n";
    return kExitFailure;
  }
  struct sigaction action{};
  action.sa_handler = OnSignal;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  // Its terminal closed: the state and the link are looked after as on any other stop.
  ::sigaction(SIGHUP, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  Terminal terminal;
  if (!terminal.Open(error)) {
    Complain(error);
    return kExitFailure;
  }
  const std::string link = args.link.empty() ? DefaultPortsDir() + "/COM5" : args.link;
  PortLinkLock lock;
  if (!lock.Acquire(link, error) || !CreatePortLink(link, terminal.slaveName, error, lock.Inherited())) {
    Complain(error);
    return kExitFailure;
  }
  std::cout << "ready " << link << std::endl;  // the same word in every language: scripts wait for it
  const bool readySaid = CheckedOutput(kExitOk) == kExitOk;  // serves all the same: the link is made

  const bool served = Serve(terminal, programmer, clock, error);
  RemovePortLink(link, terminal.slaveName);
  lock.Release();
  terminal.Close();
  int status = readySaid ? kExitOk : kExitFailure;
  if (!served) {
    Complain(error);
    status = kExitFailure;
  }
  if (!args.stateFile.empty() && !SaveStateFile(programmer.Target(), args.stateFile, error, i2cPart, spiPart)) {
    Complain(error);
    status = kExitFailure;
  }
  if (!args.statsFile.empty() && !WriteFileAtomically(args.statsFile, StatsText(programmer), error)) {
    Complain(error);
    status = kExitFailure;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // The last resort: an exception (memory exhausted, say) ends in a message, not an abort.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zentrix-sim: " << TrFormat("予期しないエラー: %s", e.what()) << std::endl;
  } catch (...) {
    std::cerr << "zentrix-sim: " << Tr("予期しないエラー") << std::endl;
  }
  return kExitFailure;
}
