#include "cli/CliArguments.h"

#include <array>
#include <charconv>
#include <sstream>
#include <string_view>

#include "link/PortNames.h"

namespace vorel {

namespace {

// Bit per command, for the commands an option belongs to.
constexpr unsigned Bit(CliCommand command) { return 1u << static_cast<unsigned>(command); }
constexpr unsigned kAnyCommand = ~0u;
constexpr unsigned kRead = Bit(CliCommand::Read);
constexpr unsigned kErase = Bit(CliCommand::Erase);
constexpr unsigned kWrite = Bit(CliCommand::Write);
constexpr unsigned kVerify = Bit(CliCommand::Verify);
constexpr unsigned kPorts = Bit(CliCommand::Ports);
constexpr unsigned kBlankCheck = Bit(CliCommand::BlankCheck);
constexpr unsigned kConfig = Bit(CliCommand::Config);
constexpr unsigned kChipCommands = kRead | kErase | kWrite | kVerify | kBlankCheck;

enum class Value { None, Required, OnlyAttached };  // OnlyAttached: --sim or --sim=FILE

struct OptionRow {
  std::string_view name;
  Value value;
  unsigned commands;
};

// name, value, commands it belongs to
constexpr std::array kOptions{
    OptionRow{"--help", Value::None, kAnyCommand},
    OptionRow{"-h", Value::None, kAnyCommand},
    OptionRow{"--port", Value::Required, kAnyCommand},
    OptionRow{"--ports", Value::Required, kAnyCommand},
    OptionRow{"--sim", Value::OnlyAttached, kAnyCommand},
    OptionRow{"--device", Value::Required, kAnyCommand},
    OptionRow{"--log", Value::Required, kAnyCommand},
    OptionRow{"--quiet", Value::None, kAnyCommand},
    OptionRow{"-o", Value::Required, kRead},
    OptionRow{"--data-out", Value::Required, kRead},
    OptionRow{"--log-results", Value::Required, kChipCommands},
    OptionRow{"--areas", Value::Required, kRead | kWrite | kVerify | kBlankCheck},
    OptionRow{"--data", Value::Required, kWrite | kVerify},
    OptionRow{"--ignore-hex-errors", Value::None, kWrite | kVerify},
    OptionRow{"--no-keep-calibration", Value::None, kWrite | kErase},
    OptionRow{"--erase", Value::None, kWrite},
    OptionRow{"--verify", Value::None, kWrite},
    OptionRow{"--force", Value::None, kWrite | kPorts},
    OptionRow{"--all", Value::None, kPorts},
    OptionRow{"--skip-calibration-compare", Value::None, kWrite | kVerify},
    OptionRow{"--serial", Value::Required, kWrite},
    OptionRow{"--serial-at", Value::Required, kWrite},
    OptionRow{"--serial-format", Value::Required, kWrite},
    OptionRow{"--serial-width", Value::Required, kWrite},
    OptionRow{"--serial-file", Value::Required, kWrite},
    OptionRow{"--no-skip-blank", Value::None, kWrite},
    OptionRow{"--config", Value::Required, kWrite},
    OptionRow{"--list", Value::None, kConfig},
    OptionRow{"--show-config", Value::None, kRead | kVerify},
    OptionRow{"--version", Value::None, kAnyCommand},
    OptionRow{"--json", Value::None, kAnyCommand},
};

struct CommandRow {
  std::string_view name;
  CliCommand command;
};

constexpr std::array kCommands{
    CommandRow{"devices", CliCommand::Devices}, CommandRow{"version", CliCommand::Version},
    CommandRow{"read", CliCommand::Read},       CommandRow{"erase", CliCommand::Erase},
    CommandRow{"write", CliCommand::Write},     CommandRow{"verify", CliCommand::Verify},
    CommandRow{"ports", CliCommand::Ports},
    CommandRow{"blank-check", CliCommand::BlankCheck},
    CommandRow{"identify", CliCommand::Identify},
    CommandRow{"config", CliCommand::Config},
};

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (row.name == name) return &row;
  return nullptr;
}

bool ParseAreas(std::string_view text, AreaSet& areas, std::string& error) {
  areas = {};
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (name == "program") {
      areas.program = true;
    } else if (name == "config") {
      areas.config = true;
    } else if (name == "data") {
      areas.data = true;
    } else {
      error = "--areas takes program, config and data separated by commas, not '" + std::string(text) + "'";
      return false;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return true;
}

// A number in decimal or 0x-hex, at most `maximum`.
bool ParseNumber(std::string_view name, const std::string& text, std::uint64_t maximum, std::uint64_t& value,
                 std::string& error) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  const auto [end, status] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (first == last || end != last || status != std::errc() || value > maximum) {
    error = std::string(name) + " takes a number from 0 to " + std::to_string(maximum) + ", not '" + text + "'";
    return false;
  }
  return true;
}

// --ports COM3,COM4,COM5: the ports in the order given.
bool ParsePortList(const std::string& text, std::vector<std::string>& ports, std::string& error) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name.empty()) {
      error = "--ports takes port names separated by commas, not '" + text + "'";
      return false;
    }
    ports.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool StoreSerial(SerialArguments& serial, std::string_view name, const std::string& value, std::string& error) {
  std::uint64_t number = 0;
  if (name == "--serial") {
    serial.on = true;
    return ParseNumber(name, value, UINT64_MAX - 1, serial.start, error);
  }
  serial.detailsGiven = true;
  if (name == "--serial-at") {
    serial.addressGiven = true;
    if (!ParseNumber(name, value, UINT32_MAX, number, error)) return false;
    serial.address = static_cast<std::uint32_t>(number);
    return true;
  }
  if (name == "--serial-width") {
    if (!ParseNumber(name, value, 8, number, error) || number == 0) {
      error = "--serial-width takes 1 to 8 (bytes), not '" + value + "'";
      return false;
    }
    serial.width = static_cast<int>(number);
    return true;
  }
  if (name == "--serial-file") {
    serial.file = value;
    return true;
  }
  if (value == "retlw") {
    serial.format = SerialFormat::Retlw;
  } else if (value == "word") {
    serial.format = SerialFormat::Word;
  } else if (value == "bytes") {
    serial.format = SerialFormat::Bytes;
  } else {
    error = "--serial-format takes retlw, word or bytes, not '" + value + "'";
    return false;
  }
  return true;
}

