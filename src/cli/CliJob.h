#pragma once
// One command as vorel-cli runs it: what all its ports share, and each port's own part.

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliArguments.h"
#include "cli/ResultsLog.h"
#include "cli/SerialNumbers.h"
#include "cli/VorelCli.h"
#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"

namespace vorel {

// What every port of one command shares, fixed before the first port starts.
struct CliJob {
  CliArguments args;
  const DeviceEntry* entry = nullptr;
  MemoryLayout layout;               // the catalogue's; the files are loaded against it
  std::optional<MemoryImage> files;  // write, verify: what the files hold
  std::string programSha256;         // --log-results: of the files named
  std::string dataSha256;
  std::unique_ptr<CSerialSource> serials;
  std::optional<ResultsLog> results;
};

// One port of the command: the name it goes by and its own copy of the per-port files.
struct PortPlan {
  std::string name;  // as given, for messages and the log
  std::string port;  // what to connect to; empty with --sim
  zentrix::Programmer* simulator = nullptr;  // given by the caller, not owned
  std::string simState;
  std::string logFile;
  std::string programOut;
  std::string dataOut;
};

// One plan per port (COM5, or "simulator" with --sim, when none is named); with several
// ports each gets its own copy of the per-port files. False with a reason when two ports'
// copies would share a name.
bool PlanPorts(const CliArguments& args, const CliEnvironment& env, std::vector<PortPlan>& plans, std::string& error);

// Checks and loads what every port shares: the areas the chip has, the files, the serial
// number's place, the fingerprints and the production log. An exit code; the reasons go to `err`.
int PrepareJob(CliJob& job, std::ostream& err);

// Whether every file the ports will write (the results log, each port's traffic log, -o and
// --data-out) can be written, before the first command goes to a programmer: a record or a
// file found unwritable only after a chip was written would be lost. Writes nothing; exit 4
// with each reason on `err`. (The serial number file is looked at with the numbers, a --sim
// state file when it is read.)
int CheckOutputs(const CliJob& job, const std::vector<PortPlan>& plans, std::ostream& err);

// The operations the command runs, for the production log: "erase+write+verify".
std::string Operations(const CliArguments& args);

}  // namespace vorel
