#include "families/MidRangeDevices.h"

#include <algorithm>
#include <vector>

#include "families/BlankRuns.h"
#include "link/ProgrammerPort.h"
#include "messages/Messages.h"

namespace vorel {

// ---- CMidRangeDevice ----

CMidRangeDevice::CMidRangeDevice(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                                 IProgressView* progress)
    : CTargetDevice(port, options, progress),
      IcspCommandTable(*entry.midRange.commands),
      programWait(static_cast<std::uint8_t>(entry.midRange.times.program.wait)),
      dataWait(static_cast<std::uint8_t>(entry.midRange.times.data.wait)),
      eraseWait(entry.midRange.times.erase.wait),
      configWordBits(entry.midRange.configWord),
      secondConfigWordBits(entry.midRange.secondConfigWord) {
  layout = CatalogueLayout(entry);
}

bool CMidRangeDevice::Prepare() { return true; }

void CMidRangeDevice::GetLayout(MemoryLayout& destination) const { destination = layout; }

bool CMidRangeDevice::IncrementAddress(std::uint16_t count) {
  if (count <= 1) return port->SendIcspCommand(cmdIncrementAddress, 1, 0);
  // The programmer's repeat count is one byte.
  for (std::uint32_t remaining = count; remaining > 0;) {
    const std::uint16_t burst = static_cast<std::uint16_t>(std::min<std::uint32_t>(remaining, 255));
    if (!port->SendIcspCommand(cmdIncrementAddress, burst, 0)) return false;
    remaining -= burst;
  }
  return true;
}

bool CMidRangeDevice::ProgramWordVerified(bool, std::uint16_t) { return false; }

bool CMidRangeDevice::ReadProgramWords(std::uint16_t* words, std::uint16_t count) {
  if (!port->ReadDataWords(cmdReadProgram, words, count)) return false;
  for (std::uint16_t i = 0; i < count; ++i) words[i] &= 0x3FFF;
  return true;
}

bool CMidRangeDevice::ReadDataMemory(std::uint8_t* bytes, std::uint16_t count) {
  return port->ReadDataBytes(cmdReadData, bytes, count);
}

bool CMidRangeDevice::EnterProgramMode() {
  return port->PowerOffVddFirst() && port->SetOption(0x08) && port->PowerOnVddFirst();
}

bool CMidRangeDevice::EnterProgramModeVppFirst() {
  return port->PowerOffVddFirst() && port->SetOption(0x08) && port->PowerOnVppFirst();
}

bool CMidRangeDevice::ExitProgramMode() { return port->PowerOffVddFirst(); }

std::uint16_t CMidRangeDevice::ConfigWordAsHeld(std::uint16_t value) const {
  return static_cast<std::uint16_t>((value & configWordBits.held) | configWordBits.readAsOne);
}

bool CMidRangeDevice::ConfigWordsDiffer(std::uint16_t a, std::uint16_t b) const {
  return ((a ^ b) & configWordBits.held) != 0;
}

bool CMidRangeDevice::IsConfigWordElement(std::uint32_t index) const {
  return index == kConfigWordElement || (index == kConfigWordElement + 1 && secondConfigWordBits);
}

std::uint16_t CMidRangeDevice::ConfigElementAsHeld(std::uint32_t index, std::uint16_t value) const {
  if (index == kConfigWordElement) return ConfigWordAsHeld(value);
  if (!IsConfigWordElement(index)) return value;
  return static_cast<std::uint16_t>((value & secondConfigWordBits->held) | secondConfigWordBits->readAsOne);
}

bool CMidRangeDevice::ConfigElementsDiffer(std::uint32_t index, std::uint16_t a, std::uint16_t b) const {
  if (index == kConfigWordElement) return ConfigWordsDiffer(a, b);
  if (!IsConfigWordElement(index)) return a != b;
  return ((a ^ b) & secondConfigWordBits->held) != 0;
}

bool CMidRangeDevice::LoadConfiguration(std::uint16_t value) { return port->LoadDataWord(cmdLoadConfig, value); }

bool CMidRangeDevice::SendWaited(std::uint8_t code, std::uint16_t units) {
  const auto first = static_cast<std::uint8_t>(units < 255 ? units : 255);
  return port->SendIcspCommand(code, 1, first) && WaitUnits(units - first);
}

void CMidRangeDevice::Finish(bool ok) {
  ExitProgramMode();  // the target is powered down on every path; the outcome is already known
  EndOperation(ok);
}

std::uint16_t CMidRangeDevice::WordAt(const std::uint8_t* buffer, std::uint32_t index) {
  return static_cast<std::uint16_t>(LoadElement(buffer, 2, index));
}

void CMidRangeDevice::StoreWord(std::uint8_t* buffer, std::uint32_t index, std::uint16_t value) {
  StoreElement(buffer, 2, index, value);
}

// ---- CPic16F84A: operation bodies ----

void CPic16F84A::DoReadProgram() {
  BeginProgress(Tr("プログラムメモリー読み出し中..."));
  if (!(EnterProgramMode() && PrepareProgramRead())) return Finish(false);
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    std::uint16_t words[kReadBlock];
    if (!ReadProgramWords(words, kReadBlock)) return Finish(false);
    for (std::uint32_t i = 0; i < kReadBlock; ++i) StoreWord(readProgram, offset + i, words[i]);
    SetProgress(static_cast<int>(100 * offset / total));
  }
  Finish(true);
}

