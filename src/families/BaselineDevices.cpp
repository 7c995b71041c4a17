#include "families/BaselineDevices.h"

#include "link/ProgrammerPort.h"
#include "messages/Messages.h"

namespace vorel {

// ---- CPic16F54 ----

bool CPic16F54::ReadProgramWords(std::uint16_t* words, std::uint16_t count) {
  // A 12-bit word has no bits above bit 11, whatever the read clocks in there.
  if (!CPic16F84A::ReadProgramWords(words, count)) return false;
  for (std::uint16_t i = 0; i < count; ++i) words[i] &= kBaselineMask;
  return true;
}

bool CPic16F54::ProgramBaselineWord(std::uint16_t value) {
  for (std::uint32_t attempt = 0; attempt < programRetries; ++attempt) {
    std::uint16_t word = 0;
    if (!(port->LoadDataWord(cmdLoadProgram, value) &&
          port->SendTimedCommands(cmdBeginEraseProgram, cmdEndProgram, programWait) &&
          port->ReadDataWords(cmdReadProgram, &word, 0)))
      return false;
    if ((word & kBaselineMask) == (value & kBaselineMask)) return IncrementAddress(0);
  }
  return false;
}

bool CPic16F54::EraseAll() { return EraseProgram(); }

bool CPic16F54::EraseProgram() {
  // From 0xFFF: one increment to address 0, then 0x200 more.
  return EnterProgramMode() && IncrementAddress(0) && IncrementAddress(0x200) &&
         SendWaited(cmdBulkEraseProgram, eraseWait) && ExitProgramMode();
}

bool CPic16F54::PrepareProgramWrite() {
  return IncrementAddress(0) && SetBlockParams(true, cmdBeginEraseProgram, cmdEndProgram, programWait);
}

bool CPic16F54::PrepareProgramRead() { return IncrementAddress(0); }

bool CPic16F54::ProgramBlock(const std::uint16_t* words, std::uint8_t count) {
  // The programmer checks its read-back on 14 bits: a 12-bit word goes out as 12 bits,
  // or a 0xFFFF from a HEX file could never verify.
  std::uint16_t masked[255];
  for (std::uint8_t i = 0; i < count; ++i) masked[i] = words[i] & kBaselineMask;
  return port->ProgramWords(masked, count);
}

bool CPic16F54::PrepareConfigWrite() { return true; }  // the address already is 0xFFF

bool CPic16F54::PrepareConfigRead() { return true; }

void CPic16F54::DoWriteConfig() {
  BeginProgress(Tr("コンフィギュレーション・メモリー書き込み中..."));
  Finish(EnterProgramMode() && PrepareConfigWrite() &&
         ProgramBaselineWord(ConfigWordAsHeld(WordAt(sourceConfig, 0))) && ExitProgramMode());
}

void CPic16F54::DoCompareConfig() {
  ClearVerdict();
  std::uint16_t word = 0;
  const bool ok = EnterProgramMode() && PrepareConfigRead() && ReadProgramWords(&word, 1);
  if (ok) {
    // Compared on the bits the configuration word implements.
    const auto held = static_cast<std::uint16_t>(BlankValue(layout.configWordBits));
    const std::uint16_t expected = WordAt(sourceConfig, 0) & held;
    word &= held;
    if (!ConfigWordsDiffer(word, expected))
      SetMatch();
    else
      SetMismatch(layout.configBase, expected, word);
  }
  Finish(ok);
}

// ---- CPic12F508 ----

CPic12F508::CPic12F508(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                       IProgressView* progress)
    : CPic16F54(entry, port, options, progress),
      oscCalAddress(entry.midRange.oscCalAddress),
      backupOscCalAddress(entry.midRange.backupOscCalAddress) {}

bool CPic12F508::SkipAddresses(std::uint32_t count) {
  for (; count > 64; count -= 64)
    if (!IncrementAddress(64)) return false;
  for (; count > 0; --count)
    if (!IncrementAddress(0)) return false;
  return true;
}

bool CPic12F508::ReadBackupOscCal(std::uint16_t& value) {
  return EnterProgramMode() && IncrementAddress(0) && SkipAddresses(backupOscCalAddress) &&
         ReadProgramWords(&value, 1) && ExitProgramMode();
}

bool CPic12F508::EraseProgram() {
  // The bulk erase at 0xFFF spares the backup copy, from which OSCCAL is restored.
  std::uint16_t oscCal = 0;
  if (!(ReadBackupOscCal(oscCal) && EnterProgramMode() && SendWaited(cmdBulkEraseProgram, eraseWait) &&
        ExitProgramMode()))
    return false;
  if (!options->keepCalibration) return true;
  return EnterProgramMode() && IncrementAddress(0) && SkipAddresses(oscCalAddress) && ProgramBaselineWord(oscCal) &&
         ExitProgramMode();
}

void CPic12F508::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  std::uint16_t oscCal = 0;
  if (!(ReadBackupOscCal(oscCal) && EnterProgramMode() && PrepareProgramWrite())) return Finish(false);
  // OSCCAL is the last program word. The words before it go through the block engine; the
  // calibration word itself is programmed and checked by the host, as the erase restores it.
  const std::uint16_t word = options->keepCalibration ? oscCal : WordAt(sourceProgram, oscCalAddress);
  const bool writeCalibration = !(MaySkipBlank(false) && IsBlankWord(word));
  // Passed over when blank, the calibration word is read back like the blank words before it.
  const bool ok = ProgramWordRange(0, oscCalAddress, true) &&
                  (writeCalibration ? ProgramBaselineWord(word) : PassBlankWords(oscCalAddress, 1));
  SetProgress(static_cast<int>(100 * oscCalAddress / layout.programWords));
  Finish(ok);
}

void CPic12F508::DoCompareProgram() {
  ClearVerdict();
  if (!(EnterProgramMode() && IncrementAddress(0))) return Finish(false);
  BeginProgress(Tr("プログラムメモリーコンペア中..."));
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    std::uint16_t words[kReadBlock];
    if (!ReadProgramWords(words, kReadBlock)) return Finish(false);
    for (std::uint32_t i = 0; i < kReadBlock; ++i) {
      if (options->skipCalibrationCompare && offset + i == oscCalAddress) continue;
      const std::uint16_t expected = WordAt(sourceProgram, offset + i);
      if (((words[i] ^ expected) & kBaselineMask) != 0) {
        SetMismatch(offset + i, expected & kProgramMask, words[i] & kProgramMask);
        return Finish(true);
      }
    }
    SetProgress(static_cast<int>(100 * offset / total));
  }
  SetMatch();
  Finish(true);
}

}  // namespace vorel
