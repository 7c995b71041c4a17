// vorel-cli: see VorelCli.h and 'vorel-cli --help'.

#include <signal.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <ostream>

#include "cli/CliSeams.h"
#include "cli/OutputStreams.h"
#include "cli/RunInterrupt.h"
#include "cli/VorelCli.h"
#include "messages/Messages.h"

int main(int argc, char** argv) {
  // A closed output is EPIPE on a write (OutputStreams.h), not a death in the middle of a write.
  ::signal(SIGPIPE, SIG_IGN);
  // The last resort: nothing the commands do should throw, but an exception (memory
  // exhausted, say) must end in a message and a documented code, not in an abort.
  try {
    // Before any other thread: they all inherit the blocked signals.
    vorel::CRunInterrupt interrupt;
    vorel::CSignalWatcher watcher(interrupt);
    // Every byte of both streams goes through a buffer that notices a failed write.
    vorel::COutputFailure outputFailure(&interrupt);
    vorel::CDescriptorBuffer outBuffer(STDOUT_FILENO, vorel::StandardStream::Out, outputFailure);
    vorel::CDescriptorBuffer errBuffer(STDERR_FILENO, vorel::StandardStream::Err, outputFailure);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool drawable = vorel::CanRedrawLines(STDERR_FILENO);
    const vorel::CliEnvironment env{.out = out,
                                    .err = err,
                                    .errIsTerminal = drawable,
                                    .progressLines = !drawable,
                                    .outputFailure = &outputFailure,
                                    .useDefaults = true,
                                    .interrupt = &interrupt};
    return vorel::RunCli(args, env);
  } catch (const std::exception& e) {
    std::cerr << "vorel-cli: " << vorel::TrFormat("予期しないエラー: %s", e.what()) << std::endl;
  } catch (...) {
    std::cerr << "vorel-cli: " << vorel::Tr("予期しないエラー") << std::endl;
  }
  return vorel::kExitFailed;
}
