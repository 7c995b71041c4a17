// vorel-cli: see VorelCli.h and 'vorel-cli --help'.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>

#include "cli/OutputChannel.h"
#include "cli/RunInterrupt.h"
#include "cli/VorelCli.h"

int main(int argc, char** argv) {
  // Every byte of both streams goes through a channel that notices a failed write.
  vorel::COutputChannel outChannel(STDOUT_FILENO, "standard output");
  vorel::COutputChannel errChannel(STDERR_FILENO, "standard error");
  std::ostream out(&outChannel);
  std::ostream err(&errChannel);
  err.setf(std::ios::unitbuf);
  // The last resort: nothing the commands do should throw, but an exception (memory
  // exhausted, say) must end in a message and a documented code, not in an abort.
  try {
    // Before any other thread: they all inherit the blocked signals.
    vorel::CRunInterrupt interrupt;
    vorel::CSignalWatcher watcher(interrupt);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    const char* term = std::getenv("TERM");
    // A dumb terminal (or none named) cannot take the bar's cursor codes: it gets the lines.
    const bool drawable = terminal && term && *term && std::strcmp(term, "dumb") != 0;
    const vorel::CliEnvironment env{.out = out,
                                    .err = err,
                                    .errIsTerminal = drawable,
                                    .progressLines = !drawable,
                                    .outChannel = &outChannel,
                                    .errChannel = &errChannel,
                                    .useDefaults = true,
                                    .interrupt = &interrupt};
    return vorel::RunCli(args, env);
  } catch (const std::exception& e) {
    err << "vorel-cli: unexpected error: " << e.what() << std::endl;
  } catch (...) {
    err << "vorel-cli: unexpected error" << std::endl;
  }
  return vorel::kExitFailed;
}
