// zentrix-sim: the simulated Zentrix programmer on a pseudo-terminal.
//
//   zentrix-sim --device NAME [--link PATH] [--state FILE] [--revision N] [--timing]
//               [--stats FILE] [--fault KIND=N]... [--version-reply B0,B1,B2,B3]
//   zentrix-sim --list | --help
//
// Prints "ready PATH" once it serves, serves until SIGINT or SIGTERM, then
// removes the link and writes the state and the statistics.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/BusPartsState.h"
#include "sim/ChipState.h"
#include "sim/PortLink.h"
#include "sim/Programmer.h"

namespace {

using namespace zentrix;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int signalPipe[2] = {-1, -1};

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
  Faults faults;
  std::array<std::uint8_t, 4> version{0x00, 0x01, 0x05, 0x00};
};

void PrintUsage(std::ostream& out) {
  out << "usage: zentrix-sim --device NAME [--link PATH] [--state FILE] [--revision N] [--timing]\n"
         "                   [--stats FILE] [--fault KIND=N]... [--version-reply B0,B1,B2,B3]\n"
         "       zentrix-sim --list | --help\n"
         "--link PATH: the symbolic link to create (default: COM5 in the ports folder)\n"
         "--state FILE: the chip's contents and those of the bus EEPROMs, loaded at start if present,\n"
         "              written at exit (keys below)\n"
         "--revision N: the silicon revision the chip reports with its device ID (decimal or 0x-hex):\n"
         "              the ID word's revision bits, 0-31 (0-15 on the PIC16F87xA, PIC16F91x and\n"
         "              PIC18F2420/2520/4420/4520), or the DEVREV word of a dsPIC30F, 0-0xFFFF.\n"
         "              Default: what the state file holds, else 17 (9 on 4-bit revisions, DEVREV\n"
         "              0x1041). Kept in the state file. The 12-bit chips and the PIC16F84 have no\n"
         "              device ID.\n"
         "--timing: pace bytes at 38400 baud and waits in 100 us units\n"
         "--stats FILE: byte and wait counts with the modelled wire time, written at exit\n"
         "faults: silence=N (nothing sent from host byte N on), nak=N (acknowledge N sent as 0x00),\n"
         "        hangup=N (line closed at host byte N), stuck=ADDRESS[:MASK] (program bits stuck at one)\n"
         "state file (JSON):\n"
         "  \"device\"   the chip's name; a file of another chip is refused\n"
         "  \"program\"  program memory, one integer a word\n"
         "  \"config\"   configuration memory: 14-bit chips from 0x2000 (0-3 user IDs, 6 the device ID\n"
         "             word with the revision in its low bits, 7 the configuration word, 8 the second\n"
         "             one where the chip has it, then any calibration words); 12-bit chips the\n"
         "             configuration word; PIC18F the bytes at 0x300000-0x30000D; dsPIC30F the\n"
         "             registers at 0xF80000-0xF8000C\n"
         "  \"data\"     data EEPROM, one integer a byte\n"
         "  \"extra\"    what else the chip holds: codeProtected, dataProtected (12/14-bit, must agree with\n"
         "             the configuration word); userIds, backupOscCal (12-bit); idLocations and deviceId\n"
         "             (PIC18F: DEVID2:DEVID1, the revision in bits 4:0, 3:0 on the PIC18F2420/2520/\n"
         "             4420/4520); deviceId (DEVID) and revision (DEVREV) on the dsPIC30F\n"
         "  \"bus\"      i2cEeprom, spiEeprom: the bytes of the EEPROMs on the I2C and SPI lines\n"
         "  The device ID may carry any revision; the ID of another chip is refused.\n";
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
        error = option + " needs a value";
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
        error = "--revision wants a number, not '" + text + "'";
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
    } else if (option == "--fault") {
      if (!value(text) || !ParseFault(text, args.faults, error)) return false;
    } else if (option == "--version-reply") {
      if (!value(text)) return false;
      if (!ParseVersion(text, args.version)) {
        error = "--version-reply wants four bytes, e.g. 0x00,0x01,0x05,0x00";
        return false;
      }
    } else {
      error = "unknown option " + option;
      return false;
    }
  }
  if (!args.list && !args.help && args.device.empty()) {
    error = "--device NAME is required";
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
      error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    const char* name = ::ptsname(master);
    if (!name) {
      error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    slaveName = name;
    // Holding the slave open keeps the line up while the host closes and
    // reopens the port; otherwise the master reports a hang-up in between.
    slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (slave < 0 || ::tcgetattr(slave, &mode) != 0) {
      error = std::string("cannot open the pseudo-terminal's slave: ") + std::strerror(errno);
      return false;
    }
    ::cfmakeraw(&mode);
    ::cfsetispeed(&mode, B38400);
    ::cfsetospeed(&mode, B38400);
    if (::tcsetattr(slave, TCSANOW, &mode) != 0 || ::fcntl(master, F_SETFL, O_NONBLOCK) != 0) {
      error = std::string("cannot set the pseudo-terminal raw: ") + std::strerror(errno);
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
                         {"wireSeconds", stats.WireSeconds()}};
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
      error = std::string("poll: ") + std::strerror(errno);
      return false;
    }
    if (fds[0].revents & POLLIN) return true;
    if (terminal.master < 0) continue;
    if (fds[1].revents & (POLLERR | POLLNVAL)) {
      error = "the pseudo-terminal failed";
      return false;
    }

    if (fds[1].revents & POLLIN) {
      std::uint8_t buffer[512];
      const ssize_t n = ::read(terminal.master, buffer, sizeof buffer);
      if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
        error = std::string("reading the pseudo-terminal: ") + std::strerror(errno);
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
        error = std::string("writing the pseudo-terminal: ") + std::strerror(errno);
        return false;
      }
      if (n > 0) outgoing.erase(outgoing.begin(), outgoing.begin() + n);
    }
  }
}

