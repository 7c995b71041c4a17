#include "families/CalibrationDevices.h"

#include <vector>

#include "link/ProgrammerPort.h"
#include "messages/Messages.h"

namespace vorel {

CPic12F629::CPic12F629(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                       IProgressView* progress)
    : CPic16F84A(entry, port, options, progress),
      configWriteMask(entry.midRange.configWord.held),
      oscCalAddress(entry.midRange.oscCalAddress) {}

// Vpp before Vdd: the chip may run its internal oscillator with MCLR disabled.
bool CPic12F629::EnterProgramMode() { return EnterProgramModeVppFirst(); }

bool CPic12F629::ProgramWordVerified(bool programMemory, std::uint16_t value) {
  // Only the implemented bits are compared: a 0xFFFF word from a HEX file
  // verifies as 0x3FFF, as every compare of the system treats it.
  const std::uint16_t mask = programMemory ? 0x3FFF : 0x00FF;
  for (std::uint32_t attempt = 0; attempt < programRetries; ++attempt) {
    std::uint16_t word = 0;
    if (!(port->LoadDataWord(programMemory ? cmdLoadProgram : cmdLoadData, value) &&
          port->SendTimedCommands(cmdBeginProgram, cmdEndProgram, programMemory ? programWait : dataWait) &&
          port->ReadDataWords(programMemory ? cmdReadProgram : cmdReadData, &word, 0)))
      return false;
    if ((word & mask) == (value & mask)) return IncrementAddress(0);
  }
  return false;
}

bool CPic12F629::GoToConfigWord() {
  return port->LoadDataWord(cmdLoadConfig, 0) && port->SendIcspCommand(cmdIncrementAddress, configWordIndex, 0);
}

bool CPic12F629::ReadCalibration(std::uint16_t* oscCal, std::uint16_t* bandgapWord) {
  if (oscCal && !(EnterProgramMode() && IncrementAddress(oscCalAddress) &&
                  port->ReadDataWords(cmdReadProgram, oscCal, 0) && ExitProgramMode()))
    return false;
  if (bandgapWord && !(EnterProgramMode() && GoToConfigWord() &&
                       port->ReadDataWords(cmdReadProgram, bandgapWord, 0) && ExitProgramMode()))
    return false;
  return true;
}

bool CPic12F629::RestoreCalibration(const std::uint16_t* oscCal, const std::uint16_t* bandgapWord) {
  if (oscCal && !(EnterProgramMode() && IncrementAddress(oscCalAddress) && ProgramWordVerified(true, *oscCal) &&
                  ExitProgramMode()))
    return false;
  if (bandgapWord) {
    std::uint16_t current = 0;
    if (!(EnterProgramMode() && GoToConfigWord() && port->ReadDataWords(cmdReadProgram, &current, 0)))
      return false;
    const auto merged =
        ConfigWordAsHeld(static_cast<std::uint16_t>((current & ~bandgapMask) | (*bandgapWord & bandgapMask)));
    if (!(ProgramWordVerified(true, merged) && ExitProgramMode())) return false;
  }
  return true;
}

bool CPic12F629::EraseProgram() {
  const auto bulkErase = [this] {
    return EnterProgramMode() && LoadConfiguration(0) && SendWaited(cmdBulkEraseProgram, eraseWait);
  };
  if (!options->keepCalibration) return bulkErase() && ExitProgramMode();
  std::uint16_t oscCal = 0;
  std::uint16_t bandgapWord = 0;
  if (!ReadCalibration(&oscCal, &bandgapWord)) return false;
  // On a protected chip the OSCCAL read gave zeros: erasing would lose the value it was
  // asked to keep, so nothing is erased (the erase works with keepCalibration off).
  if ((bandgapWord & codeProtectMask) == 0) return false;
  return bulkErase() && port->PowerOffVddFirst() && RestoreCalibration(&oscCal, &bandgapWord) && ExitProgramMode();
}

bool CPic12F629::EraseData() {
  return EnterProgramMode() && SendWaited(cmdBulkEraseData, eraseWait) && ExitProgramMode();
}

bool CPic12F629::PrepareProgramWrite() { return SetBlockParams(true, cmdBeginProgram, cmdEndProgram, programWait); }

bool CPic12F629::PrepareDataWrite() { return SetBlockParams(false, cmdBeginProgram, cmdEndProgram, dataWait); }

void CPic12F629::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  // The chip's own OSCCAL is read whatever the options, before anything is programmed.
  std::uint16_t oscCal = 0;
  if (!(ReadCalibration(&oscCal, nullptr) && EnterProgramMode() && PrepareProgramWrite())) return Finish(false);
  // OSCCAL is the last program word. The words before it go through the block engine; the
  // calibration word itself is programmed and checked by the host, as its restore after an erase is.
  const std::uint16_t value = options->keepCalibration ? oscCal : WordAt(sourceProgram, oscCalAddress);
  const bool writeCalibration = !(MaySkipBlank(false) && IsBlankWord(value));
  // Passed over when blank, the calibration word is read back like the blank words before it.
  const bool ok = ProgramWordRange(0, oscCalAddress, true) &&
                  (writeCalibration ? ProgramWordVerified(true, value) : PassBlankWords(oscCalAddress, 1));
  SetProgress(static_cast<int>(100 * oscCalAddress / layout.programWords));
  Finish(ok);
}

