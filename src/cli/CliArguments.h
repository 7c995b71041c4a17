#pragma once
// The command line of vorel-cli, parsed and checked before anything touches a file,
// a port or a chip:
//   vorel-cli [--port COMn|PATH] [--sim[=STATE.json]] --device NAME COMMAND [ARGS]
//   vorel-cli [--port COMn|PATH | --sim[=STATE.json] [--device NAME]] identify

#include <optional>
#include <string>
#include <vector>

namespace vorel {

enum class CliCommand { None, Devices, Version, Read, Erase, Write, Verify, Identify };

// The memory areas a command touches.
struct AreaSet {
  bool program = false;
  bool config = false;
  bool data = false;

  bool Any() const { return program || config || data; }
  bool ProgramFile() const { return program || config; }  // the areas a program file holds
};

struct CliArguments {
  CliCommand command = CliCommand::None;
  bool help = false;

  // Where the programmer is: a port (empty = COM5) or the in-process simulator.
  std::string port;
  bool sim = false;
  std::string simState;  // --sim=STATE.json; empty = a fresh chip that is not kept
  std::string device;    // as typed; matched against the catalogue later

  std::string logFile;
  bool quiet = false;
  bool ignoreHexErrors = false;

  std::string programFile;  // write, verify: the positional PROGRAM.hex
  std::string dataFile;     // write, verify: --data
  std::string programOut;   // read: -o (empty = stdout)
  std::string dataOut;      // read: --data-out
  // The areas asked for, or the default: program and configuration, data when a data
  // file is named. Areas the device lacks are dropped later.
  AreaSet areas;
  bool areasGiven = false;

  bool keepCalibration = true;
  bool skipCalibrationCompare = false;
  bool verify = false;
  bool erase = false;  // write: erase the chip first
  bool force = false;
};

// False with a one-line reason when the command line is not usable.
bool ParseCliArguments(const std::vector<std::string>& args, CliArguments& parsed, std::string& error);

// The --help text, exit codes included.
std::string CliUsage();

const char* CommandName(CliCommand command);

}  // namespace vorel
