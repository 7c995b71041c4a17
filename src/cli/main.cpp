// vorel-cli: see VorelCli.h and 'vorel-cli --help'.

#include <unistd.h>

#include <exception>
#include <iostream>

#include "cli/RunInterrupt.h"
#include "cli/VorelCli.h"
#include "messages/Messages.h"

int main(int argc, char** argv) {
  // The last resort: nothing the commands do should throw, but an exception (memory
  // exhausted, say) must end in a message and a documented code, not in an abort.
  try {
    // Before any other thread: they all inherit the blocked signals.
    vorel::CRunInterrupt interrupt;
    vorel::CSignalWatcher watcher(interrupt);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const vorel::CliEnvironment env{.out = std::cout,
                                    .err = std::cerr,
                                    .errIsTerminal = ::isatty(STDERR_FILENO) == 1,
                                    .interrupt = &interrupt};
    return vorel::RunCli(args, env);
  } catch (const std::exception& e) {
    std::cerr << "vorel-cli: " << vorel::TrFormat("予期しないエラー: %s", e.what()) << std::endl;
  } catch (...) {
    std::cerr << "vorel-cli: " << vorel::Tr("予期しないエラー") << std::endl;
  }
  return vorel::kExitFailed;
}
