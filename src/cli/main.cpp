// vorel-cli: see VorelCli.h and 'vorel-cli --help'.

#include <unistd.h>

#include <iostream>

#include "cli/VorelCli.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const vorel::CliEnvironment env{.out = std::cout, .err = std::cerr, .errIsTerminal = ::isatty(STDERR_FILENO) == 1};
  return vorel::RunCli(args, env);
}