bool Store(CliArguments& parsed, std::string_view name, const std::string& value, std::string& error) {
  if (name.starts_with("--serial")) return StoreSerial(parsed.serial, name, value, error);
  if (name == "--ports") return ParsePortList(value, parsed.ports, error);
  if (name == "--areas") {
    parsed.areasGiven = true;
    return ParseAreas(value, parsed.areas, error);
  }
  if (name == "--sim") {
    parsed.sim = true;
    parsed.simState = value;
  }
  if (name == "--help" || name == "-h") parsed.help = true;
  if (name == "--version") parsed.version = true;
  if (name == "--json") parsed.json = true;
  if (name == "--port") parsed.ports.push_back(value);
  if (name == "--device") parsed.device = value;
  if (name == "--log") parsed.logFile = value;
  if (name == "--log-results") parsed.resultsLog = value;
  if (name == "--quiet") parsed.quiet = true;
  if (name == "-o") parsed.programOut = value;
  if (name == "--data-out") parsed.dataOut = value;
  if (name == "--data") parsed.dataFile = value;
  if (name == "--ignore-hex-errors") parsed.ignoreHexErrors = true;
  if (name == "--no-keep-calibration") parsed.keepCalibration = false;
  if (name == "--erase") parsed.erase = true;
  if (name == "--verify") parsed.verify = true;
  if (name == "--force") parsed.force = true;
  if (name == "--all") parsed.allPorts = true;
  if (name == "--skip-calibration-compare") parsed.skipCalibrationCompare = true;
  if (name == "--no-skip-blank") parsed.skipBlank = false;
  if (name == "--config") parsed.configAssignments.push_back(value);
  if (name == "--list") parsed.listSettings = true;
  if (name == "--show-config") parsed.showConfig = true;
  return true;
}

