#include "cli/CliArguments.h"

#include <array>
#include <sstream>
#include <string_view>

namespace vorel {

namespace {

// Bit per command, for the commands an option belongs to.
constexpr unsigned Bit(CliCommand command) { return 1u << static_cast<unsigned>(command); }
constexpr unsigned kAnyCommand = ~0u;
constexpr unsigned kRead = Bit(CliCommand::Read);
constexpr unsigned kErase = Bit(CliCommand::Erase);
constexpr unsigned kWrite = Bit(CliCommand::Write);
constexpr unsigned kVerify = Bit(CliCommand::Verify);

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
    OptionRow{"--sim", Value::OnlyAttached, kAnyCommand},
    OptionRow{"--device", Value::Required, kAnyCommand},
    OptionRow{"--log", Value::Required, kAnyCommand},
    OptionRow{"--quiet", Value::None, kAnyCommand},
    OptionRow{"-o", Value::Required, kRead},
    OptionRow{"--data-out", Value::Required, kRead},
    OptionRow{"--areas", Value::Required, kRead | kWrite | kVerify},
    OptionRow{"--data", Value::Required, kWrite | kVerify},
    OptionRow{"--ignore-hex-errors", Value::None, kWrite | kVerify},
    OptionRow{"--no-keep-calibration", Value::None, kWrite | kErase},
    OptionRow{"--erase", Value::None, kWrite},
    OptionRow{"--verify", Value::None, kWrite},
    OptionRow{"--force", Value::None, kWrite},
    OptionRow{"--skip-calibration-compare", Value::None, kWrite | kVerify},
};

struct CommandRow {
  std::string_view name;
  CliCommand command;
};

constexpr std::array kCommands{
    CommandRow{"devices", CliCommand::Devices}, CommandRow{"version", CliCommand::Version},
    CommandRow{"read", CliCommand::Read},       CommandRow{"erase", CliCommand::Erase},
    CommandRow{"write", CliCommand::Write},     CommandRow{"verify", CliCommand::Verify},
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

bool Store(CliArguments& parsed, std::string_view name, const std::string& value, std::string& error) {
  if (name == "--areas") {
    parsed.areasGiven = true;
    return ParseAreas(value, parsed.areas, error);
  }
  if (name == "--sim") {
    parsed.sim = true;
    parsed.simState = value;
  }
  if (name == "--help" || name == "-h") parsed.help = true;
  if (name == "--port") parsed.port = value;
  if (name == "--device") parsed.device = value;
  if (name == "--log") parsed.logFile = value;
  if (name == "--quiet") parsed.quiet = true;
  if (name == "-o") parsed.programOut = value;
  if (name == "--data-out") parsed.dataOut = value;
  if (name == "--data") parsed.dataFile = value;
  if (name == "--ignore-hex-errors") parsed.ignoreHexErrors = true;
  if (name == "--no-keep-calibration") parsed.keepCalibration = false;
  if (name == "--erase") parsed.erase = true;
  if (name == "--verify") parsed.verify = true;
  if (name == "--force") parsed.force = true;
  if (name == "--skip-calibration-compare") parsed.skipCalibrationCompare = true;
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

}  // namespace

const char* CommandName(CliCommand command) {
  for (const CommandRow& row : kCommands)
    if (row.command == command) return row.name.data();
  return "";
}

bool ParseCliArguments(const std::vector<std::string>& args, CliArguments& parsed, std::string& error) {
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
  if (parsed.help) return true;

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

  const bool takesProgramFile = parsed.command == CliCommand::Write || parsed.command == CliCommand::Verify;
  const std::size_t allowed = takesProgramFile ? 2 : 1;
  if (positional.size() > allowed) {
    error = "unexpected argument '" + positional[allowed] + "'";
    return false;
  }
  if (takesProgramFile && positional.size() == 2) parsed.programFile = positional[1];

  if (!parsed.port.empty() && parsed.sim) {
    error = "--port and --sim exclude each other";
    return false;
  }
  const bool needsDevice = parsed.command != CliCommand::Devices && parsed.command != CliCommand::Version;
  if (needsDevice && parsed.device.empty()) {
    error = std::string(CommandName(parsed.command)) + " needs --device NAME";
    return false;
  }
  if (!parsed.simState.empty() && parsed.device.empty()) {
    error = "--sim=STATE.json needs --device NAME";
    return false;
  }
  if (parsed.command == CliCommand::Read || takesProgramFile) return CheckAreasAndFiles(parsed, error);
  return true;
}

std::string CliUsage() {
  std::ostringstream text;
  text << R"(usage: vorel-cli [--port COMn|PATH | --sim[=STATE.json]] --device NAME COMMAND [ARGS]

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
        [--ignore-hex-errors]  write program, data, then configuration memory
  verify PROGRAM.hex [--data DATA.hex] [--areas AREAS] [--skip-calibration-compare]
        [--ignore-hex-errors]  compare the chip with the files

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
  --force                      write even when the chip's device ID is not the --device's
  --ignore-hex-errors          skip bad HEX lines and go on, instead of stopping
  --log FILE                   write the serial traffic as hex to FILE
  --quiet                      no progress bar (it is shown only when stderr is a terminal)
  --help                       this text

exit codes:
  0  success (and, for verify, the chip matches)
  1  an operation failed (read, erase, write, device ID check, compare not possible)
  2  usage: bad command line, unknown device
  3  compare mismatch (verify, write --verify); the report gives area, address, values
  4  a file could not be read or written (HEX file, state file, log file)
  5  no programmer answered (the port did not open, or nothing answered on it)
  130  interrupted by SIGINT, SIGTERM or SIGHUP: the command in flight is finished, the
       target switched off, the port closed and the log written; a second signal ends at once
)";
  return text.str();
}

}  // namespace vorel