void CPic16F84A::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  if (!(EnterProgramMode() && PrepareProgramWrite())) return Finish(false);
  Finish(ProgramWordRange(0, layout.programWords, false));
}

bool CPic16F84A::IsBlankWord(std::uint16_t word) const {
  const auto erased = static_cast<std::uint16_t>(BlankValue(layout.programWordBits));
  return (word & erased) == erased;
}

bool CPic16F84A::ProgramWordRange(std::uint32_t first, std::uint32_t end, bool passTail) {
  const std::uint32_t total = layout.programWords;
  std::uint32_t tail = 0;
  // The block engine's cycles program without erasing: a blank word changes nothing.
  const bool written = WriteInRuns(
      first, end, kWriteBlock, MaySkipBlank(false),
      [this](std::uint32_t i) { return IsBlankWord(WordAt(sourceProgram, i)); },
      [this, total](std::uint32_t start, std::uint32_t count) {
        std::uint16_t words[kWriteBlock];
        for (std::uint32_t i = 0; i < count; ++i) words[i] = WordAt(sourceProgram, start + i);
        if (!ProgramBlock(words, static_cast<std::uint8_t>(count))) return false;
        SetProgress(static_cast<int>(100 * start / total));
        return true;
      },
      [this](std::uint32_t start, std::uint32_t count) { return PassBlankWords(start, count); }, tail);
  if (!written || tail == 0 || (!passTail && ErasedFirst())) return written;
  return PassBlankWords(end - tail, tail);
}

bool CPic16F84A::PassBlankWords(std::uint32_t start, std::uint32_t count) {
  if (ErasedFirst()) return IncrementAddress(static_cast<std::uint16_t>(count));
  const std::uint32_t total = layout.programWords;
  // Each read advances the address past the words it returns.
  for (std::uint32_t done = 0; done < count;) {
    const auto n = static_cast<std::uint16_t>(std::min(count - done, kReadBlock));
    std::uint16_t words[kReadBlock];
    if (!ReadProgramWords(words, n)) return false;
    for (std::uint16_t i = 0; i < n; ++i)
      if (!IsBlankWord(words[i])) return false;
    done += n;
    SetProgress(static_cast<int>(100 * (start + done - n) / total));
  }
  return true;
}

void CPic16F84A::DoCompareProgram() {
  // Reset first, so that a compare that fails early never shows an old verdict.
  ClearVerdict();
  BeginProgress(Tr("プログラムメモリーコンペア中..."));
  if (!(EnterProgramMode() && PrepareProgramRead())) return Finish(false);
  const std::uint32_t total = layout.programWords;
  // On the word's own width: a 12-bit device has no bits 12 and 13 to compare.
  const auto compared = static_cast<std::uint16_t>(BlankValue(layout.programWordBits));
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    std::uint16_t words[kReadBlock];
    if (!ReadProgramWords(words, kReadBlock)) return Finish(false);
    for (std::uint32_t i = 0; i < kReadBlock; ++i) {
      const std::uint16_t expected = WordAt(sourceProgram, offset + i);
      if (((words[i] ^ expected) & compared) != 0) {
        SetMismatch(offset + i, expected & kProgramMask, words[i] & kProgramMask);
        return Finish(true);
      }
    }
    SetProgress(static_cast<int>(100 * offset / total));
  }
  SetMatch();
  Finish(true);
}

