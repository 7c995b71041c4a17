#pragma once
// Programs the tests start: the real zentrix-sim on its pseudo-terminal, and gpasm.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorel::test {

// Runs a program found on PATH to its end; its exit status, or -1 if it could not run.
int RunProgram(const std::vector<std::string>& argv);

struct Finished {
  int code = -1;         // exit status; -1 when it did not exit normally (a signal, not started)
  int signal = 0;        // the signal that ended it
  bool hung = false;     // still running at the deadline, then killed
  std::string out, err;  // what it wrote (out stays empty when it went to stdoutAppendTo)
};

// Runs `argv` (a path) with its output captured, ending it with SIGKILL if it is still
// running after `deadline`: a test of something that must not hang returns either way.
// With `stdoutAppendTo`, standard output is that file opened for appending.
Finished RunToEnd(const std::vector<std::string>& argv, std::chrono::milliseconds deadline,
                  const std::string& stdoutAppendTo = "");

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // stops a child that is still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts `argv` with its standard output on a pipe and, when a path is given, its error
  // output into that file.
  bool Start(const std::vector<std::string>& argv, const std::string& errorFile = "");
  // The next line of its standard output, waiting at most `timeout`; false on time-out or end.
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout);
  // SIGTERM, then waits for the end; the exit status, or -1.
  int Stop();
  // Waits for the child to end by itself; the exit status, or -1.
  int Wait();
  void Signal(int signal);
  // Closes the reading end of its standard output, as `| head -1` does once it has its line.
  void CloseOutput();
  // Waits at most `timeout` for the end: the exit status, -1 when it did not end in time
  // (it keeps running), -2 when a signal ended it.
  int Wait(std::chrono::milliseconds timeout);
  pid_t Pid() const { return pid; }

 private:
  pid_t pid = -1;
  int output = -1;
  std::string buffered;
};

}  // namespace vorel::test
