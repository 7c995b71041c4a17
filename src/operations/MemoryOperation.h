#pragma once
// One memory operation on the selected device, the same for the window and vorel-cli: which
// areas run in which order, the device-ID check before a write, erase before write, the
// production stamp (a serial number), the compares, and what came of each area. The front
// ends choose the areas, answer the questions and show the report lines.

#include <optional>
#include <string>
#include <vector>

#include "device/MemoryImage.h"
#include "device/TargetDevice.h"
#include "link/MessageSink.h"
#include "operations/DeviceIdCheck.h"
#include "operations/MemoryArea.h"
#include "operations/ReportTexts.h"

namespace vorel {

enum class AreaOutcome {
  Done,      // read, written, or compared equal
  Failed,    // the operation failed; for a compare: no verdict
  Mismatch,  // compared and found different
  Skipped,   // not run: see the reason
};

struct AreaResult {
  MemoryArea area = MemoryArea::Program;
  AreaOutcome outcome = AreaOutcome::Done;
  CompareResult compare{};  // a compare's verdict, or what a program write's own verify pass found
  std::string reason{};     // why it was skipped
};

enum class OperationStatus {
  Done,
  Failed,    // an operation on the chip failed
  Mismatch,  // a compare found a difference
  Refused,   // nothing was written: no area chosen, the chip's device ID, no production stamp
};

// One part of the report: a message box in the window, output (information) or an error
// line (warning, error) in vorel-cli.
struct ReportLine {
  std::string text;
  MessageIcon icon = MessageIcon::Information;
};

// Said beside the report: a line on vorel-cli's error stream, a line added to the window's
// result box. A warning: protection that the configuration turns on.
struct ReportNote {
  std::string text;
  bool warning = false;
};

struct OperationResult {
  OperationStatus status = OperationStatus::Done;
  std::vector<AreaResult> areas;   // in the order they ran
  std::vector<ReportLine> report;  // in the order they are shown
  std::vector<ReportNote> notes;
  DeviceIdCheck deviceId;          // a write's check before it began

  bool Ok() const { return status == OperationStatus::Done; }
  // The last result of the area, or null when it did not run.
  const AreaResult* Area(MemoryArea area) const;
};

// What a write asks its front end before it writes into a chip it cannot confirm.
class IWriteQuestions {
 public:
  virtual ~IWriteQuestions() = default;
  // The chip reports another device ID, or none could be read. True writes anyway.
  virtual bool WriteDespite(const DeviceIdCheck& check) = 0;
};

// Something put into the chip's copy of the image once the chip is known to be the right one
// and erased if asked, just before the first area is written: a production run's serial number.
class IWriteStamp {
 public:
  virtual ~IWriteStamp() = default;
  // False: nothing is written (the stamp has said why).
  virtual bool Apply(MemoryImage& image) = 0;
  // The write or its verify failed after Apply: the stamp is not used up.
  virtual void Withdraw() = 0;
};

struct WriteRequest {
  AreaSet areas;
  bool eraseFirst = false;  // erase the chip before writing
  bool verify = false;      // compare what was written
  IWriteQuestions* questions = nullptr;  // null: a chip it cannot confirm is not written
  IWriteStamp* stamp = nullptr;
};

class CMemoryOperation {
 public:
  // The options are those the device was created with.
  CMemoryOperation(CTargetDevice& device, ProgrammerOptions& options) : device(device), options(options) {}

  // Program, configuration, data; the first failure ends the read and nothing read is kept.
  // On success the image holds the areas read, the others as they were. A configuration
  // read that finds code or data protection on warns of it.
  OperationResult Read(const AreaSet& areas, MemoryImage& image);
  OperationResult Erase();
  // Program, data, configuration. A failed program or configuration write ends the write; a
  // failed data write is reported and configuration is still written. A verify compares
  // program and data before the configuration is written (a configuration word that protects
  // the code would hide them from any later compare), then the configuration. A configuration
  // written with code or data protection on is warned of.
  OperationResult Write(MemoryImage& image, const WriteRequest& request);
  // Program, configuration, data, ending at the first area that does not match. While the
  // calibration words are kept, one that the image leaves blank is the chip's own and is not
  // compared (a note says so); one the image sets is compared.
  OperationResult Compare(const MemoryImage& image, const AreaSet& areas);

 private:
  // The compares of `areas` in order, under the calibration rule above; false at the first
  // one without a match, with its line.
  bool CompareAreas(const MemoryImage& image, const AreaSet& areas, OperationResult& result);
  // The program address of the oscillator calibration word; 0 where the chip has none.
  std::uint32_t CalibrationWord() const;
  // The image leaves the kept calibration word to the chip: blank while calibration is kept.
  bool LeavesCalibrationToTheChip(const MemoryImage& image) const;
  bool WriteArea(MemoryArea area, const MemoryImage& image);
  bool ConfirmDevice(const WriteRequest& request, OperationResult& result);
  // The warning for the protection that the configuration of `image` turns on, if any.
  void NoteProtection(const MemoryImage& image, bool written, OperationResult& result) const;

  CTargetDevice& device;
  bool calibrationNoted = false;  // the calibration note of this operation is said once
  ProgrammerOptions& options;
};

}  // namespace vorel
