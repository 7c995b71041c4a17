#include "operations/MemoryOperation.h"

#include "config/ConfigValues.h"
#include "device/DeviceCatalogue.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

constexpr MemoryArea kReadOrder[] = {MemoryArea::Program, MemoryArea::Config, MemoryArea::Data};

void Add(OperationResult& result, MemoryArea area, AreaOutcome outcome, const CompareResult& compare = {}) {
  result.areas.push_back({area, outcome, compare, {}});
}

void Report(OperationResult& result, std::string text, MessageIcon icon) {
  result.report.push_back({std::move(text), icon});
}

// Sets an option for as long as it is in scope.
class OptionOverride {
 public:
  OptionOverride(std::uint8_t& option, std::uint8_t value) : option(option), saved(option) { option = value; }
  ~OptionOverride() { option = saved; }
  OptionOverride(const OptionOverride&) = delete;
  OptionOverride& operator=(const OptionOverride&) = delete;

 private:
  std::uint8_t& option;
  std::uint8_t saved;
};

// Lets the device keep the target powered from one operation to the next while in scope.
class PowerHold {
 public:
  explicit PowerHold(CTargetDevice& device) : device(device) { device.BeginPowerHold(); }
  ~PowerHold() { device.EndPowerHold(); }
  PowerHold(const PowerHold&) = delete;
  PowerHold& operator=(const PowerHold&) = delete;

  // Switches the target off now; the operations after it begin a new power-up.
  void Renew() {
    device.EndPowerHold();
    device.BeginPowerHold();
  }

 private:
  CTargetDevice& device;
};

}  // namespace

const AreaResult* OperationResult::Area(MemoryArea area) const {
  for (auto it = areas.rbegin(); it != areas.rend(); ++it)
    if (it->area == area) return &*it;
  return nullptr;
}

OperationResult CMemoryOperation::Read(const AreaSet& areas, MemoryImage& image) {
  OperationResult result;
  MemoryImage working(image.Layout());
  working.CopyFrom(image);
  for (const MemoryArea area : kReadOrder) {
    if (!areas.Has(area)) continue;
    const bool ok = area == MemoryArea::Program  ? device.ReadProgram(working.Program())
                    : area == MemoryArea::Config ? device.ReadConfig(working.Config())
                                                 : device.ReadData(working.Data());
    Add(result, area, ok ? AreaOutcome::Done : AreaOutcome::Failed);
    if (!ok) {
      result.status = OperationStatus::Failed;
      Report(result, Tr(kReadFailedText), MessageIcon::Warning);
      return result;
    }
  }
  image.CopyFrom(working);
  if (areas.config) NoteProtection(image, false, result);
  return result;
}

void CMemoryOperation::NoteProtection(const MemoryImage& image, bool written, OperationResult& result) const {
  const std::vector<SettingValue> on = ProtectionOn(image);
  if (!on.empty()) result.notes.push_back({ProtectionText(on, written), true});
}

std::uint32_t CMemoryOperation::CalibrationWord() const {
  const DeviceEntry* entry = FindDeviceEntry(FindDevice(device.Layout().name));
  return entry && entry->family == Family::Pic16 ? entry->midRange.oscCalAddress : 0;
}

bool CMemoryOperation::LeavesCalibrationToTheChip(const MemoryImage& image) const {
  const std::uint32_t address = CalibrationWord();
  const std::uint32_t blank = BlankValue(device.Layout().programWordBits);
  return options.keepCalibration && address != 0 && (image.ProgramAt(address) & blank) == blank;
}

OperationResult CMemoryOperation::Erase() {
  OperationResult result;
  if (device.Erase()) {
    Report(result, Tr(kEraseDoneText), MessageIcon::Information);
  } else {
    result.status = OperationStatus::Failed;
    Report(result, Tr(kEraseFailedText), MessageIcon::Warning);
  }
  return result;
}

bool CMemoryOperation::ConfirmDevice(const WriteRequest& request, OperationResult& result) {
  result.deviceId = CheckDeviceId(device);
  const DeviceIdVerdict verdict = result.deviceId.verdict;
  if (verdict == DeviceIdVerdict::NoId || verdict == DeviceIdVerdict::Matches) return true;
  // The chip is switched off while the question waits: the user may put another one in.
  device.EndPowerHold();
  const bool writeAnyway = request.questions && request.questions->WriteDespite(result.deviceId);
  device.BeginPowerHold();
  if (writeAnyway) return true;
  result.status = OperationStatus::Refused;
  return false;
}

bool CMemoryOperation::WriteArea(MemoryArea area, const MemoryImage& image) {
  switch (area) {
    case MemoryArea::Program: return device.WriteProgram(image.Program());
    case MemoryArea::Config: return device.WriteConfig(image.Config());
    case MemoryArea::Data: return device.WriteData(image.Data());
  }
  return false;
}

