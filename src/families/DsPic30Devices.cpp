#include "families/DsPic30Devices.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <vector>

#include "families/DsPic30Instructions.h"
#include "link/ProgrammerPort.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

using namespace dspic;

// Registers 0xF80000 + 2i: FOSC, FWDT, FBORPOR, FBS, FSS, FGS, FICD.
constexpr DsPicConfigTable kMasksGroupA{0xC71F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
constexpr DsPicConfigTable kMasksGroupB{0xC30F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003};
// Bits always written as 1.
constexpr DsPicConfigTable kForcedGroupA{0x0000, 0x0000, 0x0700, 0x310F, 0x330F, 0x0000, 0x0000};
constexpr DsPicConfigTable kForced3010{0x0000, 0x0000, 0x0000, 0x310F, 0x330F, 0x0000, 0x0000};
constexpr DsPicConfigTable kForcedGroupB{0x0000, 0x0000, 0x0000, 0x310F, 0x330F, 0x0004, 0x0000};
constexpr std::uint32_t kInstructionBlank = 0xFFFFFF;  // an erased 24-bit program word

int Percent(std::uint32_t done, std::uint32_t total) { return static_cast<int>(100 * done / total); }

// dsPIC30F3010 and 3011 decode the FBORPOR bits that the other group A parts reserve.
bool Is3010Group(std::string_view name) { return name == "dsPIC30F3010" || name == "dsPIC30F3011"; }

}  // namespace

// ---- CDsPic30F ----

CDsPic30F::CDsPic30F(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                     IProgressView* progress)
    : CTargetDevice(port, options, progress),
      configMaskWords(kMasksGroupA),
      configForcedBits(Is3010Group(entry.name) ? kForced3010 : kForcedGroupA),
      configErasedValues(kDsPic30ErasedConfig) {
  layout = CatalogueLayout(entry);
}

bool CDsPic30F::Prepare() {
  port->PowerOffVppFirst();  // a target left powered by an earlier session is switched off
  return true;
}

void CDsPic30F::GetLayout(MemoryLayout& destination) const { destination = layout; }

void CDsPic30F::DoReadProgram() {
  BeginProgress(Tr("プログラムメモリー読み出し中..."));
  if (!(EnterProgramMode() && PrepareCodeRead(0))) return Finish(false);
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kCodeReadWords) {
    std::uint32_t words[kCodeReadWords];
    if (!ReadCodeWords(words)) return Finish(false);
    for (std::uint32_t i = 0; i < kCodeReadWords && offset + i < total; ++i)
      StoreElement(readProgram, 4, offset + i, words[i]);
    SetProgress(Percent(offset, total));
  }
  Finish(true);
}

void CDsPic30F::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  if (!(EnterProgramMode() && ExecuteResetVector())) return Finish(false);
  const std::uint32_t total = layout.programWords;
  // One address per row, no instructions between rows. A row write only clears bits, so a
  // blank row may be left out: the next row brings its own address.
  const bool skipBlank = MaySkipBlank(false);
  for (std::uint32_t offset = 0; offset < total; offset += kCodeRowWords) {
    std::uint32_t row[kCodeRowWords];
    bool blank = true;
    for (std::uint32_t i = 0; i < kCodeRowWords; ++i) {
      row[i] = offset + i < total ? LoadElement(sourceProgram, 4, offset + i) : kInstructionBlank;
      blank = blank && (row[i] & kInstructionBlank) == kInstructionBlank;
    }
    if (!(skipBlank && blank) && !WriteCodeRow(2 * (layout.programBase + offset), row)) return Finish(false);
    SetProgress(Percent(offset, total));
  }
  Finish(true);
}

void CDsPic30F::DoCompareProgram() {
  ClearVerdict();
  BeginProgress(Tr("プログラムメモリーコンペア中..."));
  if (!(EnterProgramMode() && PrepareCodeRead(0))) return Finish(false);
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kCodeReadWords) {
    std::uint32_t words[kCodeReadWords];
    if (!ReadCodeWords(words)) return Finish(false);
    for (std::uint32_t i = 0; i < kCodeReadWords && offset + i < total; ++i) {
      const std::uint32_t expected = LoadElement(sourceProgram, 4, offset + i);
      if (words[i] != expected) {
        SetMismatch(offset + i, expected, words[i]);
        return Finish(true);
      }
    }
    SetProgress(Percent(offset, total));
  }
  SetMatch();
  Finish(true);
}

void CDsPic30F::DoWriteConfig() {
  BeginProgress(Tr("コンフィグメモリー書き込み中..."));
  if (!(EnterProgramMode() && PrepareConfigWrite())) return Finish(false);
  const std::uint32_t total = layout.configWords;
  for (std::uint32_t i = 0; i < total; ++i) {
    if (!WriteConfigWord(PlainConfigValue(static_cast<int>(i)))) return Finish(false);
    SetProgress(Percent(i, total));
  }
  Finish(true);
}

