#include "sim/DspicChip.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"

namespace zentrix {
namespace {

constexpr std::uint32_t kInstructionMask = 0xFFFFFF;
constexpr std::uint16_t kRamBase = 0x0800, kRamWords = 0x1000;
constexpr std::uint32_t kCodeRowBytes = 64;  // 32 instructions, two addresses each
constexpr std::uint32_t kDataRowBytes = 32;  // 16 words

}  // namespace

DspicChip::DspicChip(const DspicChipRow& row)
    : row(row),
      program(row.programWords, kInstructionMask),
      stuck(row.programWords, 0),
      config(row.configBits),
      data(row.dataSize, 0xFF),
      ram(kRamWords, 0) {
  ClearLatches();
}

std::string_view DspicChip::Name() const { return row.name; }

std::size_t DspicChip::Size(Area area) const {
  switch (area) {
    case Area::Program: return program.size();
    case Area::Config: return config.size();
    case Area::Data: return data.size();
  }
  return 0;
}

std::uint32_t DspicChip::Peek(Area area, std::size_t index) const {
  switch (area) {
    case Area::Program: return index < program.size() ? program[index] : 0;
    case Area::Config: return index < config.size() ? config[index] : 0;
    case Area::Data: return index < data.size() ? data[index] : 0;
  }
  return 0;
}

std::uint32_t DspicChip::Blank(Area area) const {
  switch (area) {
    case Area::Program: return kInstructionMask;
    case Area::Config: return 0xFFFF;
    case Area::Data: return 0xFF;
  }
  return 0;
}

void DspicChip::Poke(Area area, std::size_t index, std::uint32_t value) {
  switch (area) {
    case Area::Program:
      if (index < program.size()) program[index] = (value & kInstructionMask) | stuck[index];
      break;
    case Area::Config:
      if (index < config.size()) config[index] = static_cast<std::uint16_t>(value & row.configBits[index]);
      break;
    case Area::Data:
      if (index < data.size()) data[index] = static_cast<std::uint8_t>(value);
      break;
  }
}

std::optional<std::uint32_t> DspicChip::PeekAddress(std::uint32_t address) const {
  if (InProgram(address)) return program[address / 2];
  if (InData(address & ~1u)) {
    const std::size_t i = DataIndex(address & ~1u);
    return static_cast<std::uint32_t>(data[i] | data[i + 1] << 8);
  }
  if (address >= kConfigBase && address < kConfigBase + 2 * config.size())
    return config[(address - kConfigBase) / 2];
  if (address == kDeviceIdAddress) return row.deviceId;
  if (address == kDeviceIdAddress + 2) return devRev;
  return std::nullopt;
}

bool DspicChip::CodeProtected() const { return ReadProtected(); }

std::optional<std::uint32_t> DspicChip::Revision() const { return devRev; }

bool DspicChip::SetRevision(std::uint32_t revision) {
  if (revision > 0xFFFF) return false;
  devRev = static_cast<std::uint16_t>(revision);
  return true;
}

void DspicChip::SaveExtra(nlohmann::json& extra) const {
  extra["deviceId"] = row.deviceId;
  extra["revision"] = devRev;
}

bool DspicChip::LoadExtra(const nlohmann::json& extra, std::string& error) {
  if (!extra.is_object()) {
    error = vorel::Tr("extra はオブジェクトでなければなりません");
    return false;
  }
  for (const auto& [key, value] : extra.items()) {
    if (key != "deviceId" && key != "revision") {
      error = vorel::TrFormat("extra.%s はこのチップにはありません", key.c_str());
      return false;
    }
  }
  if (extra.contains("deviceId") &&
      (!extra["deviceId"].is_number_unsigned() || extra["deviceId"].get<std::uint64_t>() != row.deviceId)) {
    error = vorel::TrFormat("extra.deviceId は読み出し専用のデバイス ID %u です", unsigned{row.deviceId});
    return false;
  }
  if (!extra.contains("revision")) return true;
  const nlohmann::json& revision = extra["revision"];
  if (!revision.is_number_integer() || revision.get<std::int64_t>() < 0 || revision.get<std::int64_t>() > 0xFFFF) {
    error = vorel::Tr("extra.revision は 0 から 65535 までの整数でなければなりません");
    return false;
  }
  devRev = revision.get<std::uint16_t>();
  return true;
}

bool DspicChip::SetStuckBits(std::uint32_t programAddress, std::uint32_t mask) {
  if (programAddress >= program.size()) return false;
  stuck[programAddress] |= mask & kInstructionMask;
  program[programAddress] |= stuck[programAddress];
  return true;
}

// --- power ----------------------------------------------------------------------

void DspicChip::SetProgrammerOption(std::uint8_t value) { option = value; }

void DspicChip::EnterProgramMode(bool) {
  // A reset: registers cleared. With the wrong programming voltage the chip
  // never enters ICSP mode and ignores the lines.
  programMode = true;
  reachable = option == DspicRequiredOption(row);
  w.fill(0);
  tblpag = 0;
  nvmcon = visi = 0;
  nvmAddress = 0;
  gotoPending = false;
  ClearLatches();
}

void DspicChip::ExitProgramMode() {
  programMode = false;
  ClearLatches();
}

void DspicChip::ClearLatches() {
  codeLatches.fill(kInstructionMask);
  codeLoaded = 0;
  dataLatches.fill(0xFFFF);
  dataLoaded = 0;
  configLatch = 0xFFFF;
}

// --- instructions ----------------------------------------------------------------

void DspicChip::DspicExecute(std::uint32_t ins) {
  if (!Reachable()) return;
  ins &= kInstructionMask;
  if (gotoPending) {  // second word of GOTO: the upper address bits, nothing to model
    gotoPending = false;
    return;
  }
  if ((ins & 0xFF0000) == 0x040000) {  // GOTO, first word
    gotoPending = true;
  } else if ((ins & 0xF00000) == 0x200000) {  // MOV #lit16, Wn
    w[ins & 0xF] = static_cast<std::uint16_t>(ins >> 4);
  } else if ((ins & 0xF80000) == 0x880000) {  // MOV Wns, f
    WriteData(static_cast<std::uint16_t>((ins >> 4 & 0x7FFF) << 1), w[ins & 0xF]);
  } else if ((ins & 0xF80000) == 0x800000) {  // MOV f, Wnd
    w[ins & 0xF] = ReadData(static_cast<std::uint16_t>((ins >> 4 & 0x7FFF) << 1));
  } else if ((ins & 0xFFC07F) == 0xEB0000) {  // CLR Wd (word)
    const int mode = ins >> 11 & 7, reg = ins >> 7 & 15;
    if (mode == 0) w[reg] = 0;
    else WriteData(EffectiveAddress(mode, reg), 0);
  } else if ((ins & 0xFE4000) == 0xBA0000) {  // TBLRDL/H, TBLWTL/H (word)
    TableInstruction(ins);
  }
  // NOP and the rest: nothing the programmer can see.
}

std::uint16_t DspicChip::EffectiveAddress(int mode, int reg) {
  std::uint16_t& r = w[reg & 15];
  switch (mode) {
    case 2: { const std::uint16_t a = r; r = static_cast<std::uint16_t>(r - 2); return a; }
    case 3: { const std::uint16_t a = r; r = static_cast<std::uint16_t>(r + 2); return a; }
    case 4: r = static_cast<std::uint16_t>(r - 2); return r;
    case 5: r = static_cast<std::uint16_t>(r + 2); return r;
    default: return r;
  }
}

void DspicChip::TableInstruction(std::uint32_t ins) {
  const bool write = ins & 0x010000, high = ins & 0x008000;
  const int destMode = ins >> 11 & 7, destReg = ins >> 7 & 15, srcMode = ins >> 4 & 7, srcReg = ins & 15;
  if (!write) {
    const std::uint32_t address = static_cast<std::uint32_t>(tblpag) << 16 | EffectiveAddress(srcMode, srcReg);
    const std::uint32_t word = ReadProgramSpace(address);
    const std::uint16_t value = static_cast<std::uint16_t>(high ? word >> 16 & 0xFF : word & 0xFFFF);
    if (destMode == 0) w[destReg] = value;
    else WriteData(EffectiveAddress(destMode, destReg), value);
  } else {
    const std::uint16_t value = srcMode == 0 ? w[srcReg] : ReadData(EffectiveAddress(srcMode, srcReg));
    const std::uint16_t offset = destMode == 0 ? w[destReg] : EffectiveAddress(destMode, destReg);
    WriteLatch(static_cast<std::uint32_t>(tblpag) << 16 | offset, value, high);
  }
}

std::uint16_t DspicChip::ReadData(std::uint16_t address) const {
  address &= 0xFFFE;
  if (address < 0x20) return w[address / 2];
  switch (address) {
    case kTblpag: return tblpag;
    case kNvmcon: return nvmcon;
    case kNvmadr: return static_cast<std::uint16_t>(nvmAddress);
    case kNvmadru: return static_cast<std::uint16_t>(nvmAddress >> 16);
    case kVisi: return visi;
    default: break;
  }
  if (address >= kRamBase && address - kRamBase < kRamWords * 2) return ram[(address - kRamBase) / 2];
  return 0;
}

void DspicChip::WriteData(std::uint16_t address, std::uint16_t value) {
  address &= 0xFFFE;
  if (address < 0x20) {
    w[address / 2] = value;
    return;
  }
  switch (address) {
    case kTblpag: tblpag = static_cast<std::uint8_t>(value); return;
    case kNvmcon: nvmcon = value; return;
    case kNvmadr: nvmAddress = (nvmAddress & 0xFF0000) | value; return;
    case kNvmadru: nvmAddress = (nvmAddress & 0xFFFF) | static_cast<std::uint32_t>(value & 0xFF) << 16; return;
    case kNvmkey: return;  // the unlock sequence is not checked
    case kVisi: visi = value; return;
    default: break;
  }
  if (address >= kRamBase && address - kRamBase < kRamWords * 2) ram[(address - kRamBase) / 2] = value;
}

std::uint32_t DspicChip::ReadProgramSpace(std::uint32_t address) const {
  address &= ~1u;
  if (InProgram(address) && ReadProtected()) return 0;
  return PeekAddress(address).value_or(0);
}

void DspicChip::WriteLatch(std::uint32_t address, std::uint16_t value, bool high) {
  address &= ~1u;
  nvmAddress = address;
  if (InProgram(address)) {
    const std::size_t i = address / 2 % 32;
    codeLatches[i] = high ? (codeLatches[i] & 0x00FFFF) | static_cast<std::uint32_t>(value & 0xFF) << 16
                          : (codeLatches[i] & 0xFF0000) | value;
    codeLoaded |= 1u << i;
  } else if (InData(address)) {
    if (high) return;
    const std::size_t i = address / 2 % 16;
    dataLatches[i] = value;
    dataLoaded = static_cast<std::uint16_t>(dataLoaded | 1u << i);
  } else if (!high) {
    configLatch = value;
  }
}

// --- firmware transfers ----------------------------------------------------------

std::uint16_t DspicChip::DspicReadVisi() { return Reachable() ? visi : 0; }

void DspicChip::Advance(int reg) {
  w[reg] = static_cast<std::uint16_t>(w[reg] + 2);
  if (w[reg] == 0) ++tblpag;  // the firmware carries into the page
}

void DspicChip::DspicReadCode(std::uint32_t instructions[4]) {
  for (int i = 0; i < 4; ++i) {
    instructions[i] = Reachable() ? ReadProgramSpace(Pointer(6)) : 0;
    if (Reachable()) Advance(6);
  }
}

std::uint16_t DspicChip::DspicReadWord() {
  if (!Reachable()) return 0;
  const std::uint16_t value = static_cast<std::uint16_t>(ReadProgramSpace(Pointer(6)));
  Advance(6);
  return value;
}

void DspicChip::DspicReadData(std::uint8_t bytes[8]) {
  for (int i = 0; i < 4; ++i) {
    const std::uint16_t word = Reachable() ? static_cast<std::uint16_t>(ReadProgramSpace(Pointer(6))) : 0;
    if (Reachable()) Advance(6);
    bytes[2 * i] = static_cast<std::uint8_t>(word);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(word >> 8);
  }
}

void DspicChip::DspicSetWriteAddress(bool dataMemory, std::uint32_t address) {
  if (!Reachable()) return;
  tblpag = static_cast<std::uint8_t>(address >> 16);
  w[7] = static_cast<std::uint16_t>(address);
  nvmcon = dataMemory ? kWriteDataRow : kWriteCodeRow;
}

void DspicChip::DspicLoadCode(const std::uint32_t instructions[4]) {
  if (!Reachable()) return;
  for (int i = 0; i < 4; ++i) {  // TBLWTL, then TBLWTH [W7++]
    WriteLatch(Pointer(7), static_cast<std::uint16_t>(instructions[i]), false);
    WriteLatch(Pointer(7), static_cast<std::uint16_t>(instructions[i] >> 16), true);
    Advance(7);
  }
}

void DspicChip::DspicLoadData(const std::uint8_t bytes[8]) {
  if (!Reachable()) return;
  for (int i = 0; i < 4; ++i) {  // TBLWTL [W7++]
    WriteLatch(Pointer(7), static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8), false);
    Advance(7);
  }
}