void CPic16F84A::DoWriteConfig() {
  if (!(EnterProgramMode() && PrepareConfigWrite())) return Finish(false);
  BeginProgress(Tr("コンフィギュレーション・メモリー書き込み中..."));
  const std::uint32_t total = layout.configWords;
  for (std::uint32_t i = 0; i < total; ++i) {
    // User IDs (0-3) and the configuration words (7, and 8 where the chip has two); the device ID
    // and the rest are passed over.
    bool ok;
    if (i <= 3 || IsConfigWordElement(i)) {
      const std::uint16_t word = ConfigElementAsHeld(i, WordAt(sourceConfig, i));
      ok = ProgramConfigWords(&word, 1);
    } else {
      ok = IncrementAddress(0);
    }
    if (!ok) return Finish(false);
    SetProgress(static_cast<int>(100 * i / total));
  }
  Finish(true);
}

bool CPic16F84A::ReadConfigInto(std::uint8_t* buffer) {
  if (!(EnterProgramMode() && PrepareConfigRead())) return false;
  BeginProgress(Tr("コンフィギュレーション・メモリー読み込み中..."));
  const auto count = static_cast<std::uint16_t>(layout.configWords);
  std::vector<std::uint16_t> words(count);
  if (!ReadProgramWords(words.data(), count)) return false;
  for (std::uint16_t i = 0; i < count; ++i) StoreWord(buffer, i, words[i]);
  return true;
}

bool CPic16F84A::VerifyProgram() {
  if (!EnterProgramMode()) return false;
  SetProgressText(Tr("プログラムメモリー ベリファイ中..."));
  SetProgress(0);
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    std::uint16_t words[kReadBlock];
    if (!ReadProgramWords(words, kReadBlock)) return false;
    for (std::uint32_t i = 0; i < kReadBlock; ++i) {
      const std::uint16_t expected = WordAt(sourceProgram, offset + i);
      if (((words[i] ^ expected) & kProgramMask) != 0) {
        writeVerdict = {1, 0, offset + i, std::uint32_t{expected} & kProgramMask, std::uint32_t{words[i]} & kProgramMask};
        return false;
      }
    }
    SetProgress(static_cast<int>(100 * offset / total));
  }
  // The same words on the same bits as DoCompareProgram compares.
  writeVerdict = {1, 1, 0, 0, 0};
  return true;
}

void CPic16F84A::DoReadConfig() { Finish(ReadConfigInto(readConfig)); }

void CPic16F84A::DoCompareConfig() {
  ClearVerdict();
  std::vector<std::uint8_t> read(layout.configWords * 2);
  const bool ok = ReadConfigInto(read.data());
  // The verdict is complete before the operation ends, so the caller never races it.
  if (ok) {
    // A word holds configWordBits bits: an image value wider than that (0xFFFF from a HEX file)
    // is compared on the bits the chip can hold, as program words are; the configuration word
    // on the bits it implements.
    const auto held = static_cast<std::uint16_t>(BlankValue(layout.configWordBits));
    SetMatch();
    for (std::uint32_t i = 0; i < layout.configWords; ++i) {
      if (!(i <= 3 || IsConfigWordElement(i))) continue;
      const std::uint16_t expected = WordAt(sourceConfig, i) & held;
      const std::uint16_t actual = WordAt(read.data(), i) & held;
      if (ConfigElementsDiffer(i, actual, expected)) {
        SetMismatch(layout.configBase + i, expected, actual);
        break;
      }
    }
  }
  Finish(ok);
}