void CDsPic30F::DoReadConfig() {
  BeginProgress(Tr("コンフィグメモリー読み出し中..."));
  if (!(EnterProgramMode() && PrepareConfigRead())) return Finish(false);
  const std::uint32_t total = layout.configWords;
  for (std::uint32_t i = 0; i < total; ++i) {
    std::uint16_t value = 0;
    if (!ReadConfigWord(value)) return Finish(false);
    StoreElement(readConfig, 2, i, value);
    SetProgress(Percent(i, total));
  }
  Finish(true);
}

void CDsPic30F::DoCompareConfig() {
  ClearVerdict();
  BeginProgress(Tr("コンフィグメモリー コンペア中..."));
  if (!(EnterProgramMode() && PrepareConfigRead())) return Finish(false);
  const std::uint32_t total = layout.configWords;
  for (std::uint32_t i = 0; i < total; ++i) {
    std::uint16_t value = 0;
    if (!ReadConfigWord(value)) return Finish(false);
    const std::uint16_t expected = ConfigWriteValue(static_cast<int>(i));
    if (value != expected) {
      SetMismatch(layout.configBase + 2 * i, expected, value);
      return Finish(true);
    }
    SetProgress(Percent(i, total));
  }
  SetMatch();
  Finish(true);
}

void CDsPic30F::DoWriteData() {
  BeginProgress(Tr("データメモリー書き込み中..."));
  if (!(EnterProgramMode() && PrepareDataWrite())) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  // Data rows, too, only clear bits and carry their own address.
  const bool skipBlank = MaySkipBlank(false);
  for (std::uint32_t offset = 0; offset + kDataRowBytes <= total; offset += kDataRowBytes) {
    const bool blank = std::all_of(sourceData + offset, sourceData + offset + kDataRowBytes,
                                   [](std::uint8_t byte) { return byte == 0xFF; });
    if (!(skipBlank && blank) && !WriteDataRow(layout.dataBase + offset, sourceData + offset)) return Finish(false);
    SetProgress(Percent(offset, total));
  }
  Finish(true);
}

void CDsPic30F::DoReadData() {
  BeginProgress(Tr("データメモリー読み出し中..."));
  if (!(EnterProgramMode() && PrepareDataRead(layout.dataBase))) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  for (std::uint32_t offset = 0; offset + kDataReadBytes <= total; offset += kDataReadBytes) {
    if (!ReadDataRow(readData + offset)) return Finish(false);
    SetProgress(Percent(offset, total));
  }
  Finish(true);
}

void CDsPic30F::DoCompareData() {
  ClearVerdict();
  BeginProgress(Tr("データメモリーコンペア中..."));
  if (!(EnterProgramMode() && PrepareDataRead(layout.dataBase))) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  for (std::uint32_t offset = 0; offset + kDataReadBytes <= total; offset += kDataReadBytes) {
    std::uint8_t bytes[kDataReadBytes];
    if (!ReadDataRow(bytes)) return Finish(false);
    for (std::uint32_t i = 0; i < kDataReadBytes; ++i) {
      if (bytes[i] != sourceData[offset + i]) {
        SetMismatch(layout.dataBase + offset + i, sourceData[offset + i], bytes[i]);
        return Finish(true);
      }
    }
    SetProgress(Percent(offset, total));
  }
  SetMatch();
  Finish(true);
}

// The device ID is not checked on this family; the single-area erases do not exist.
void CDsPic30F::DoCheckDeviceId() {}

void CDsPic30F::DoReadDeviceId() {
  BeginProgress(Tr("コンフィグメモリー読み出し中..."));
  constexpr std::uint32_t kDeviceIdPage = 0xFF;  // DEVID at 0xFF0000
  std::uint16_t word = 0;
  const bool ok = EnterProgramMode() && ExecuteAfterReset({MovW0(kDeviceIdPage), kMovW0Tblpag, MovW6(0)}) &&
                  port->DspicReadWord(word);
  if (ok) *readDeviceId = word;
  Finish(ok);
}
void CDsPic30F::DoEraseProgram() {}
void CDsPic30F::DoEraseData() {}

