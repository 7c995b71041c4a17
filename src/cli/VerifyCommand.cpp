// vorel-cli verify: the chip compared with the files, as the window's compare does.

#include "cli/CliRun.h"

namespace vorel {

int CliRun::Verify() {
  PrintChecksum();
  const OperationResult result = CMemoryOperation(*device, options).Compare(*image, args.areas);
  facts.operation = result;
  PrintReport(result);
  return ExitCode(result);
}

}  // namespace vorel
