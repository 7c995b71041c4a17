// vorel-cli write: the files into the chip, as the window writes them, with what a
// production line adds: the device-ID check answered from --force, an erase first, a
// serial number per chip, and a verify.

#include "cli/CliRun.h"
#include "cli/SerialNumbers.h"
#include "messages/Messages.h"

namespace vorel {

// The device-ID question answered from --force, each answer said on the error stream.
class CliRun::CDeviceIdAnswers : public IWriteQuestions {
 public:
  explicit CDeviceIdAnswers(CliRun& run) : run(run) {}

  bool WriteDespite(const DeviceIdCheck& check) override {
    const bool force = run.args.force;
    if (check.verdict == DeviceIdVerdict::Unreadable) {
      run.Error(force ? Tr("警告: デバイスIDを読み出せませんでした。それでも書き込みます (--force)")
                      : DeviceIdUnreadableLine());
      return force;
    }
    const std::string text = DeviceIdMismatchLine(check);
    run.Error(force ? TrFormat("警告: %s。それでも書き込みます (--force)", text.c_str())
                    : TrFormat("%s。--force を付けると書き込みます", text.c_str()));
    return force;
  }

 private:
  CliRun& run;
};

// The next serial number goes into this chip's copy of the image just before its write
// begins; a chip whose write or verify fails gives it back for the next chip.
class CliRun::CSerialStamp : public IWriteStamp {
 public:
  explicit CSerialStamp(CliRun& run) : run(run) {}

  bool Apply(MemoryImage& image) override {
    std::uint64_t number = 0;
    std::string error;
    if (!run.job.serials->Take(number, code, error)) {
      run.Error(error);
      return false;
    }
    PlaceSerial(image, run.args.serial, number);
    run.serial = number;
    run.note = TrFormat("シリアル %llu", static_cast<unsigned long long>(number));
    run.out << TrFormat("シリアル番号 %llu\n", static_cast<unsigned long long>(number));
    return true;
  }

  void Withdraw() override {
    std::string error;
    if (!run.job.serials->GiveBack(*run.serial, error)) run.Error(Tr("警告: ") + error);
  }

  int code = kExitOk;  // why Apply found no number

 private:
  CliRun& run;
};

int CliRun::Write() {
  PrintChecksum();
  CDeviceIdAnswers answers(*this);
  CSerialStamp stamp(*this);
  WriteRequest request;
  request.areas = args.areas;
  request.eraseFirst = args.erase;
  request.verify = args.verify;
  request.questions = &answers;
  request.stamp = job.serials ? &stamp : nullptr;
  const OperationResult result = CMemoryOperation(*device, options).Write(*image, request);
  const DeviceIdVerdict verdict = result.deviceId.verdict;
  if (verdict == DeviceIdVerdict::Matches || verdict == DeviceIdVerdict::OtherChip) siliconId = result.deviceId.silicon;
  PrintReport(result);
  if (stamp.code != kExitOk) return stamp.code;
  // Nothing but the erase can fail before the first area.
  if (result.status == OperationStatus::Failed && result.areas.empty()) ExplainEraseFailure();
  return ExitCode(result);
}

}  // namespace vorel