void CPic16F84A::DoWriteData() {
  BeginProgress(Tr("データメモリー書き込み中..."));
  if (!(EnterProgramMode() && PrepareDataWrite())) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  std::uint32_t tail = 0;
  // A data EEPROM write replaces the byte: 0xFF may be left out only on an erased chip.
  Finish(WriteInRuns(
      0, total, kWriteBlock, MaySkipBlank(true), [this](std::uint32_t i) { return sourceData[i] == 0xFF; },
      [this, total](std::uint32_t start, std::uint32_t count) {
        if (!ProgramDataBlock(sourceData + start, static_cast<std::uint8_t>(count))) return false;
        SetProgress(static_cast<int>(100 * start / total));
        return true;
      },
      [this](std::uint32_t, std::uint32_t count) { return IncrementAddress(static_cast<std::uint16_t>(count)); },
      tail));
}

void CPic16F84A::DoReadData() {
  BeginProgress(Tr("データメモリー読み出し中..."));
  if (!(EnterProgramMode() && PrepareDataRead())) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    if (!ReadDataMemory(readData + offset, kReadBlock)) return Finish(false);
    SetProgress(static_cast<int>(100 * offset / total));
  }
  Finish(true);
}

void CPic16F84A::DoCompareData() {
  BeginProgress(Tr("データメモリーコンペア中..."));
  ClearVerdict();
  if (!(EnterProgramMode() && PrepareDataRead())) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlock) {
    std::uint8_t bytes[kReadBlock];
    if (!ReadDataMemory(bytes, kReadBlock)) return Finish(false);
    for (std::uint32_t i = 0; i < kReadBlock; ++i) {
      if (bytes[i] != sourceData[offset + i]) {
        SetMismatch(offset + i, sourceData[offset + i], bytes[i]);
        return Finish(true);
      }
    }
    SetProgress(static_cast<int>(100 * offset / total));
  }
  SetMatch();
  Finish(true);
}

void CPic16F84A::DoCheckDeviceId() {
  // Runs on the calling thread: ReadConfig is a complete operation of its own.
  std::vector<std::uint8_t> config(layout.configWords * 2);
  // The low bits of the word are the silicon revision: any revision of the chip is the chip.
  const bool ok = layout.configWords > 6 && ReadConfig(config.data()) &&
                  (WordAt(config.data(), 6) & ~layout.revisionMask) == layout.deviceId;
  Finish(ok);
}

void CPic16F84A::DoReadDeviceId() {
  // The ID word is configuration word 6 (0x2006): the configuration is read as a read of it
  // does, then the word taken from it.
  constexpr std::uint32_t kIdWord = 6;
  if (layout.configWords <= kIdWord) return EndOperation(false);
  std::vector<std::uint8_t> config(layout.configWords * 2);
  std::uint8_t* const destination = readConfig;
  readConfig = config.data();
  DoReadConfig();
  readConfig = destination;
  if (Result()) *readDeviceId = WordAt(config.data(), kIdWord);
}

void CPic16F84A::DoErase() { Finish(EraseAll()); }
void CPic16F84A::DoEraseProgram() { Finish(EraseProgram()); }
void CPic16F84A::DoEraseData() { Finish(EraseData()); }

// ---- CPic16F84A: primitives ----

bool CPic16F84A::EraseAll() { return EraseProgram() && EraseData(); }

bool CPic16F84A::EraseProgram() {
  // At 0x2007 the two literal commands 1 and 7 around an erase cycle clear code
  // protection; a power cycle then restarts at address 0 for the bulk erase.
  return EnterProgramMode() && LoadConfiguration(0x3FFF) && IncrementAddress(7) &&
         port->SendIcspCommand(0x01, 1, 0) && port->SendIcspCommand(0x07, 1, 0) &&
         SendWaited(cmdBeginEraseProgram, eraseWait) && port->SendIcspCommand(0x01, 1, 0) &&
         port->SendIcspCommand(0x07, 1, 0) && port->PowerOffVddFirst() && port->PowerOnVddFirst() &&
         port->LoadDataWord(cmdLoadProgram, 0xFFFF) && port->SendIcspCommand(cmdBulkEraseProgram, 1, 0) &&
         SendWaited(cmdBeginEraseProgram, eraseWait) && ExitProgramMode();
}

bool CPic16F84A::EraseData() {
  return EnterProgramMode() && port->LoadDataWord(cmdLoadData, 0xFFFF) &&
         port->SendIcspCommand(cmdBulkEraseData, 1, 0) && SendWaited(cmdBeginEraseProgram, eraseWait) &&
         ExitProgramMode();
}

