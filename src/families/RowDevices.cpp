#include "families/RowDevices.h"

#include <vector>

#include "link/ProgrammerPort.h"
#include "messages/Messages.h"

namespace vorel {

// ---- CPic16F87xA ----

CPic16F87xA::CPic16F87xA(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                         IProgressView* progress)
    : CPic16F84A(entry, port, options, progress), rowWords(entry.midRange.rowWords) {}

void CPic16F87xA::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  if (!(EnterProgramMode() && PrepareProgramWrite())) return Finish(false);
  const std::uint32_t total = layout.programWords;
  std::vector<std::uint16_t> row(rowWords);
  // Blank rows are always passed over. With skipping, a run of them takes one increment and
  // the run after the last programmed row none; without, each takes an increment of its own.
  const bool mergeBlankRows = MaySkipBlank(false);
  std::uint32_t passed = 0;
  for (std::uint32_t offset = 0; offset < total; offset += rowWords) {
    bool blank = true;
    for (std::uint32_t i = 0; i < rowWords; ++i) {
      row[i] = WordAt(sourceProgram, offset + i);
      blank = blank && row[i] == 0x3FFF;
    }
    if (blank && mergeBlankRows) {
      passed += rowWords;
    } else {
      if (passed > 0 && !IncrementAddress(static_cast<std::uint16_t>(passed))) return Finish(false);
      passed = 0;
      const bool ok = blank ? IncrementAddress(static_cast<std::uint16_t>(rowWords))
                            : ProgramBlock(row.data(), static_cast<std::uint8_t>(rowWords));
      if (!ok) return Finish(false);
    }
    SetProgress(static_cast<int>(100 * offset / total));
  }
  ExitProgramMode();

  // The verify pass covers the skipped rows too: a chip that was not erased fails here.
  Finish(VerifyProgram());
}

void CPic16F87xA::DoWriteConfig() {
  if (!(EnterProgramMode() && LoadConfiguration(0))) return Finish(false);
  BeginProgress(Tr("コンフィギュレーション・メモリー書き込み中..."));
  std::uint16_t userIds[4];
  for (std::uint32_t i = 0; i < 4; ++i) userIds[i] = WordAt(sourceConfig, i);
  // User IDs at 0x2000-0x2003, then past 0x2004-0x2006 to the configuration word; the check's read
  // moves on to the second configuration word where the chip has one.
  const auto configWord = [this](std::uint32_t i) { return ConfigElementAsHeld(i, WordAt(sourceConfig, i)); };
  Finish(ProgramConfigRow(userIds, 4) && IncrementAddress(3) && ProgramWordChecked(configWord(kConfigWordElement)) &&
         (!IsConfigWordElement(kConfigWordElement + 1) || ProgramWordChecked(configWord(kConfigWordElement + 1))));
}

bool CPic16F87xA::EraseAll() {
  return EnterProgramMode() && SendWaited(cmdChipErase, eraseWait) && ExitProgramMode();
}

bool CPic16F87xA::EraseProgram() {
  return EnterProgramMode() && LoadConfiguration(0) && IncrementAddress(7) &&
         port->SendIcspCommand(cmdBulkEraseProgram, 1, 0) &&
         SendWaited(cmdBeginEraseProgram, eraseWait) && ExitProgramMode();
}

bool CPic16F87xA::EraseData() {
  return EnterProgramMode() && port->SendIcspCommand(cmdBulkEraseData, 1, 0) &&
         SendWaited(cmdBeginEraseProgram, eraseWait) && ExitProgramMode();
}

bool CPic16F87xA::PrepareProgramWrite() {
  return SetBlockParams(true, cmdBeginEraseProgram, kNoEndCommand, programWait);
}

bool CPic16F87xA::ProgramBlock(const std::uint16_t* words, std::uint8_t count) {
  // The programmer fills the row latches; the host starts the cycle and steps past the row.
  return port->LoadWordBlock(words, count) && port->SendIcspCommand(cmdBeginEraseProgram, 1, programWait) &&
         IncrementAddress(0);
}

bool CPic16F87xA::PrepareDataWrite() {
  return SetBlockParams(false, cmdBeginEraseProgram, kNoEndCommand, dataWait);
}

bool CPic16F87xA::BeginProgramCycle() { return port->SendIcspCommand(cmdBeginEraseProgram, 1, programWait); }