// The areas a command touches when --areas is not given, and whether the files fit them.
bool CheckAreasAndFiles(CliArguments& parsed, std::string& error) {
  const bool read = parsed.command == CliCommand::Read;
  const std::string& dataFile = read ? parsed.dataOut : parsed.dataFile;
  const char* dataOption = read ? "--data-out" : "--data";
  if (!parsed.areasGiven) {
    parsed.areas = {true, true, !dataFile.empty()};
  } else if (parsed.areas.data && dataFile.empty()) {
    error = std::string("--areas data needs ") + dataOption + " FILE";
    return false;
  } else if (!parsed.areas.data && !dataFile.empty()) {
    error = std::string(dataOption) + " names a file but --areas leaves out data";
    return false;
  }
  if (read) {
    if (!parsed.programOut.empty() && !parsed.areas.ProgramFile()) {
      error = "-o names a program file but --areas has neither program nor config";
      return false;
    }
    return true;
  }
  if (parsed.areas.ProgramFile() && parsed.programFile.empty()) {
    error = std::string(CommandName(parsed.command)) + " needs PROGRAM.hex";
    return false;
  }
  if (!parsed.areas.ProgramFile() && !parsed.programFile.empty()) {
    error = "PROGRAM.hex is given but --areas has neither program nor config";
    return false;
  }
  return true;
}

// ports, or ports link COMn PATH.
bool CheckPortsOperands(const std::vector<std::string>& positional, CliArguments& parsed, std::string& error) {
  if (positional.size() == 1) return true;
  if (positional[1] != "link") {
    error = "unknown ports command '" + positional[1] + "' (ports, or ports link COMn PATH)";
    return false;
  }
  if (positional.size() != 4) {
    error = "ports link needs COMn and PATH";
    return false;
  }
  parsed.linkPort = ComPortNumber(positional[2]);
  if (parsed.linkPort < 1 || parsed.linkPort > 99) {
    error = "ports link: '" + positional[2] + "' is not COM1 ... COM99";
    return false;
  }
  parsed.linkTarget = positional[3];
  return true;
}

// Every port once; --sim names no port unless it stands for several simulated programmers.
bool CheckPorts(const CliArguments& parsed, std::string& error) {
  if (parsed.sim && parsed.ports.size() == 1) {
    error = "--port and --sim exclude each other (with two or more ports, --sim simulates one programmer per port)";
    return false;
  }
  for (std::size_t i = 0; i < parsed.ports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const int n = ComPortNumber(parsed.ports[i]);
      if (parsed.ports[i] == parsed.ports[j] || (n != 0 && n == ComPortNumber(parsed.ports[j]))) {
        error = "the port " + parsed.ports[i] + " is named twice";
        return false;
      }
    }
  }
  if (parsed.ports.size() > 1 && parsed.command == CliCommand::Read &&
      (parsed.programOut.empty() || parsed.programOut == "-") && (!parsed.areasGiven || parsed.areas.ProgramFile())) {
    error = "read on several ports needs -o FILE (each port writes its own copy)";
    return false;
  }
  return true;
}

// The defaults go where the command line names no port or device and the command uses one;
// identify takes a device only for the simulated chip, --sim excludes a port.
void ApplyDefaults(const CliDefaults& defaults, bool needsDevice, CliArguments& parsed) {
  const bool usesDevice = needsDevice || parsed.sim;
  if (parsed.device.empty() && usesDevice && !defaults.device.empty()) {
    parsed.device = defaults.device;
    parsed.deviceFrom = defaults.deviceFrom;
  }
  const bool usesPort = parsed.command != CliCommand::Devices && parsed.command != CliCommand::Ports;
  if (parsed.ports.empty() && !parsed.sim && usesPort && !defaults.port.empty()) parsed.ports.push_back(defaults.port);
}