int Run(int argc, char** argv) {
  Arguments args;
  std::string error;
  if (!ParseArguments(argc, argv, args, error)) {
    std::cerr << "zentrix-sim: " << error << "\n";
    PrintUsage(std::cerr);
    return kExitUsage;
  }
  if (args.help) {
    PrintUsage(std::cout);
    return kExitOk;
  }
  if (args.list) {
    for (const std::string& name : ChipNames()) std::cout << name << "\n";
    return kExitOk;
  }
  std::unique_ptr<Chip> chip = CreateChip(args.device);
  if (!chip) {
    std::cerr << "zentrix-sim: unknown device '" << args.device
              << "'; 'zentrix-sim --list' shows the device names\n";
    return kExitUsage;
  }
  // A serial EEPROM sits on each bus, for the developer console's bus tests.
  auto i2c = std::make_unique<I2cEeprom>();
  auto spi = std::make_unique<SpiEeprom>();
  if (!args.stateFile.empty()) {
    bool missing = false;
    if (!LoadStateFile(*chip, args.stateFile, missing, error) ||
        !LoadBusPartsFile(i2c.get(), spi.get(), args.stateFile, error)) {
      std::cerr << "zentrix-sim: " << error << "\n";
      return kExitFailure;
    }
  }
  if (args.revision && !chip->SetRevision(*args.revision)) {
    std::cerr << "zentrix-sim: " << args.device << (chip->Revision() ? " has no revision " + std::to_string(*args.revision) +
                                                                            " (too wide for its revision bits)"
                                                                      : " has no device ID, so no revision")
              << "\n";
    return kExitUsage;
  }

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
    std::cerr << "zentrix-sim: pipe: " << std::strerror(errno) << "\n";
    return kExitFailure;
  }
  struct sigaction action{};
  action.sa_handler = OnSignal;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  Terminal terminal;
  if (!terminal.Open(error)) {
    std::cerr << "zentrix-sim: " << error << "\n";
    return kExitFailure;
  }
  const std::string link = args.link.empty() ? DefaultPortsDir() + "/COM5" : args.link;
  PortLinkLock lock;
  if (!lock.Acquire(link, error) || !CreatePortLink(link, terminal.slaveName, error, lock.Inherited())) {
    std::cerr << "zentrix-sim: " << error << "\n";
    return kExitFailure;
  }
  std::cout << "ready " << link << std::endl;

  const bool served = Serve(terminal, programmer, clock, error);
  RemovePortLink(link, terminal.slaveName);
  lock.Release();
  terminal.Close();
  int status = kExitOk;
  if (!served) {
    std::cerr << "zentrix-sim: " << error << "\n";
    status = kExitFailure;
  }
  if (!args.stateFile.empty() && !SaveStateFileWithBusParts(programmer.Target(), i2cPart, spiPart, args.stateFile, error)) {
    std::cerr << "zentrix-sim: " << error << "\n";
    status = kExitFailure;
  }
  if (!args.statsFile.empty() && !WriteFileAtomically(args.statsFile, StatsText(programmer), error)) {
    std::cerr << "zentrix-sim: " << error << "\n";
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
    std::cerr << "zentrix-sim: unexpected error: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "zentrix-sim: unexpected error" << std::endl;
  }
  return kExitFailure;
}
