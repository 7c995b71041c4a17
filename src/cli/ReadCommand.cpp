// vorel-cli read: the chip's areas into HEX files (program and configuration, data).

#include "cli/CliRun.h"
#include "cli/ConfigCommand.h"
#include "hexfile/HexFileWriter.h"

namespace vorel {

int CliRun::Read() {
  MemoryImage working(&device->Layout());
  const OperationResult result = CMemoryOperation(*device, options).Read(args.areas, working);
  facts.operation = result;
  if (!result.Ok()) {
    PrintReport(result);
    return ExitCode(result);
  }
  const AreaSet& areas = args.areas;
  // The settings must not mix with a HEX file on the output.
  const bool hexToOut = areas.ProgramFile() && (args.programOut.empty() || args.programOut == "-");
  if (args.showConfig && areas.config) PrintSettings(working, hexToOut ? err : out);
  CHexFileWriter writer;
  if (areas.ProgramFile()) {
    const bool written =
        args.programOut.empty() || args.programOut == "-" ? writer.WriteImage(out, working)
                                                          : writer.WriteImage(args.programOut, working);
    if (!written) {
      Error(writer.Error());
      return kExitFileError;
    }
  }
  if (areas.data && !writer.WriteBuffer(args.dataOut, working.Data(), device->Layout().dataSize)) {
    Error(writer.Error());
    return kExitFileError;
  }
  return kExitOk;
}

}  // namespace vorel