bool CheckSerial(const CliArguments& parsed, std::string& error) {
  const SerialArguments& serial = parsed.serial;
  if (!serial.on) {
    if (serial.detailsGiven) error = "the --serial-... options need --serial START";
    return !serial.detailsGiven;
  }
  if (!serial.addressGiven) {
    error = "--serial needs --serial-at ADDRESS";
    return false;
  }
  if (!serial.file.empty() && serial.file == parsed.resultsLog) {
    error = "--serial-file and --log-results name the same file";
    return false;
  }
  if (serial.width < 8 && serial.start >> (8 * serial.width) != 0) {
    error = "the serial number " + std::to_string(serial.start) + " does not fit in " + std::to_string(serial.width) +
            (serial.width == 1 ? " byte" : " bytes") + " (--serial-width)";
    return false;
  }
  return true;
}

}  // namespace

const char* CommandName(CliCommand command) {
  for (const CommandRow& row : kCommands)
    if (row.command == command) return row.name.data();
  return "";
}

bool ParseCliArguments(const std::vector<std::string>& args, CliArguments& parsed, std::string& error) {
  return ParseCliArguments(args, CliDefaults{}, parsed, error);
}

bool ParseCliArguments(const std::vector<std::string>& args, const CliDefaults& defaults, CliArguments& parsed,
                       std::string& error) {
  parsed = {};
  std::vector<std::string> positional;
  std::vector<const OptionRow*> seen;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const bool attached = arg.starts_with("--") && equals != std::string::npos;
    const std::string name = attached ? arg.substr(0, equals) : arg;
    const OptionRow* row = FindOption(name);
    if (!row) {
      error = "unknown option " + name;
      return false;
    }
    std::string value;
    if (attached) {
      if (row->value == Value::None) {
        error = name + " takes no value";
        return false;
      }
      value = arg.substr(equals + 1);
      if (value.empty()) {
        error = name + "= needs a value";
        return false;
      }
    } else if (row->value == Value::Required) {
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!Store(parsed, name, value, error)) return false;
    seen.push_back(row);
  }
  if (parsed.help || parsed.version) return true;

  if (positional.empty()) {
    error = "no command given";
    return false;
  }
  for (const CommandRow& row : kCommands)
    if (row.name == positional[0]) parsed.command = row.command;
  if (parsed.command == CliCommand::None) {
    error = "unknown command '" + positional[0] + "'";
    // "--sim chip.json" reads as the option alone and a command named chip.json.
    if (parsed.sim && parsed.simState.empty()) error += " (a state file goes with --sim=STATE.json)";
    return false;
  }
  for (const OptionRow* row : seen) {
    if (!(row->commands & Bit(parsed.command))) {
      error = std::string(row->name) + " is not an option of " + CommandName(parsed.command);
      return false;
    }
  }

  if (parsed.command == CliCommand::Ports) return CheckPortsOperands(positional, parsed, error);
  const bool takesProgramFile = parsed.command == CliCommand::Write || parsed.command == CliCommand::Verify;
  const bool takesFile = takesProgramFile || parsed.command == CliCommand::Config;
  const std::size_t allowed = takesFile ? 2 : 1;
  if (positional.size() > allowed) {
    error = "unexpected argument '" + positional[allowed] + "'";
    return false;
  }
  if (takesFile && positional.size() == 2) parsed.programFile = positional[1];
  if (parsed.command == CliCommand::Config) {
    if (parsed.listSettings && !parsed.programFile.empty()) {
      error = "config --list takes no FILE.hex";
      return false;
    }
    parsed.areas = {.config = true};
  }

  const bool needsDevice = parsed.command != CliCommand::Devices && parsed.command != CliCommand::Version &&
                           parsed.command != CliCommand::Identify;
  ApplyDefaults(defaults, needsDevice, parsed);
  if (parsed.command == CliCommand::Identify && !parsed.device.empty() && !parsed.sim) {
    error = "identify finds the device itself; --device only names the simulated chip with --sim";
    return false;
  }
  if (needsDevice && parsed.device.empty()) {
    error = std::string(CommandName(parsed.command)) + " needs --device NAME";
    return false;
  }
  if (!parsed.simState.empty() && parsed.device.empty()) {
    error = "--sim=STATE.json needs --device NAME";
    return false;
  }
  if (!CheckPorts(parsed, error) || !CheckSerial(parsed, error)) return false;
  if (parsed.json && parsed.command == CliCommand::Read &&
      (parsed.programOut.empty() || parsed.programOut == "-") && (!parsed.areasGiven || parsed.areas.ProgramFile())) {
    error = "read --json needs -o FILE: standard output holds the JSON document";
    return false;
  }
  if (parsed.command == CliCommand::BlankCheck && !parsed.areasGiven) parsed.areas = {true, true, true};
  if (parsed.command == CliCommand::Read || takesProgramFile) {
    if (!CheckAreasAndFiles(parsed, error)) return false;
  }
  if (!parsed.configAssignments.empty() && !parsed.areas.config) {
    error = "--config sets configuration words but --areas leaves out config";
    return false;
  }
  return true;
}