void CPic12F629::DoCompareProgram() {
  ClearVerdict();
  if (!EnterProgramMode()) return Finish(false);
  BeginProgress(Tr("プログラムメモリーコンペア中..."));
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    std::uint16_t words[kReadBlock];
    if (!ReadProgramWords(words, kReadBlock)) return Finish(false);
    for (std::uint32_t i = 0; i < kReadBlock; ++i) {
      if (options->skipCalibrationCompare && offset + i == oscCalAddress) continue;
      const std::uint16_t expected = WordAt(sourceProgram, offset + i);
      if (((words[i] ^ expected) & kProgramMask) != 0) {
        SetMismatch(offset + i, expected & kProgramMask, words[i] & kProgramMask);
        return Finish(true);
      }
    }
    SetProgress(static_cast<int>(100 * offset / total));
  }
  SetMatch();
  Finish(true);
}

void CPic12F629::DoWriteConfig() {
  BeginProgress(Tr("コンフィギュレーション・メモリー書き込み中..."));
  std::uint16_t bandgapWord = 0;
  if (!(ReadCalibration(nullptr, &bandgapWord) && EnterProgramMode() && LoadConfiguration(0))) return Finish(false);
  const std::uint32_t total = layout.configWords;
  for (std::uint32_t i = 0; i < total; ++i) {
    bool ok;
    if (i <= 3 || i == configWordIndex) {
      std::uint16_t value = WordAt(sourceConfig, i);
      if (i == configWordIndex && options->keepCalibration)
        value = static_cast<std::uint16_t>(((value & ~bandgapMask) | (bandgapWord & bandgapMask)) & configWriteMask);
      // Bits 11-9 read 0 on the chip: a HEX file's ones there would never verify.
      if (i == configWordIndex) value = ConfigWordAsHeld(value);
      ok = ProgramWordVerified(true, value);
    } else {
      ok = IncrementAddress(0);
    }
    if (!ok) return Finish(false);
    SetProgress(static_cast<int>(100 * i / total));
  }
  Finish(true);
}

void CPic12F629::DoCompareConfig() {
  ClearVerdict();
  std::vector<std::uint8_t> read(layout.configWords * 2);
  const bool ok = ReadConfigInto(read.data());
  if (ok) {
    // The configuration word is compared on bits 0-8: never on the band-gap bits.
    const auto compared = static_cast<std::uint16_t>(~bandgapMask & configWriteMask);
    // User IDs are compared on the 14 bits a word holds, not on an image value's upper bits.
    const auto held = static_cast<std::uint16_t>(BlankValue(layout.configWordBits));
    SetMatch();
    for (std::uint32_t i = 0; i < layout.configWords; ++i) {
      const std::uint16_t expected = WordAt(sourceConfig, i) & held;
      const std::uint16_t actual = WordAt(read.data(), i) & held;
      const bool differs = i <= 3                  ? actual != expected
                           : i == configWordIndex ? ((actual ^ expected) & compared) != 0
                                                  : false;
      if (differs) {
        SetMismatch(layout.configBase + i, expected, actual);
        break;
      }
    }
  }
  Finish(ok);
}

}  // namespace vorel
