// vorel-cli verify: the chip compared with the files, as the window's compare does.

#include "cli/CliRun.h"
#include "cli/ConfigCommand.h"

namespace vorel {

int CliRun::Verify() {
  PrintChecksum();
  if (args.showConfig && args.areas.config) PrintSettings(*image, out);
  const OperationResult result = CMemoryOperation(*device, options).Compare(*image, args.areas);
  facts.operation = result;
  PrintReport(result);
  return ExitCode(result);
}

}  // namespace vorel