bool CPic16F84A::SetBlockParams(bool programMemory, std::uint8_t begin, std::uint8_t end, std::uint8_t wait) {
  return port->SetBlockProgramParams(programMemory ? cmdLoadProgram : cmdLoadData, begin, end,
                                     programMemory ? cmdReadProgram : cmdReadData,
                                     static_cast<std::uint8_t>(programRetries), wait, programMemory);
}

bool CPic16F84A::PrepareProgramWrite() { return SetBlockParams(true, cmdBeginProgram, kNoEndCommand, programWait); }

bool CPic16F84A::PrepareProgramRead() { return true; }

bool CPic16F84A::ProgramBlock(const std::uint16_t* words, std::uint8_t count) {
  return port->ProgramWords(words, count);
}

bool CPic16F84A::PrepareConfigWrite() {
  return LoadConfiguration(0) && SetBlockParams(true, cmdBeginProgram, kNoEndCommand, programWait);
}

bool CPic16F84A::PrepareConfigRead() { return LoadConfiguration(0); }

bool CPic16F84A::ProgramConfigWords(const std::uint16_t* words, std::uint8_t count) {
  return port->ProgramWords(words, count);
}

bool CPic16F84A::PrepareDataWrite() { return SetBlockParams(false, cmdBeginProgram, kNoEndCommand, dataWait); }

bool CPic16F84A::PrepareDataRead() { return true; }

bool CPic16F84A::ProgramDataBlock(const std::uint8_t* bytes, std::uint8_t count) {
  return port->ProgramBytes(bytes, count);
}

// ---- CPic16F84 ----

bool CPic16F84::EraseData() {
  // No data bulk erase here: every byte is written back to 0xFF.
  if (!EnterProgramMode()) return false;
  for (std::uint32_t i = 0; i < layout.dataSize; ++i)
    if (!ProgramWordVerified(false, 0xFF)) return false;
  return ExitProgramMode();
}

bool CPic16F84::ProgramWordVerified(bool programMemory, std::uint16_t value) {
  // The erase/program cycle (internally timed) is the one cycle this chip knows
  // that can set bits back to 1, which erasing by writing 0xFF needs.
  const std::uint16_t mask = programMemory ? 0x3FFF : 0x00FF;
  for (std::uint32_t attempt = 0; attempt < programRetries; ++attempt) {
    std::uint16_t word = 0;
    if (!(port->LoadDataWord(programMemory ? cmdLoadProgram : cmdLoadData, value) &&
          port->SendIcspCommand(cmdBeginEraseProgram, 1, programMemory ? programWait : dataWait) &&
          port->ReadDataWords(programMemory ? cmdReadProgram : cmdReadData, &word, 0)))
      return false;
    if ((word & mask) == (value & mask)) return IncrementAddress(0);
  }
  return false;
}

// ---- CPic16F716 ----

void CPic16F716::DoErase() { Finish(EraseProgram()); }

bool CPic16F716::EraseProgram() {
  return EnterProgramMode() && LoadConfiguration(0x3FFF) && SendWaited(cmdChipErase, eraseWait) && ExitProgramMode();
}

bool CPic16F716::PrepareProgramWrite() { return SetBlockParams(true, cmdBeginProgram, cmdEndProgram, programWait); }

bool CPic16F716::PrepareConfigWrite() {
  return LoadConfiguration(0) && SetBlockParams(true, cmdBeginProgram, cmdEndProgram, programWait);
}

// ---- CPic16F7x ----

CPic16F7x::CPic16F7x(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                     IProgressView* progress)
    : CPic16F84A(entry, port, options, progress), chipEraseWait(entry.midRange.times.erase.wait) {}

bool CPic16F7x::ProgramWordPair(std::uint16_t first, std::uint16_t second) {
  return port->LoadDataWord(cmdLoadProgram, first) && IncrementAddress(0) &&
         port->LoadDataWord(cmdLoadProgram, second) &&
         port->SendTimedCommands(cmdBeginEraseProgram, cmdEndProgram, programWait) && IncrementAddress(0);
}

bool CPic16F7x::ProgramPairBlock(const std::uint16_t words[2]) {
  return port->LoadWordBlock(words, 2) &&
         port->SendTimedCommands(cmdBeginEraseProgram, cmdEndProgram, programWait) && IncrementAddress(0);
}