bool CPic16F87xA::ProgramWordChecked(std::uint16_t value) {
  std::uint16_t read = 0;
  return port->LoadDataWord(cmdLoadProgram, value) && BeginProgramCycle() && ReadProgramWords(&read, 1) &&
         ((read ^ value) & kProgramMask) == 0;
}

bool CPic16F87xA::ProgramConfigRow(const std::uint16_t* words, int count) {
  return ProgramAndCheckConfigWords(words, count, false);
}

bool CPic16F87xA::ProgramAndCheckConfigWords(const std::uint16_t* words, int count, bool timedCycle) {
  if (count < 1 || count > 64) return false;
  // Configuration space has no row latches: each word takes a cycle of its own.
  for (int i = 0; i < count; ++i) {
    if (i > 0 && !IncrementAddress(0)) return false;
    if (!(port->LoadDataWord(cmdLoadProgram, words[i]) && (timedCycle ? TimedProgramCycle() : BeginProgramCycle())))
      return false;
  }
  std::uint16_t read[64];
  if (!(LoadConfiguration(0) && ReadProgramWords(read, static_cast<std::uint16_t>(count)))) return false;
  for (int i = 0; i < count; ++i)
    if (((read[i] ^ words[i]) & kProgramMask) != 0) return false;
  return true;
}

bool CPic16F87xA::TimedProgramCycle() { return port->SendTimedCommands(cmdBeginProgram, cmdEndProgram, programWait); }

bool CPic16F87xA::PrepareTimedWrite(bool programMemory) {
  return SetBlockParams(programMemory, cmdBeginProgram, cmdEndProgram, programMemory ? programWait : dataWait);
}

bool CPic16F87xA::ProgramTimedBlock(const std::uint16_t* words, std::uint8_t count) {
  return port->LoadWordBlock(words, count) && TimedProgramCycle() && IncrementAddress(0);
}

// ---- CPic16F91x ----

bool CPic16F91x::BeginProgramCycle() { return TimedProgramCycle(); }

// Vpp before Vdd: the chip may run its internal oscillator with MCLR disabled.
bool CPic16F91x::EnterProgramMode() { return EnterProgramModeVppFirst(); }

bool CPic16F91x::EraseAll() { return EraseProgram() && EraseData(); }

bool CPic16F91x::EraseProgram() {
  return EnterProgramMode() && LoadConfiguration(0x3FFF) && SendWaited(cmdBulkEraseProgram, eraseWait) &&
         port->ExitEnhancedIcsp();
}

bool CPic16F91x::EraseData() {
  return EnterProgramMode() && SendWaited(cmdBulkEraseData, eraseWait) && port->ExitEnhancedIcsp();
}

bool CPic16F91x::PrepareProgramWrite() { return PrepareTimedWrite(true); }

bool CPic16F91x::ProgramBlock(const std::uint16_t* words, std::uint8_t count) {
  return ProgramTimedBlock(words, count);
}

bool CPic16F91x::PrepareDataWrite() { return PrepareTimedWrite(false); }

// ---- CPic16F818 ----

CPic16F818::CPic16F818(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                       IProgressView* progress)
    : CPic16F87xA(entry, port, options, progress),
      rowEraseWait(static_cast<std::uint8_t>(entry.midRange.times.rowErase.wait)) {}

// Their configuration word can select the internal oscillator with MCLR off.
bool CPic16F818::EnterProgramMode() { return EnterProgramModeVppFirst(); }

bool CPic16F818::PrepareProgramWrite() { return PrepareTimedWrite(true); }

bool CPic16F818::ProgramBlock(const std::uint16_t* words, std::uint8_t count) {
  return ProgramTimedBlock(words, count);
}

bool CPic16F818::PrepareDataWrite() { return PrepareTimedWrite(false); }

bool CPic16F818::ProgramWordChecked(std::uint16_t value) {
  std::uint16_t read = 0;
  return port->LoadDataWord(cmdLoadProgram, value) && TimedProgramCycle() && ReadProgramWords(&read, 1) &&
         ((read ^ value) & kProgramMask) == 0;
}

bool CPic16F818::ProgramConfigRow(const std::uint16_t* words, int count) {
  // Programming only clears bits: the row is erased first.
  return port->SendTimedCommands(cmdBeginErase, cmdEndProgram, rowEraseWait) &&
         ProgramAndCheckConfigWords(words, count, true);
}

}  // namespace vorel