std::string CliUsage() {
  std::ostringstream text;
  text << R"(usage: vorel-cli [--port COMn|PATH]... [--sim[=STATE.json]] --device NAME COMMAND [ARGS]
       vorel-cli [--port COMn|PATH | --sim[=STATE.json] [--device NAME]] identify
       vorel-cli --help | --version

Drives the Zentrix programmer as the Vorel window does, for scripts and production lines.

commands:
  devices                      list the device catalogue (no port, no --device)
  version                      print the programmer's firmware version (no --device)
  read [-o PROGRAM.hex] [--data-out DATA.hex] [--areas AREAS]
                               read the chip into HEX files; without -o (or with -o -)
                               the program file (program and configuration memory)
                               goes to stdout
  erase [--no-keep-calibration]
                               erase the chip
  write PROGRAM.hex [--data DATA.hex] [--areas AREAS] [--erase] [--verify]
        [--no-keep-calibration] [--force] [--skip-calibration-compare]
        [--no-skip-blank] [--ignore-hex-errors]
                               write program, data, then configuration memory
  verify PROGRAM.hex [--data DATA.hex] [--areas AREAS] [--skip-calibration-compare]
        [--ignore-hex-errors]  compare the chip with the files
  ports [--all]                what COM1 ... COM99 resolve to and the serial devices
                               present (no port, no --device); --all also lists COMn
                               without a link and ttyS nodes without a UART
  ports link COMn PATH [--force]
                               make COMn the link to PATH in the ports folder; a live
                               link is replaced only with --force
  config [FILE.hex]            the configuration settings by name, one line each:
                               2007H  FOSC = HS  HS oscillator; from FILE.hex, or read
                               from the chip without one (nothing is written); bits that
                               no value has show as FOSC = 0x2?
  config --list                every setting of the --device and its values (no port)
  blank-check [--areas AREAS]  check that the areas (default: all the chip has) hold only
                               the erased value; calibration words and the device ID
                               are left out, as a compare leaves them out
  identify                     name the chip in the socket from its device ID and print
                               it as in PIC16F877A (revision 3); needs no --device (with
                               --sim, --device names the simulated chip). Reads only.
                               12-bit chips and the PIC16F84 have no device ID: exit 1

production (see the README):
  --port may be given several times, or --ports COM3,COM4,COM5: the command runs on
  every port at once; one line per port as it finishes, then a table. With --sim, one
  simulated programmer per port name. Each port has its own copy of the files that
  --sim=, --log, -o and --data-out name, with the port before the extension:
  --sim=chip.json --ports COM3,COM4 keeps the chips in chip.COM3.json and chip.COM4.json.
  write --serial START --serial-at ADDRESS [--serial-format retlw|word|bytes]
        [--serial-width N] [--serial-file FILE]
                               put the next serial number into each chip: a RETLW
                               table (default), raw program words or data EEPROM bytes
                               at ADDRESS, N bytes (default 4), most significant first;
                               FILE holds the next number (made with START) and is
                               shared under a lock by every port and every process;
                               a chip that fails gives its number back for the next
  --log-results FILE           append one CSV line per chip to FILE

options:
  --port COMn|PATH             the programmer's port (default COM5; COMn is the link
                               COMn in the ports folder $VOREL_PORTS_DIR, else
                               ~/.config/Vorel/ports, else /dev/ttyS{n-1})
  --sim[=STATE.json]           use the built-in simulated programmer with a fresh chip
                               of the --device type; with STATE.json the chip is loaded
                               from that file if it exists and saved back afterwards
  --device NAME                the chip type, any letter case ('vorel-cli devices')
  --areas AREAS                program,config,data in any combination; default program
                               and config, plus data when a data file is named; areas
                               the chip does not have are skipped
  --no-keep-calibration        erase and write do not keep the chip's calibration words
  --skip-calibration-compare   compares leave out the oscillator calibration word (write
                               --verify does so anyway while calibration is kept)
  --erase                      erase the chip before writing (flash takes only an erase
                               to ones; write does not erase by itself)
  --verify                     compare the written areas: program and data before the
                               configuration is written (it may protect them), then it
  --force                      write even when the chip's device ID is not the --device's;
                               ports link: replace a live link, or link a missing PATH
  --no-skip-blank              send every word, row and block, blank or not; by default
                               a write leaves out blank ones where that changes nothing
                               in the chip (blank data bytes only right after --erase)
  --ignore-hex-errors          skip bad HEX lines and go on, instead of stopping
  --config NAME=VALUE[,NAME=VALUE...]
                               write: set configuration settings by name in the file's
                               configuration words before writing (may be repeated; any
                               letter case; 'config --list' shows them); one that turns
                               on code or data protection or low-voltage entry is said
  --show-config                read, verify: also print the configuration settings by
                               name (read: of the chip, on stderr when the HEX file goes
                               to stdout; verify: of the file)
  --log FILE                   write the serial traffic as hex to FILE
  --quiet                      no progress: neither the bar (stderr a terminal) nor the
                               lines (stderr a file, a pipe or TERM=dumb: one per step,
                               then at most one a second)
  --json                       one JSON document on stdout (its shape: vorel-cli(1),
                               JSON OUTPUT); every text and the progress go to stderr
  --version                    print vorel-cli's version (the 'version' command asks the
                               programmer for its firmware's)
  --help                       this text