OperationResult CMemoryOperation::Write(MemoryImage& image, const WriteRequest& request) {
  OperationResult result;
  const AreaSet& areas = request.areas;
  if (!areas.Any()) {
    result.status = OperationStatus::Refused;
    Report(result, Tr(kNothingToWriteText), MessageIcon::Warning);
    return result;
  }
  // The device-ID check, the erase, the program and data writes and their compares in one
  // power-up where the device can keep one; the configuration in a second (below).
  PowerHold hold(device);
  if (!ConfirmDevice(request, result)) return result;
  if (request.eraseFirst) {
    if (!device.Erase()) {
      result.status = OperationStatus::Failed;
      Report(result, Tr(kEraseFailedText), MessageIcon::Warning);
      return result;
    }
    // Nothing reaches the chip between this erase and the writes below.
    device.SetErasedFirst(true);
  }
  if (request.stamp && !request.stamp->Apply(image)) {
    device.SetErasedFirst(false);
    result.status = OperationStatus::Refused;
    return result;
  }
  // What ends the write early: the report so far as a warning, the stamp not used up.
  const auto fail = [&](OperationStatus status) {
    device.SetErasedFirst(false);
    if (result.status == OperationStatus::Done) result.status = status;
    if (request.stamp) request.stamp->Withdraw();
    return result;
  };
  CWriteReport report;
  const auto writeArea = [&](MemoryArea area) {
    report.Begin(area);
    const bool ok = WriteArea(area, image);
    report.End(ok);
    Add(result, area, ok ? AreaOutcome::Done : AreaOutcome::Failed,
        area == MemoryArea::Program ? device.WriteVerdict() : CompareResult{});
    return ok;
  };
  if (areas.program && !writeArea(MemoryArea::Program)) {
    Report(result, report.Text(), MessageIcon::Warning);
    return fail(OperationStatus::Failed);
  }
  // A write that has read the whole program memory back and found it equal has done the
  // program compare already: the verify does not read it a second time. A calibration word
  // left to the chip goes through the compare, which notes it.
  const CompareResult programVerdict = areas.program ? device.WriteVerdict() : CompareResult{};
  const bool calibrationNoteDue = !options.skipCalibrationCompare && LeavesCalibrationToTheChip(image);
  const bool programVerified = programVerdict.done && programVerdict.match && !calibrationNoteDue;
  const bool dataFailed = areas.data && !writeArea(MemoryArea::Data);
  OperationResult early;
  const bool verifyNow = request.verify && !dataFailed;
  if (verifyNow && programVerified) Add(early, MemoryArea::Program, AreaOutcome::Done, programVerdict);
  if (verifyNow && (areas.program || areas.data) &&
      !CompareAreas(image, {areas.program && !programVerified, false, areas.data}, early)) {
    result.areas.insert(result.areas.end(), early.areas.begin(), early.areas.end());
    Report(result, report.Text(), MessageIcon::Information);
    result.report.insert(result.report.end(), early.report.begin(), early.report.end());
    result.notes.insert(result.notes.end(), early.notes.begin(), early.notes.end());
    return fail(early.status);
  }
  result.areas.insert(result.areas.end(), early.areas.begin(), early.areas.end());
  result.notes.insert(result.notes.end(), early.notes.begin(), early.notes.end());
  // The configuration after a power-up of its own, as it has always been written: nothing the
  // program write left set in the chip (the multi-panel mode of the PIC18FXX2) reaches it.
  hold.Renew();
  if (areas.config && !writeArea(MemoryArea::Config)) {
    Report(result, report.Text(), MessageIcon::Warning);
    return fail(OperationStatus::Failed);
  }
  if (areas.config) NoteProtection(image, true, result);
  if (dataFailed) {
    Report(result, report.Text(), MessageIcon::Warning);
    return fail(OperationStatus::Failed);
  }
  Report(result, report.Text(), MessageIcon::Information);
  if (request.verify) {
    if (areas.config && !CompareAreas(image, {false, true, false}, result)) return fail(result.status);
    Report(result, Tr(kCompareMatchText), MessageIcon::Information);
  }
  device.SetErasedFirst(false);
  return result;
}

OperationResult CMemoryOperation::Compare(const MemoryImage& image, const AreaSet& areas) {
  OperationResult result;
  if (!areas.Any()) {
    result.status = OperationStatus::Refused;
    Report(result, Tr(kNothingToCompareText), MessageIcon::Warning);
    return result;
  }
  if (CompareAreas(image, areas, result)) Report(result, Tr(kCompareMatchText), MessageIcon::Information);
  return result;
}

bool CMemoryOperation::CompareAreas(const MemoryImage& image, const AreaSet& areas, OperationResult& result) {
  const bool leftToTheChip = !options.skipCalibrationCompare && LeavesCalibrationToTheChip(image);
  const OptionOverride calibration(options.skipCalibrationCompare, leftToTheChip ? 1 : options.skipCalibrationCompare);
  if (areas.program && leftToTheChip && !calibrationNoted) {
    calibrationNoted = true;
    result.notes.push_back({CalibrationKeptText(CalibrationWord())});
  }
  for (const MemoryArea area : kReadOrder) {
    if (!areas.Has(area)) continue;
    CompareResult verdict;
    const bool ok = area == MemoryArea::Program  ? device.CompareProgram(image.Program(), &verdict)
                    : area == MemoryArea::Config ? device.CompareConfig(image.Config(), &verdict)
                                                 : device.CompareData(image.Data(), &verdict);
    if (!ok || !verdict.done) {
      Add(result, area, AreaOutcome::Failed, verdict);
      result.status = OperationStatus::Failed;
      Report(result, CompareNotPossibleText(area), MessageIcon::Error);
      return false;
    }
    if (!verdict.match) {
      Add(result, area, AreaOutcome::Mismatch, verdict);
      result.status = OperationStatus::Mismatch;
      std::string text = MismatchText(area, verdict);
      if (area == MemoryArea::Program && CalibrationWord() != 0 && verdict.address == CalibrationWord())
        text += CalibrationMismatchText(verdict.address);
      Report(result, text, MessageIcon::Warning);
      return false;
    }
    Add(result, area, AreaOutcome::Done, verdict);
  }
  return true;
}

}  // namespace vorel
