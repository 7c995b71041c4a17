// vorel-cli read: the chip's areas into one HEX file as the toolchains write it (program,
// ID locations, configuration, data EEPROM), or with --data-out into a program file and a
// data file.

#include "cli/CliRun.h"
#include "cli/ConfigCommand.h"
#include "hexfile/HexFileWriter.h"

namespace vorel {

int CliRun::Read() {
  MemoryImage working(&device->Layout());
  const OperationResult result = CMemoryOperation(*device, options).Read(args.areas, working);
  facts.operation = result;
  PrintReport(result);
  if (!result.Ok()) return ExitCode(result);
  const AreaSet& areas = args.areas;
  const bool dataInProgramFile = areas.data && args.dataOut.empty();
  // The settings must not mix with a HEX file on the output.
  const bool hexToOut = (areas.ProgramFile() || dataInProgramFile) && (args.programOut.empty() || args.programOut == "-");
  if (args.showConfig && areas.config) PrintSettings(working, hexToOut ? err : out);
  CHexFileWriter writer;
  if (areas.ProgramFile() || dataInProgramFile) {
    const bool written = args.programOut.empty() || args.programOut == "-"
                             ? writer.WriteImage(out, working, dataInProgramFile)
                             : writer.WriteImage(args.programOut, working, dataInProgramFile);
    if (!written) {
      Error(writer.Error());
      return kExitFileError;
    }
  }
  if (areas.data && !dataInProgramFile && !writer.WriteBuffer(args.dataOut, working.Data(), device->Layout().dataSize)) {
    Error(writer.Error());
    return kExitFileError;
  }
  return kExitOk;
}

}  // namespace vorel
