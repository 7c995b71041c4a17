#pragma once
// vorel-cli: the scriptable front end. It runs the same memory operations as the window
// (src/operations), with the same result texts: reports the window shows with the
// information icon go to the output stream, warnings and errors to the error stream.

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace zentrix {
class Programmer;
}

namespace vorel {

class ISleeper;
class CRunInterrupt;
class COutputFailure;

enum CliExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,        // an operation failed
  kExitUsage = 2,         // bad command line, unknown device
  kExitMismatch = 3,      // a compare found a difference
  kExitFileError = 4,     // a file could not be read or written
  kExitNoProgrammer = 5,  // the port did not open or nothing answered on it
  kExitInterrupted = 130, // SIGINT, SIGTERM or SIGHUP stopped the run (128 + SIGINT, as shells count)
  kExitOutputClosed = 141, // stdout or stderr closed (EPIPE) stopped it as SIGINT does (128 + SIGPIPE)
};

struct CliEnvironment {
  std::ostream& out;
  std::ostream& err;
  bool errIsTerminal = false;  // the progress bar is drawn only on a terminal that can redraw a line
  // Where the error stream is no terminal (a log, a pipe, TERM=dumb): progress as whole lines.
  bool progressLines = false;
  // What became of the writes of the descriptors behind `out` and `err` (OutputStreams.h): a
  // failure other than EPIPE is said on the other stream and ends a run that otherwise
  // succeeded with 4. Null for streams that cannot fail so (the tests' strings). Not owned.
  const COutputFailure* outputFailure = nullptr;
  // Take the port and the device the command line leaves out from $VOREL_PORT,
  // $VOREL_DEVICE and the defaults file (CliDefaults.h).
  bool useDefaults = false;
  // Per-byte time-out of a real serial port.
  std::chrono::milliseconds serialTimeout{1000};
  // When set, --sim drives this programmer (and its chip) instead of making one; not owned.
  zentrix::Programmer* simulator = nullptr;
  // With several ports and --sim, port i drives simulators[i] where given; not owned.
  std::vector<zentrix::Programmer*> simulators{};
  // The devices' host-side pauses; null is the real clock, with --sim the simulated chip's. Not owned.
  ISleeper* sleeper = nullptr;
  // Raised by the first SIGINT, SIGTERM or SIGHUP (main's signal watcher), or by EPIPE on the
  // two streams (OutputStreams.h); null: none. Not owned.
  CRunInterrupt* interrupt = nullptr;
};

// Runs one command line (without the program name) and returns its exit code.
int RunCli(const std::vector<std::string>& args, const CliEnvironment& env);

}  // namespace vorel