// The block load takes its load command from these; the chip sees nothing of them.
bool CPic16F7x::PrepareProgramWrite() {
  return SetBlockParams(true, cmdBeginEraseProgram, cmdEndProgram, programWait);
}

void CPic16F7x::DoWriteProgram() {
  if (!(EnterProgramMode() && PrepareProgramWrite())) return Finish(false);
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  const std::uint32_t total = layout.programWords;
  const auto word = [this](std::uint32_t i) { return WordAt(sourceProgram, i); };
  std::uint32_t tail = 0;
  // The pair cycle programs without erasing: a pair of blank words changes nothing.
  const bool written = WriteInRuns(
      0, total / 2, 1, MaySkipBlank(false),
      [&](std::uint32_t pair) { return IsBlankWord(word(2 * pair)) && IsBlankWord(word(2 * pair + 1)); },
      [&](std::uint32_t pair, std::uint32_t) {
        const std::uint16_t words[2] = {word(2 * pair), word(2 * pair + 1)};
        if (!ProgramPairBlock(words)) return false;
        SetProgress(static_cast<int>(100 * 2 * pair / total));
        return true;
      },
      // The verify pass that follows reads the pairs passed over, too.
      [this](std::uint32_t, std::uint32_t pairs) { return IncrementAddress(static_cast<std::uint16_t>(2 * pairs)); },
      tail);
  if (!written) return Finish(false);
  ExitProgramMode();
  Finish(VerifyProgram());
}

void CPic16F7x::DoWriteConfig() {
  if (!(EnterProgramMode() && LoadConfiguration(0))) return Finish(false);
  BeginProgress(Tr("コンフィギュレーション・メモリー書き込み中..."));
  const auto config = [this](std::uint32_t i) {
    return ConfigElementAsHeld(i, WordAt(sourceConfig, i));
  };
  if (!(ProgramWordPair(config(0), config(1)) && ProgramWordPair(config(2), config(3)) && IncrementAddress(3) &&
        port->LoadDataWord(cmdLoadProgram, config(7)) &&
        port->SendTimedCommands(cmdBeginEraseProgram, cmdEndProgram, programWait)))
    return Finish(false);
  // Read back the user IDs and the configuration word.
  std::uint16_t read[8];
  if (!(LoadConfiguration(0) && ReadProgramWords(read, 8))) return Finish(false);
  for (std::uint32_t i : {0u, 1u, 2u, 3u, 7u})
    if (((read[i] ^ config(i)) & kProgramMask) != 0) return Finish(false);
  Finish(true);
}

bool CPic16F7x::EraseAll() { return EraseProgram(); }

bool CPic16F7x::EraseProgram() {
  // The chip erase outlasts one wait byte: Wait commands follow it.
  return EnterProgramMode() && LoadConfiguration(0) && SendWaited(cmdChipErase, chipEraseWait) && ExitProgramMode();
}

// ---- CPic16F62xA ----

// Their configuration word can select the internal oscillator with MCLR off.
bool CPic16F62xA::EnterProgramMode() { return EnterProgramModeVppFirst(); }

bool CPic16F62xA::EraseProgram() {
  return EnterProgramMode() && LoadConfiguration(0x3FFF) && port->LoadDataWord(cmdLoadProgram, 0xFFFF) &&
         SendWaited(cmdBulkEraseProgram, eraseWait) && ExitProgramMode();
}

bool CPic16F62xA::EraseData() {
  return EnterProgramMode() && SendWaited(cmdBulkEraseData, eraseWait) && ExitProgramMode();
}

bool CPic16F62xA::PrepareProgramWrite() {
  return SetBlockParams(true, cmdBeginEraseProgram, kNoEndCommand, programWait);
}

bool CPic16F62xA::PrepareConfigWrite() {
  return LoadConfiguration(0) && SetBlockParams(true, cmdBeginEraseProgram, kNoEndCommand, programWait);
}

bool CPic16F62xA::PrepareDataWrite() {
  return SetBlockParams(false, cmdBeginEraseProgram, kNoEndCommand, dataWait);
}

}  // namespace vorel