void CDsPic30F::DoErase() {
  BeginProgress(Tr("イレース中..."));
  // The bulk erase clears the configuration registers too; a second power cycle
  // writes their erased values.
  using Step = bool (CDsPic30F::*)();
  const Step steps[] = {&CDsPic30F::EnterProgramMode, &CDsPic30F::BulkErase,          &CDsPic30F::ExitProgramMode,
                        &CDsPic30F::EnterProgramMode, &CDsPic30F::WriteDefaultConfig, &CDsPic30F::ExitProgramMode};
  constexpr std::uint32_t kSteps = std::size(steps);
  for (std::uint32_t step = 0; step < kSteps; ++step) {
    if (!(this->*steps[step])()) return Finish(false);
    SetProgress(Percent(step, kSteps));
  }
  Finish(true);
}

bool CDsPic30F::EnterProgramMode() {
  const std::uint8_t option = layout.pinCount == 28 ? 0x0F : 0x07;
  return port->PowerOffVddFirst() && port->SetOption(option) && port->PowerOnVddFirst();
}

bool CDsPic30F::ExitProgramMode() { return port->PowerOffVddFirst(); }

void CDsPic30F::Finish(bool ok) {
  ExitProgramMode();  // the target is powered down on every path; the outcome is already known
  EndOperation(ok);
}

bool CDsPic30F::ExecuteAfterReset(std::initializer_list<std::uint32_t> tail) {
  std::vector<std::uint32_t> sequence{kNop, kNop, kGoto100, kNop};
  sequence.insert(sequence.end(), tail);
  return port->DspicExecute(sequence.data(), static_cast<std::uint8_t>(sequence.size()));
}

bool CDsPic30F::BulkErase() {
  return ExecuteAfterReset({kMovNvmconValue, kMovW10Nvmcon}) && port->DspicStartWrite();
}

bool CDsPic30F::ExecuteResetVector() { return ExecuteAfterReset({}); }

bool CDsPic30F::WriteCodeRow(std::uint32_t address, const std::uint32_t* words) {
  if (!port->DspicSetCodeWriteAddress(address)) return false;
  for (std::uint32_t i = 0; i < kCodeRowWords; i += 4)
    if (!port->DspicLoadCodeWords(words + i)) return false;
  return port->DspicStartWrite();
}

bool CDsPic30F::PrepareCodeRead(std::uint32_t address) {
  return ExecuteAfterReset({MovW0((address >> 16) & 0xFF), kMovW0Tblpag, MovW6(address & 0xFFFF)});
}

bool CDsPic30F::ReadCodeWords(std::uint32_t* words) { return port->DspicReadCodeWords(words); }

bool CDsPic30F::PrepareConfigWrite() { return ExecuteAfterReset({kMovZeroW7}); }

bool CDsPic30F::WriteConfigWord(std::uint16_t value) {
  return port->DspicLoadConfigWord(value) && port->DspicStartWrite();
}

bool CDsPic30F::WriteDefaultConfig() {
  for (std::uint32_t i = 0; i < layout.configWords; ++i)
    if (!WriteConfigWord(configErasedValues[i])) return false;
  return true;
}

bool CDsPic30F::PrepareConfigRead() {
  return ExecuteAfterReset({kMovConfigPageW0, kMovW0Tblpag, kClrW6, kClrW7});
}

bool CDsPic30F::ReadConfigWord(std::uint16_t& value) { return port->DspicReadWord(value); }

std::uint16_t CDsPic30F::PlainConfigValue(int i) const {
  const auto index = static_cast<std::size_t>(i);
  const auto source = static_cast<std::uint16_t>(LoadElement(sourceConfig, 2, index));
  return static_cast<std::uint16_t>((configForcedBits[index] | source) & configMaskWords[index]);
}

// Every register reads back as written: FGS too, whose bit 2 stays set under code protection
// (0x5 with GCP programmed).
std::uint16_t CDsPic30F::ConfigWriteValue(int i) { return PlainConfigValue(i); }

bool CDsPic30F::PrepareDataWrite() { return ExecuteResetVector(); }

bool CDsPic30F::WriteDataRow(std::uint32_t address, const std::uint8_t* bytes) {
  if (!port->DspicSetDataWriteAddress(address)) return false;
  for (std::uint32_t i = 0; i < kDataRowBytes; i += 8)
    if (!port->DspicLoadDataWords(bytes + i)) return false;
  return port->DspicStartWrite();
}

bool CDsPic30F::PrepareDataRead(std::uint32_t address) {
  return ExecuteAfterReset({kMovDataPageW0, kMovW0Tblpag, MovW6(address & 0xFFFF)});
}

bool CDsPic30F::ReadDataRow(std::uint8_t* bytes) { return port->DspicReadDataWords(bytes); }

// ---- CDsPic30F4012 ----

CDsPic30F4012::CDsPic30F4012(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                             IProgressView* progress)
    : CDsPic30F(entry, port, options, progress) {
  configMaskWords = kMasksGroupB;
  configForcedBits = kForcedGroupB;
}

}  // namespace vorel
