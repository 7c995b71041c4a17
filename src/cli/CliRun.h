#pragma once
// One command on one port, from opening the port to closing it: the simulator, port, device
// and traffic log it needs, the command itself, and what the production log and the gang's
// table tell of it. Each command with more than a few lines has a file of its own
// (ReadCommand.cpp, WriteCommand.cpp, ...); the memory operations come from src/operations.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "cli/BlankCheck.h"
#include "cli/CliJob.h"
#include "cli/CliSeams.h"
#include "cli/RunInterrupt.h"
#include "device/MemoryImage.h"
#include "device/TargetDevice.h"
#include "families/DeviceIdentify.h"
#include "link/ProgrammerPort.h"
#include "operations/MemoryOperation.h"
#include "sim/InProcessSerialDevice.h"
#include "sim/Programmer.h"

namespace vorel {

// What a run found out, beyond its exit code, for --json.
struct RunFacts {
  std::optional<OperationResult> operation;    // read, erase, write, verify
  std::optional<DeviceIdentity> identity;      // identify, once the ID was read
  std::optional<std::vector<NotBlank>> notBlank;  // blank-check, once the areas were read
  std::string firmware;                        // version
  std::vector<std::string> messages;           // the errors and warnings said, in order
};

class CliRun {
 public:
  CliRun(const CliJob& job, const PortPlan& plan, std::ostream& out, std::ostream& err, IProgressView* progress,
         const CliEnvironment& env);
  CliRun(const CliRun&) = delete;
  CliRun& operator=(const CliRun&) = delete;

  int Run();

  // What the production log and the gang's table tell of this run.
  const std::string& FirstError() const { return firstError; }
  const std::optional<SiliconId>& ChipId() const { return siliconId; }
  const std::optional<std::uint64_t>& Serial() const { return serial; }
  const std::string& Note() const { return note; }
  const RunFacts& Facts() const { return facts; }

 private:
  class CSerialStamp;
  class CDeviceIdAnswers;

  // Everything between the checked command line and the command: simulator, port, device, log.
  int Prepare();
  bool Connect();
  int Finish(int code);
  bool Interrupted() const { return env.interrupt && env.interrupt->Raised(); }
  void ReportInterrupt(bool reachedProgrammer);

  int Version();
  int Identify();
  int Read();
  int Erase();
  int Write();
  int Verify();
  int BlankCheck();
  int ShowConfig();

  // The operation's report: results on the output, warnings and errors on the error stream.
  void PrintReport(const OperationResult& result);
  // The exit code of a memory operation.
  static int ExitCode(const OperationResult& result);
  // The erase's failure, with the one reason a user can act on.
  void ExplainEraseFailure();
  // The loaded program file's checksum, as the window shows it under the program list.
  void PrintChecksum();

  void Error(const std::string& text);
  std::string DeviceName() const { return std::string(entry->name); }

  const CliJob& job;
  CliArguments args;
  const CliEnvironment& env;
  std::ostream& out;
  std::ostream& err;

  const DeviceEntry* entry = nullptr;
  ProgrammerOptions options;
  CCallbackMessageSink linkMessages;
  // The port's progress (drawn or not), which an interrupt's report names.
  COperationTracker tracker;
  std::optional<CFileTrafficLog> log;
  zentrix::Programmer* injectedSimulator;
  std::unique_ptr<zentrix::Programmer> ownSimulator;
  zentrix::Programmer* simulator = nullptr;
  // With --sim the devices' pauses move the simulated chip's clock instead of sleeping.
  std::optional<zentrix::InProcessSleeper> simulatedPauses;
  bool saveSimulator = false;
  std::unique_ptr<CProgrammerPort> port;
  CThreadSleeper ownSleeper;
  std::unique_ptr<CTargetDevice> device;
  std::optional<MemoryImage> image;

  std::string firstError;
  std::optional<SiliconId> siliconId;
  std::optional<std::uint64_t> serial;
  std::string note;
  RunFacts facts;
};

}  // namespace vorel
