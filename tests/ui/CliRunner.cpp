#include "ui/CliRunner.h"

#include <sstream>

#include "cli/VorelCli.h"
#include "support/DeviceRecorders.h"

namespace vorel::test {

bool RunCliSucceeds(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::ostringstream outStream, errStream;
  InstantSleeper sleeper;
  const int code = RunCli(args, {.out = outStream, .err = errStream, .sleeper = &sleeper});
  out = outStream.str();
  err = errStream.str();
  return code == kExitOk;
}

}  // namespace vorel::test