void DspicChip::DspicLoadConfig(std::uint16_t value) {
  if (!Reachable()) return;
  tblpag = static_cast<std::uint8_t>(kConfigBase >> 16);
  WriteLatch(Pointer(7), value, false);
  Advance(7);
  nvmcon = kWriteConfig;
}

void DspicChip::DspicStartWrite() {
  if (!Reachable()) return;
  switch (nvmcon) {
    case kBulkErase:
      for (std::size_t i = 0; i < program.size(); ++i) program[i] = kInstructionMask;
      data.assign(data.size(), 0xFF);
      for (std::size_t i = 0; i < config.size(); ++i) {
        if (IsCodeProtectRegister(i)) config[i] = row.configBits[i];
      }
      break;
    case kWriteCodeRow:
    case kEraseCodeRow: {
      if (WriteProtected()) break;
      const std::uint32_t base = nvmAddress - nvmAddress % kCodeRowBytes;
      for (std::uint32_t i = 0; i < 32; ++i) {
        const std::size_t index = base / 2 + i;
        if (index >= program.size()) break;
        if (nvmcon == kEraseCodeRow) program[index] = kInstructionMask;
        else if (codeLoaded >> i & 1) program[index] = (program[index] & codeLatches[i]) | stuck[index];
      }
      break;
    }
    case kWriteDataRow:
    case kWriteDataWord:
    case kEraseDataRow:
    case kEraseDataWord: {
      if (!InData(nvmAddress)) break;
      const bool row16 = nvmcon == kWriteDataRow || nvmcon == kEraseDataRow;
      const bool erase = nvmcon == kEraseDataRow || nvmcon == kEraseDataWord;
      const std::uint32_t first = row16 ? nvmAddress - (nvmAddress - DataBase()) % kDataRowBytes : nvmAddress;
      for (std::uint32_t address = first; address < first + (row16 ? kDataRowBytes : 2); address += 2) {
        const std::size_t latch = address / 2 % 16, index = DataIndex(address);
        if (!erase && !(dataLoaded >> latch & 1)) continue;
        const std::uint16_t value = erase ? 0xFFFF : dataLatches[latch];
        data[index] = static_cast<std::uint8_t>(erase ? 0xFF : data[index] & value);
        data[index + 1] = static_cast<std::uint8_t>(erase ? 0xFF : data[index + 1] & value >> 8);
      }
      break;
    }
    case kWriteConfig: {
      if (nvmAddress < kConfigBase || nvmAddress >= kConfigBase + 2 * config.size()) break;
      const std::size_t i = (nvmAddress - kConfigBase) / 2;
      const std::uint16_t value = static_cast<std::uint16_t>(configLatch & row.configBits[i]);
      config[i] = IsCodeProtectRegister(i) ? static_cast<std::uint16_t>(config[i] & value) : value;
      break;
    }
    default:
      break;  // NVMCON names no operation: the write start does nothing
  }
  ClearLatches();
}

}  // namespace zentrix