defaults:
  Without --port (and --sim) the port is $VOREL_PORT, else the defaults file's
  'port = COMn|PATH' line, else COM5; without --device the device is $VOREL_DEVICE,
  else its 'device = NAME' line. The defaults file is $XDG_CONFIG_HOME/Vorel/vorel-cli.conf
  (~/.config/Vorel/vorel-cli.conf): 'key = value' lines, '#' comments.

exit codes:
  0  success (and, for verify, the chip matches)
  1  an operation failed (read, erase, write, device ID check, compare not possible;
     ports link refused); identify: no catalogue chip answered (the ID read is shown);
     or an unexpected error (its message follows "vorel-cli: unexpected error:")
  2  usage: bad command line, unknown device, unknown --config setting or value, a line
     of the defaults file not understood
  3  compare mismatch (verify, write --verify), or blank-check found a value that is not
     the erased one; the report gives area, address, values
  4  a file could not be read or written (HEX file, state file, log file, port link), or
     a program or data file holds no data record; or standard output or standard error
     could not be written (a full disk, an I/O error) by a run that otherwise succeeded
  5  no programmer answered (the port did not open, or nothing answered on it)
  130  interrupted by SIGINT, SIGTERM or SIGHUP: the command in flight is finished, the
       target switched off, the port closed and the log written; a second signal ends at once
  With several ports: 0 only when every port succeeded, else the worst code of them
  in the order 2, 5, 1, 4, 3.
)";
  return text.str();
}

}  // namespace vorel
