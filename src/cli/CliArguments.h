#pragma once
// The command line of vorel-cli, parsed and checked before anything touches a file,
// a port or a chip:
//   vorel-cli [--port COMn|PATH]... [--sim[=STATE.json]] --device NAME COMMAND [ARGS]
//   vorel-cli [--port COMn|PATH | --sim[=STATE.json] [--device NAME]] identify

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliDefaults.h"
#include "operations/MemoryArea.h"

namespace vorel {

enum class CliCommand { None, Devices, Version, Read, Erase, Write, Verify, Ports, Identify, BlankCheck, Config };

// write --serial: a number per chip, placed into the image before it is written.
enum class SerialFormat { Retlw, Word, Bytes };

struct SerialArguments {
  bool on = false;           // --serial START given
  std::uint64_t start = 0;   // the first number when there is no counter file yet
  std::uint32_t address = 0; // --serial-at: program word address, or data byte address for bytes
  SerialFormat format = SerialFormat::Retlw;
  int width = 4;             // bytes of the number
  std::string file{};        // --serial-file: the counter shared by every run; empty = this run only
  bool addressGiven = false;
  bool detailsGiven = false;  // any --serial-... option
};

struct CliArguments {
  CliCommand command = CliCommand::None;
  bool help = false;
  bool version = false;  // --version: this program's version (the 'version' command is the firmware's)
  bool json = false;     // --json: one JSON document on stdout, every text on stderr

  // Where the programmers are: ports (none = COM5) or the in-process simulator. With
  // several ports the command runs on each of them at once (with --sim: one simulated
  // programmer per port name).
  std::vector<std::string> ports;
  bool sim = false;
  std::string simState;  // --sim=STATE.json; empty = a fresh chip that is not kept
  std::string device;    // as typed; matched against the catalogue later
  std::string deviceFrom;  // where a device the command line did not name came from (CliDefaults)

  std::string logFile;
  std::string resultsLog;  // --log-results: the production log, one CSV line per chip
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
  bool skipBlank = true;  // write: leave out blank regions where that changes nothing in the chip

  // ports: every COMn and device (--all); 'ports link COMn PATH' sets linkPort and linkTarget.
  bool allPorts = false;
  int linkPort = 0;
  std::string linkTarget;
  SerialArguments serial;

  // Configuration settings by name: write --config NAME=VALUE[,...] (each option as given),
  // config --list, read and verify --show-config. config FILE.hex names the file in programFile.
  std::vector<std::string> configAssignments;
  bool listSettings = false;
  bool showConfig = false;
};

// False with a one-line reason when the command line is not usable.
bool ParseCliArguments(const std::vector<std::string>& args, CliArguments& parsed, std::string& error);
// The same, with `defaults` for the port and the device where the command line names none.
bool ParseCliArguments(const std::vector<std::string>& args, const CliDefaults& defaults, CliArguments& parsed,
                       std::string& error);

// The --help text, exit codes included.
std::string CliUsage();

const char* CommandName(CliCommand command);

}  // namespace vorel
