#pragma once
// Programs the tests start: the real zentrix-sim on its pseudo-terminal, and gpasm.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorel::test {

// Runs a program found on PATH to its end; its exit status, or -1 if it could not run.
int RunProgram(const std::vector<std::string>& argv);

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
  void Signal(int signal);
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
