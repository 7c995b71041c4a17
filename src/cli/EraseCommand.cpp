// vorel-cli erase: the whole chip, calibration words kept unless told otherwise.

#include "cli/CliRun.h"
#include "messages/Messages.h"

namespace vorel {

int CliRun::Erase() {
  const OperationResult result = CMemoryOperation(*device, options).Erase();
  PrintReport(result);
  if (!result.Ok()) ExplainEraseFailure();
  return ExitCode(result);
}

void CliRun::ExplainEraseFailure() {
  // The one refusal a user can act on: protected program memory reads 0, so the factory
  // OSCCAL word cannot be read and kept, and the chip is left as it was.
  if (options.keepCalibration && entry->deviceClass == DeviceClass::Pic12F629)
    Error(TrFormat("コードプロテクトされた %s は OSCCAL のキャリブレーションワードが読めないため、"
                   "キャリブレーションを保持する間はイレースしません。--no-keep-calibration でイレースします",
                   DeviceName().c_str()));
}

}  // namespace vorel
