#include "families/Pic18Devices.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include <gputils/ConfigDefaults.h>

#include "link/ProgrammerPort.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// AND masks of the 14 configuration bytes 0x300000-0x30000D: the bits each chip implements
// (its configuration registers; the rest read 0). The 16 KB parts have code blocks 0-1 only,
// the CAN parts (PIC18FXX8) no CCP2MX bit, and only the 44-pin PIC18F4550 has ICPRT.
constexpr Pic18ConfigMasks kMasks242{0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr Pic18ConfigMasks kMasks248{0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr Pic18ConfigMasks kMasks252{0x00, 0x27, 0x0F, 0x0F, 0x00, 0x01, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr Pic18ConfigMasks kMasks258{0x00, 0x27, 0x0F, 0x0F, 0x00, 0x00, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr Pic18ConfigMasks kMasks2431{0x00, 0xCF, 0x0F, 0x3F, 0x3C, 0x80, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
constexpr Pic18ConfigMasks kMasks1220{0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x80, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr Pic18ConfigMasks kMasks2220{0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x03, 0xC0, 0x03, 0xE0, 0x03, 0x40};
constexpr Pic18ConfigMasks kMasks2320{0x00, 0xCF, 0x0F, 0x1F, 0x00, 0x83, 0x85, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};

// The mask set of each chip of the classes that do not choose theirs through a slot.
struct NamedMasks {
  std::string_view name;
  const Pic18ConfigMasks* masks;
};
constexpr NamedMasks kMaskSets[] = {
    {"PIC18F242", &kMasks242},   {"PIC18F442", &kMasks242},   {"PIC18F248", &kMasks248},
    {"PIC18F448", &kMasks248},   {"PIC18F252", &kMasks252},   {"PIC18F452", &kMasks252},
    {"PIC18F258", &kMasks258},   {"PIC18F458", &kMasks258},   {"PIC18F2431", &kMasks2431},
};

const Pic18ConfigMasks& MasksOf(std::string_view name, const Pic18ConfigMasks& fallback) {
  for (const NamedMasks& set : kMaskSets)
    if (set.name == name) return *set.masks;
  return fallback;
}

// The DS39622 chips (CPic18F2550): the bits gputils lists for each configuration byte, which are
// those of the chips' configuration registers; a byte gputils does not list has none.
Pic18ConfigMasks GputilsMasks(std::string_view name) {
  Pic18ConfigMasks masks{};
  constexpr std::uint32_t kConfigBase = 0x300000;
  for (const gputils::ConfigWord& word : gputils::FindChipConfig(name)) {
    if (word.address >= kConfigBase && word.address - kConfigBase < masks.size())
      masks[word.address - kConfigBase] = static_cast<std::uint8_t>(word.mask);
  }
  return masks;
}

// PIC18 core instructions, sent as operands of the core-instruction command.
constexpr std::uint16_t kBsfEepgd = 0x8EA6;      // BSF EECON1, EEPGD
constexpr std::uint16_t kBsfCfgs = 0x8CA6;       // BSF EECON1, CFGS
constexpr std::uint16_t kBcfCfgs = 0x9CA6;       // BCF EECON1, CFGS
constexpr std::uint16_t kBsfEecon1Bit3 = 0x86A6; // BSF EECON1, 3
constexpr std::uint16_t kGoto100000a = 0xEF00;   // GOTO 0x100000, first word
constexpr std::uint16_t kGoto100000b = 0xF800;   // GOTO 0x100000, second word
constexpr std::uint16_t kIncfTblptrl = 0x2AF6;   // INCF TBLPTRL, F
constexpr std::uint16_t kNop = 0x0000;

constexpr std::uint32_t kChipEraseRegister = 0x3C0004;
constexpr std::uint32_t kEraseControlHigh = 0x3C0005;
constexpr std::uint32_t kPanelModeRegister = 0x3C0006;
constexpr std::uint16_t kMultiPanelEnable = 0x0040;

constexpr std::chrono::milliseconds kPowerDownPause{500};
constexpr std::chrono::milliseconds kEraseCyclePause{1000};

constexpr std::uint8_t kDataWriteBusy = 0x02;  // bit 1 of the write status

int Percent(std::uint32_t done, std::uint32_t total) { return static_cast<int>(100 * done / total); }

}  // namespace

// ---- CPic18Device ----

CPic18Device::CPic18Device(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                           IProgressView* progress)
    : CTargetDevice(port, options, progress),
      eraseWait(entry.pic18.times.erase.wait),
      programWait(static_cast<std::uint8_t>(entry.pic18.times.program.wait)),
      configWait(static_cast<std::uint8_t>(entry.pic18.times.config.wait)),
      dataWriteWait(static_cast<std::uint8_t>(entry.pic18.times.data.wait)) {
  layout = CatalogueLayout(entry);
}

bool CPic18Device::Prepare() { return true; }

void CPic18Device::GetLayout(MemoryLayout& destination) const { destination = layout; }

std::uint16_t CPic18Device::SourceWord(std::uint32_t index) const {
  return static_cast<std::uint16_t>(LoadElement(sourceProgram, 2, index));
}

void CPic18Device::DoReadProgram() {
  BeginProgress(Tr("プログラムメモリー読み出し中..."));
  if (!(EnterProgramMode() && SetTablePointer(0))) return Finish(false);
  const std::uint32_t total = layout.programWords;
  // The table pointer advances on the chip: no address between blocks.
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlockWords) {
    std::uint16_t words[kReadBlockWords];
    const auto count = static_cast<std::uint8_t>(std::min(kReadBlockWords, total - offset));
    if (!TableReadWords(words, count)) return Finish(false);
    for (std::uint32_t i = 0; i < count; ++i) StoreElement(readProgram, 2, offset + i, words[i]);
    SetProgress(Percent(offset, total));
  }
  Finish(true);
}

void CPic18Device::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  if (!(EnterProgramMode() && SetupProgramWrite())) return Finish(false);
  const std::uint32_t programBytes = 2 * layout.programWords;
  const std::uint32_t panelBytes = std::min(kMaxPanelBytes, programBytes);
  const std::uint32_t panels = programBytes / panelBytes;
  constexpr std::uint32_t kChunkBytes = 2 * kChunkWords;
  std::vector<std::array<std::uint16_t, kChunkWords>> chunks(panels);
  for (std::uint32_t a = 0; a < panelBytes; a += kChunkBytes) {
    // Every panel's buffer is loaded at a written offset, blank chunks included:
    // one programming cycle writes them all.
    bool used = false;
    for (std::uint32_t p = 0; p < panels; ++p) {
      for (std::uint32_t i = 0; i < kChunkWords; ++i) chunks[p][i] = SourceWord((a + p * panelBytes) / 2 + i);
      used = used || !IsBlankChunk(chunks[p].data());
    }
    if (used) {
      if (!SelectPanelMode(true)) return Finish(false);
      for (std::uint32_t p = 0; p < panels; ++p)
        if (!WritePanelChunk(a + p * panelBytes, chunks[p].data(), p == panels - 1)) return Finish(false);
    }
    SetProgress(Percent(a, panelBytes));
  }
  Finish(true);
}

void CPic18Device::DoCompareProgram() {
  ClearVerdict();
  BeginProgress(Tr("プログラムメモリーコンペア中..."));
  if (!(EnterProgramMode() && SetTablePointer(0))) return Finish(false);
  const std::uint32_t total = layout.programWords;
  for (std::uint32_t offset = 0; offset < total; offset += kReadBlockWords) {
    std::uint16_t words[kReadBlockWords];
    const auto count = static_cast<std::uint8_t>(std::min(kReadBlockWords, total - offset));
    if (!TableReadWords(words, count)) return Finish(false);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint16_t expected = SourceWord(offset + i);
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

void CPic18Device::DoWriteConfig() {
  BeginProgress(Tr("コンフィグメモリー書き込み中..."));
  if (!EnterProgramMode()) return Finish(false);
  // The ID locations first: they are written like code memory, through the write buffer.
  if (!WriteIdLocations()) return Finish(false);
  const std::uint32_t total = ConfigRegisterWords(layout);
  // The pair with CONFIG6H goes last: its WRTC bit, once programmed, locks every
  // later configuration write, and the pair after it would be silently lost.
  std::vector<std::uint32_t> pairs;
  for (std::uint32_t i = 0; i + 1 < total; i += 2)
    if (i != kConfigLockPair) pairs.push_back(i);
  if (kConfigLockPair + 1 < total) pairs.push_back(kConfigLockPair);
  for (std::uint32_t k = 0; k < pairs.size(); ++k) {
    const std::uint32_t i = pairs[k];
    const auto low = static_cast<std::uint8_t>(sourceConfig[i] & configMask[i]);
    const auto high = static_cast<std::uint8_t>(sourceConfig[i + 1] & configMask[i + 1]);
    if (!WriteConfigPair(layout.configBase + i, low, high)) return Finish(false);
    SetProgress(Percent(2 * k, total));
  }
  Finish(true);
}

bool CPic18Device::WriteIdLocations() {
  if (layout.idWords != kChunkWords * 2) return true;
  const std::uint8_t* ids = sourceConfig + ConfigRegisterWords(layout);
  std::uint16_t words[kChunkWords];
  for (std::uint32_t i = 0; i < kChunkWords; ++i) words[i] = static_cast<std::uint16_t>(ids[2 * i] | ids[2 * i + 1] << 8);
  // A programming cycle only clears bits: blank IDs leave the chip as it is.
  if (MaySkipBlank(false) && std::all_of(words, words + kChunkWords, [](std::uint16_t w) { return w == 0xFFFF; }))
    return true;
  // One chunk with nothing after it: it ends with 1111 as the documents' example does, on
  // every class (the 1110 of a code chunk only saves the next chunk's table pointer).
  return SetupProgramWrite() && SelectPanelMode(false) && CPic18Device::WritePanelChunk(layout.idBase, words, true);
}

bool CPic18Device::ReadConfigBytes(std::uint8_t* bytes, bool showProgress) {
  const std::uint32_t registers = ConfigRegisterWords(layout);
  if (!(EnterProgramMode() && SetTablePointer(layout.configBase))) return false;
  // Whole 16-byte blocks are read; the bytes past the configuration registers are dropped.
  for (std::uint32_t stored = 0; stored < registers; stored += kConfigBlockBytes) {
    std::uint16_t block[kConfigBlockBytes / 2];
    if (!TableReadWords(block, kConfigBlockBytes / 2)) return false;
    for (std::uint32_t i = 0; i < kConfigBlockBytes && stored + i < registers; ++i)
      bytes[stored + i] = static_cast<std::uint8_t>(i % 2 ? block[i / 2] >> 8 : block[i / 2]);
    if (showProgress) SetProgress(Percent(stored, registers));
  }
  if (layout.idWords == 0) return true;
  // The ID locations read as they are, code protection or not.
  std::uint16_t ids[kChunkWords];
  if (layout.idWords != 2 * kChunkWords || !(SetTablePointer(layout.idBase) && TableReadWords(ids, kChunkWords)))
    return false;
  for (std::uint32_t i = 0; i < layout.idWords; ++i)
    bytes[registers + i] = static_cast<std::uint8_t>(i % 2 ? ids[i / 2] >> 8 : ids[i / 2]);
  return true;
}

void CPic18Device::DoReadConfig() {
  BeginProgress(Tr("コンフィグメモリー読み出し中..."));
  Finish(ReadConfigBytes(readConfig, true));
}

void CPic18Device::DoCompareConfig() {
  ClearVerdict();
  BeginProgress(Tr("コンフィグメモリー コンペア中..."));
  std::array<std::uint8_t, kPic18ConfigBytes + 2 * kChunkWords> read{};
  if (layout.configWords > read.size() || !ReadConfigBytes(read.data(), false)) return Finish(false);
  const std::uint32_t registers = ConfigRegisterWords(layout);
  for (std::uint32_t i = 0; i < layout.configWords; ++i) {
    const std::uint8_t mask = i < registers ? configMask[i] : 0xFF;
    if ((read[i] & mask) != (sourceConfig[i] & mask)) {
      SetMismatch(ConfigElementAddress(layout, i), sourceConfig[i], read[i]);
      return Finish(true);
    }
  }
  SetMatch();
  Finish(true);
}

void CPic18Device::DoWriteData() {
  BeginProgress(Tr("データメモリー書き込み中..."));
  if (!EnterProgramMode()) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  // An EEPROM write replaces the byte: 0xFF may be left out only on a chip erased just before.
  const bool skipBlank = MaySkipBlank(true);
  for (std::uint32_t i = 0; i < total; ++i) {
    const bool skipped = skipBlank && sourceData[i] == 0xFF;
    if (!skipped && !WriteDataByte(static_cast<std::uint16_t>(i), sourceData[i])) return Finish(false);
    SetProgress(Percent(i, total));
  }
  Finish(true);
}

void CPic18Device::DoReadData() {
  BeginProgress(Tr("データメモリー読み出し中..."));
  if (!EnterProgramMode()) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  for (std::uint32_t i = 0; i < total; ++i) {
    if (!ReadDataByte(static_cast<std::uint16_t>(i), readData[i])) return Finish(false);
    SetProgress(Percent(i, total));
  }
  Finish(true);
}

void CPic18Device::DoCompareData() {
  ClearVerdict();
  BeginProgress(Tr("データメモリーコンペア中..."));
  if (!EnterProgramMode()) return Finish(false);
  const std::uint32_t total = layout.dataSize;
  for (std::uint32_t i = 0; i < total; ++i) {
    std::uint8_t value = 0;
    if (!ReadDataByte(static_cast<std::uint16_t>(i), value)) return Finish(false);
    if (value != sourceData[i]) {
      SetMismatch(i, sourceData[i], value);
      return Finish(true);
    }
    SetProgress(Percent(i, total));
  }
  SetMatch();
  Finish(true);
}

// The device ID is not checked on this family.
void CPic18Device::DoCheckDeviceId() {}

void CPic18Device::DoReadDeviceId() {
  // DEVID1 (revision and low ID bits) at 0x3FFFFE, DEVID2 above it: one word of table reads.
  BeginProgress(Tr("コンフィグメモリー読み出し中..."));
  std::uint16_t word = 0;
  const bool ok = EnterProgramMode() && SetTablePointer(kDeviceIdAddress) && TableReadWords(&word, 1);
  if (ok) *readDeviceId = word;
  Finish(ok);
}
void CPic18Device::DoEraseProgram() {}
void CPic18Device::DoEraseData() {}

void CPic18Device::DoErase() { Finish(EnterProgramMode() && BulkErase()); }

bool CPic18Device::SetTablePointer(std::uint32_t address) { return port->Pic18SetTablePointer(address); }

bool CPic18Device::TableReadWords(std::uint16_t* words, std::uint8_t count) {
  if (count > 127) return false;
  std::uint8_t bytes[254];
  const auto n = static_cast<std::uint8_t>(2 * count);
  if (!port->Pic18ReadBytes(cmdTableReadPostInc, bytes, n)) return false;
  // Byte address 2w holds the low byte of word w.
  for (std::uint8_t i = 0; i < count; ++i)
    words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return true;
}

bool CPic18Device::ReadDataByte(std::uint16_t address, std::uint8_t& value) {
  return port->Pic18ReadDataByte(address, value);
}

bool CPic18Device::SetupProgramWrite() {
  const std::uint16_t operands[] = {kBsfEepgd, kBsfCfgs, kBsfEecon1Bit3};
  return port->Pic18SendPayloads(cmdCoreInstruction, operands, 3);
}

bool CPic18Device::SelectPanelMode(bool multiPanel) {
  const std::uint8_t commands[] = {cmdTableWrite, cmdCoreInstruction, cmdCoreInstruction};
  const std::uint16_t operands[] = {multiPanel ? kMultiPanelEnable : std::uint16_t{0}, kBsfEepgd, kBcfCfgs};
  return SetTablePointer(kPanelModeRegister) && port->Pic18SendCommands(commands, operands, 3);
}

bool CPic18Device::WritePanelChunk(std::uint32_t address, const std::uint16_t* words, bool startProgramming) {
  // The last word without increment: the table pointer stays inside the chunk.
  const std::uint8_t commands[] = {cmdTableWritePostInc2, cmdTableWritePostInc2, cmdTableWritePostInc2,
                                   startProgramming ? cmdTableWriteStartProgram : cmdTableWrite};
  return SetTablePointer(address) && port->Pic18SendCommands(commands, words, kChunkWords) &&
         (!startProgramming || ProgramCycle());
}

bool CPic18Device::ProgramCycle() { return port->Pic18ProgramCommand(cmdCoreInstruction, kNop, programWait); }

bool CPic18Device::ConfigCycle() { return port->Pic18ProgramCommand(cmdCoreInstruction, kNop, configWait); }

bool CPic18Device::WriteConfigPair(std::uint32_t address, std::uint8_t low, std::uint8_t high) {
  const std::uint16_t select[] = {kBsfEepgd, kBsfCfgs, kGoto100000a, kGoto100000b};
  return port->Pic18SendPayloads(cmdCoreInstruction, select, 4) && WriteConfigBytes(address, low, high);
}

bool CPic18Device::WriteConfigBytes(std::uint32_t address, std::uint8_t low, std::uint8_t high) {
  // A table write takes the even byte from the operand's low half and the odd byte from its high half.
  const std::uint8_t evenCommand[] = {cmdTableWriteStartProgram};
  const std::uint16_t evenOperand[] = {low};
  const std::uint8_t oddCommands[] = {cmdCoreInstruction, cmdTableWriteStartProgram};
  const std::uint16_t oddOperands[] = {kIncfTblptrl, static_cast<std::uint16_t>(high << 8)};
  return SetTablePointer(address) && port->Pic18SendCommands(evenCommand, evenOperand, 1) && ConfigCycle() &&
         port->Pic18SendCommands(oddCommands, oddOperands, 2) && ConfigCycle();
}

bool CPic18Device::WriteDataByte(std::uint16_t address, std::uint8_t value) {
  return port->Pic18LoadDataByteWide(address, value) && port->Pic18StartDataWrite() && AwaitDataWriteThenEnd();
}

bool CPic18Device::AwaitDataWriteThenEnd() {
  for (int read = 0; read < kWriteStatusReads; ++read) {
    std::uint8_t status = 0;
    if (!port->Pic18ReadWriteStatus(status)) return false;
    if ((status & kDataWriteBusy) == 0) return port->Pic18EndDataWrite();
  }
  return false;  // the write never finished: the byte is not reported as written
}

bool CPic18Device::IsBlankChunk(const std::uint16_t* words) const {
  return std::all_of(words, words + kChunkWords, [](std::uint16_t word) { return word == 0xFFFF; });
}

bool CPic18Device::BulkErase() { return EraseThroughControlRegister(); }

bool CPic18Device::EraseThroughControlRegister() {
  // Chip erase code 0x80 into the erase control register, then two NOPs.
  const std::uint8_t commands[] = {cmdTableWrite, cmdCoreInstruction, cmdCoreInstruction};
  const std::uint16_t operands[] = {0x0080, kNop, kNop};
  return SetTablePointer(kChipEraseRegister) && port->Pic18SendCommands(commands, operands, 3) && WaitUnits(eraseWait);
}

bool CPic18Device::EnterProgramMode() {
  // The operation before this one in a power hold left the chip in programming mode; the
  // documents' programming flow (bulk erase, program, data, verify, configuration) runs in
  // one entry.
  if (powered) return true;
  // A chip that can turn MCLR off (CONFIG3H bit 7) may run its own code on the internal
  // oscillator once Vdd is up: Vpp comes first, before the code can start.
  const bool mclrCanBeOff = (configMask[kConfig3H] & kMclre) != 0;
  if (!(port->PowerOffVddFirst() && port->SetOption(0x08))) return false;
  WaitOutPowerDown();
  powered = mclrCanBeOff ? port->PowerOnVppFirst() : port->PowerOnVddFirst();
  return powered;
}

void CPic18Device::WaitOutPowerDown() {
  const auto last = port->LastPowerDown();
  if (!last) return;
  const auto off = Now() - *last;
  // A stamp from the future is one of an earlier boot.
  if (off >= std::chrono::nanoseconds(0) && off < kPowerDownPause)
    Pause(std::chrono::ceil<std::chrono::milliseconds>(kPowerDownPause - off));
}

bool CPic18Device::ExitProgramMode() {
  const bool ok = port->PowerOffVddFirst();
  powered = false;
  // The chip needs time unpowered before the next power-up counts as a new entry. The next
  // power-up waits out what is left of it, in this program or in the next one on the port;
  // where the port cannot keep the time for that, it is waited out here.
  if (!port->KeepPowerDown(Now())) Pause(kPowerDownPause);
  return ok;
}

void CPic18Device::Finish(bool ok) {
  // The target is powered down on every other path; the outcome is already known.
  if (!(ok && powered && HoldingPower())) ExitProgramMode();
  EndOperation(ok);
}

void CPic18Device::ReleaseHeldPower() {
  if (powered) ExitProgramMode();
}

// ---- CPic18FXX2 ----

CPic18FXX2::CPic18FXX2(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                       IProgressView* progress)
    : CPic18Device(entry, port, options, progress) {
  configMask = MasksOf(entry.name, kMasks252);
}

// ---- CPic18F2431 ----

CPic18F2431::CPic18F2431(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                         IProgressView* progress)
    : CPic18FXX2(entry, port, options, progress) {
  configMask = MasksOf(entry.name, kMasks2431);
}

bool CPic18F2431::BulkErase() {
  // Two erase passes, each after a full power cycle: Vpp first, then Vdd first.
  for (int pass = 0; pass < 2; ++pass) {
    port->PowerOffVddFirst();  // the power-up below decides whether the pass can run
    Pause(kEraseCyclePause);
    const bool powered = pass == 0 ? port->PowerOnVppFirst() : port->PowerOnVddFirst();
    if (!(powered && EraseThroughControlRegister())) return false;
  }
  return true;
}

// ---- CPic18F1220 ----

CPic18F1220::CPic18F1220(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                         IProgressView* progress)
    : CPic18Device(entry, port, options, progress) {
  if (entry.name == "PIC18F1220" || entry.name == "PIC18F1320")
    UseMasks1220();
  else if (entry.name == "PIC18F2220" || entry.name == "PIC18F4220")
    UseMasks2220();
  else
    UseMasks2320();
}

void CPic18F1220::UseMasks2320() { configMask = kMasks2320; }
void CPic18F1220::UseMasks2220() { configMask = kMasks2220; }
void CPic18F1220::UseMasks1220() { configMask = kMasks1220; }

bool CPic18F1220::SetupProgramWrite() {
  tablePointerAfterWrite.reset();
  const std::uint8_t commands[] = {cmdCoreInstruction, cmdCoreInstruction};
  const std::uint16_t operands[] = {kBsfEepgd, kBcfCfgs};
  return port->Pic18SendCommands(commands, operands, 2);
}

bool CPic18F1220::SelectPanelMode(bool) { return true; }  // a single panel: nothing to select

bool CPic18F1220::WritePanelChunk(std::uint32_t address, const std::uint16_t* words, bool startProgramming) {
  if (!startProgramming) return CPic18Device::WritePanelChunk(address, words, false);
  // 1110 writes the last word, moves the table pointer on by 2 and starts programming
  // (DS39592, the 4-bit commands): it ends the chunk at the start of the next one.
  const std::uint8_t commands[] = {cmdTableWritePostInc2, cmdTableWritePostInc2, cmdTableWritePostInc2,
                                   cmdTableWrite1110};
  const bool ok = (tablePointerAfterWrite == address || SetTablePointer(address)) &&
                  port->Pic18SendCommands(commands, words, kChunkWords) && ProgramCycle();
  tablePointerAfterWrite = ok ? std::optional(address + 2 * kChunkWords) : std::nullopt;
  return ok;
}

bool CPic18F1220::WriteDataByte(std::uint16_t address, std::uint8_t value) {
  // The write is timed by the programmer; no status is read.
  return port->Pic18LoadDataByte(static_cast<std::uint8_t>(address), value) && port->Pic18StartDataWrite() &&
         port->Pic18TimedCommand(cmdCoreInstruction, kNop, dataWriteWait) && port->Pic18EndDataWrite();
}

// ---- CPic18F2550 ----

CPic18F2550::CPic18F2550(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                         IProgressView* progress)
    : CPic18Device(entry, port, options, progress), rowBytes(entry.pic18.rowBytes) {
  configMask = GputilsMasks(entry.name);
}

void CPic18F2550::DoWriteProgram() {
  BeginProgress(Tr("プログラムメモリー書き込み中..."));
  if (!(EnterProgramMode() && SetupProgramWrite())) return Finish(false);
  const std::uint32_t programBytes = 2 * layout.programWords;
  const std::uint32_t rowWords = rowBytes / 2;
  std::vector<std::uint16_t> row(rowWords);
  for (std::uint32_t b = 0; b < programBytes; b += rowBytes) {
    for (std::uint32_t i = 0; i < rowWords; ++i) row[i] = SourceWord(b / 2 + i);
    if (!IsBlankChunk(row.data()) && !WriteRow(b, row.data())) return Finish(false);
    SetProgress(Percent(b, programBytes));
  }
  Finish(true);
}

bool CPic18F2550::WriteRow(std::uint32_t address, const std::uint16_t* words) {
  const std::uint32_t n = rowBytes / 2;
  // The first n - 1 words share one 4-bit command, 1101; the last goes with 1110, which
  // writes it, moves the table pointer on by 2 and starts programming (DS39622, the 4-bit
  // commands): the row ends at the start of the next one.
  const std::uint8_t last[] = {cmdTableWrite1110};
  const bool ok = (tablePointerAfterWrite == address || SetTablePointer(address)) &&
                  port->Pic18SendPayloads(cmdTableWritePostInc2, words, static_cast<std::uint8_t>(n - 1)) &&
                  port->Pic18SendCommands(last, words + n - 1, 1) && ProgramCycle();
  tablePointerAfterWrite = ok ? std::optional(address + rowBytes) : std::nullopt;
  return ok;
}

bool CPic18F2550::SetupProgramWrite() {
  tablePointerAfterWrite.reset();
  const std::uint8_t commands[] = {cmdCoreInstruction, cmdCoreInstruction};
  const std::uint16_t operands[] = {kBsfEepgd, kBcfCfgs};
  return port->Pic18SendCommands(commands, operands, 2);
}

bool CPic18F2550::SelectPanelMode(bool) { return true; }  // one row buffer: nothing to select

bool CPic18F2550::WriteConfigPair(std::uint32_t address, std::uint8_t low, std::uint8_t high) {
  const std::uint16_t select[] = {kBsfEepgd, kBsfCfgs};  // no GOTO on this chip
  return port->Pic18SendPayloads(cmdCoreInstruction, select, 2) && WriteConfigBytes(address, low, high);
}

bool CPic18F2550::WriteDataByte(std::uint16_t address, std::uint8_t value) {
  return port->Pic18LoadDataByteWide(address, value) && port->Pic18StartDataWriteAlt() && AwaitDataWriteThenEnd();
}

bool CPic18F2550::IsBlankChunk(const std::uint16_t* words) const {
  return std::all_of(words, words + rowBytes / 2, [](std::uint16_t word) { return word == 0xFFFF; });
}

bool CPic18F2550::BulkErase() {
  // 0x3F3F into 0x3C0005 and 0x8F8F into 0x3C0004 select every block, then two NOPs.
  const std::uint8_t high[] = {cmdTableWrite};
  const std::uint16_t highOperand[] = {0x3F3F};
  const std::uint8_t low[] = {cmdTableWrite, cmdCoreInstruction, cmdCoreInstruction};
  const std::uint16_t lowOperands[] = {0x8F8F, kNop, kNop};
  return SetTablePointer(kEraseControlHigh) && port->Pic18SendCommands(high, highOperand, 1) &&
         SetTablePointer(kChipEraseRegister) && port->Pic18SendCommands(low, lowOperands, 3) && WaitUnits(eraseWait);
}

}  // namespace vorel
