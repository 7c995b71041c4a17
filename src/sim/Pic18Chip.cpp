#include "sim/Pic18Chip.h"

#include <algorithm>
#include <gputils/ConfigDefaults.h>
#include <nlohmann/json.hpp>

#include "messages/Messages.h"

namespace zentrix {
namespace {

using Json = nlohmann::json;

// Access-bank addresses (0xF80-0xFFF) of the registers the programmer uses.
constexpr std::uint8_t kTblptru = 0xF8, kTblptrh = 0xF7, kTblptrl = 0xF6, kTablat = 0xF5;
constexpr std::uint8_t kEecon1 = 0xA6, kEecon2 = 0xA7, kEedata = 0xA8, kEeadr = 0xA9, kEeadrh = 0xAA;
constexpr std::uint8_t kWreg = 0xE8;

// EECON1 bits.
constexpr std::uint8_t kEepgd = 0x80, kCfgs = 0x40, kWren = 0x04, kWr = 0x02, kRd = 0x01;

constexpr std::uint32_t kPointerMask = 0x3FFFFF;
constexpr std::uint32_t kPanelBytes = 8192;
constexpr std::uint32_t kEraseCodeAddress = 0x3C0004, kEraseBlocksAddress = 0x3C0005, kPanelModeAddress = 0x3C0006;

std::uint8_t Low(std::uint16_t v) { return static_cast<std::uint8_t>(v); }
std::uint8_t High(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

}  // namespace

Pic18Chip::Pic18Chip(const Pic18ChipRow& row)
    : row(row),
      // A revision with its highest and lowest bit set (see IcspChip).
      idWord(static_cast<std::uint16_t>(row.deviceId | 1u << (row.revisionBits - 1) | 1u)),
      program(row.programWords, 0xFFFF), stuck(row.programWords, 0), data(row.dataBytes, 0xFF) {
  for (const gputils::ConfigWord& word : gputils::FindChipConfig(row.name)) {
    if (word.address >= kConfigBase && word.address < kConfigBase + erasedConfig.size())
      erasedConfig[word.address - kConfigBase] = static_cast<std::uint8_t>(word.erased);
  }
  config = erasedConfig;
  idLocations.fill(0xFF);
  const std::size_t panels =
      row.writeScheme == Pic18WriteScheme::Panels ? std::max<std::size_t>(1, ProgramBytes() / kPanelBytes) : 1;
  buffers.resize(panels);
  ClearBuffers();
}

std::string_view Pic18Chip::Name() const { return row.name; }

std::size_t Pic18Chip::Size(Area area) const {
  switch (area) {
    case Area::Program: return program.size();
    case Area::Config: return config.size();
    case Area::Data: return data.size();
  }
  return 0;
}

std::uint32_t Pic18Chip::Peek(Area area, std::size_t index) const {
  switch (area) {
    case Area::Program: return index < program.size() ? program[index] : 0;
    case Area::Config: return index < config.size() ? config[index] : 0;
    case Area::Data: return index < data.size() ? data[index] : 0;
  }
  return 0;
}

std::uint32_t Pic18Chip::Blank(Area area) const { return area == Area::Program ? 0xFFFF : 0xFF; }

void Pic18Chip::Poke(Area area, std::size_t index, std::uint32_t value) {
  switch (area) {
    case Area::Program:
      if (index < program.size()) program[index] = static_cast<std::uint16_t>(value | stuck[index]);
      break;
    case Area::Config:
      if (index < config.size()) config[index] = HeldConfig(index, static_cast<std::uint8_t>(value));
      break;
    case Area::Data:
      if (index < data.size()) data[index] = static_cast<std::uint8_t>(value);
      break;
  }
}

std::optional<std::uint32_t> Pic18Chip::PeekAddress(std::uint32_t address) const {
  if (address < ProgramBytes()) return ProgramByte(address);
  if (address >= kIdBase && address < kIdBase + idLocations.size()) return idLocations[address - kIdBase];
  if (address >= kConfigBase && address < kConfigBase + config.size()) return config[address - kConfigBase];
  if (address == kDeviceIdAddress) return Low(idWord);
  if (address == kDeviceIdAddress + 1) return High(idWord);
  return std::nullopt;
}

bool Pic18Chip::CodeProtected() const {
  for (std::uint32_t a = 0; a < ProgramBytes(); a += std::min<std::uint32_t>(row.bootBytes, row.blockBytes)) {
    if (ReadProtected(a)) return true;
  }
  return false;
}

bool Pic18Chip::SetStuckBits(std::uint32_t programAddress, std::uint32_t mask) {
  if (programAddress >= program.size()) return false;
  stuck[programAddress] |= static_cast<std::uint16_t>(mask);
  program[programAddress] |= stuck[programAddress];
  return true;
}

void Pic18Chip::SaveExtra(Json& extra) const {
  extra["idLocations"] = idLocations;
  extra["deviceId"] = idWord;
}

std::optional<std::uint32_t> Pic18Chip::Revision() const { return idWord & RevisionMask(); }

bool Pic18Chip::SetRevision(std::uint32_t revision) {
  if (revision > RevisionMask()) return false;
  idWord = static_cast<std::uint16_t>(row.deviceId | revision);
  return true;
}

bool Pic18Chip::LoadExtra(const Json& extra, std::string& error) {
  if (!extra.is_object()) {
    error = vorel::Tr("extra はオブジェクトでなければなりません");
    return false;
  }
  for (const auto& [key, value] : extra.items()) {
    if (key != "idLocations" && key != "deviceId") {
      error = vorel::TrFormat("extra.%s はこのチップにはありません", key.c_str());
      return false;
    }
  }
  if (extra.contains("deviceId")) {
    const Json& id = extra["deviceId"];
    if (!id.is_number_integer() || id.get<std::int64_t>() < 0 || id.get<std::int64_t>() > 0xFFFF ||
        (id.get<std::int64_t>() & ~std::int64_t{RevisionMask()}) != row.deviceId) {
      error = vorel::TrFormat("extra.deviceId は読み出し専用のデバイス ID %u です (ビット %u:0 のリビジョンは任意)",
                              unsigned{row.deviceId}, unsigned{row.revisionBits} - 1u);
      return false;
    }
    idWord = id.get<std::uint16_t>();
  }
  if (!extra.contains("idLocations")) return true;
  const Json& ids = extra["idLocations"];
  if (!ids.is_array() || ids.size() != idLocations.size()) {
    error = vorel::Tr("extra.idLocations には ID の 8 バイトを並べます");
    return false;
  }
  for (std::size_t i = 0; i < idLocations.size(); ++i) {
    if (!ids[i].is_number_unsigned() || ids[i].get<std::uint64_t>() > 0xFF) {
      error = vorel::TrFormat("extra.idLocations[%zu] は 0 から 255 までの整数でなければなりません", i);
      return false;
    }
    idLocations[i] = ids[i].get<std::uint8_t>();
  }
  return true;
}

// --- power and time ---------------------------------------------------------------

void Pic18Chip::EnterProgramMode(bool vppFirst) {
  programMode = true;
  // With MCLR off and the internal oscillator the chip starts running its code before a
  // Vdd-first entry can hold it; only raising Vpp first catches it.
  const bool internalOscillator = row.oscMask != 0 && (config[1] & row.oscMask) == row.oscInternal;
  reachable = vppFirst || !(MclrOff() && internalOscillator);
  tablePointer = 0;
  tablat = w = eecon1 = eedata = 0;
  eeadr = 0;
  pc = 0;
  gotoPending = false;
  multiPanel = false;
  armed = Armed::None;
  eraseCode = eraseBlocks = 0;
  eraseStage = 0;
  busy = BusyKind::None;
  ClearBuffers();
}

void Pic18Chip::ExitProgramMode() {
  // A cycle still running when the supply drops is lost.
  programMode = false;
  busy = BusyKind::None;
  armed = Armed::None;
  ClearBuffers();
}

void Pic18Chip::Elapse(std::uint64_t nanoseconds) {
  now += nanoseconds;
  Settle();
}

void Pic18Chip::Settle() {
  if (busy != BusyKind::None && now >= busyUntil) FinishBusy();
}

void Pic18Chip::FinishBusy() {
  if (busy == BusyKind::DataWrite) {
    data[writeAddress % data.size()] = writeValue;
  } else if (busy == BusyKind::Erase) {
    const bool chipErase = row.eraseScheme == Pic18EraseScheme::Code3C0004 ? pendingEraseCode == 0x80 : false;
    const bool dataErase = chipErase || (row.eraseScheme == Pic18EraseScheme::Code3C0004
                                             ? pendingEraseCode == 0x81
                                             : (pendingEraseCode & 0x04) != 0);
    const bool bootErase = chipErase || (row.eraseScheme == Pic18EraseScheme::Mask3C0005_04 && (pendingEraseCode & 0x01));
    const bool configErase = chipErase || (row.eraseScheme == Pic18EraseScheme::Mask3C0005_04 && (pendingEraseCode & 0x02));
    const bool idErase = chipErase || (row.eraseScheme == Pic18EraseScheme::Mask3C0005_04 && (pendingEraseCode & 0x08));
    for (std::uint32_t word = 0; word < program.size(); ++word) {
      const std::uint32_t address = word * 2;
      const bool inBoot = address < row.bootBytes;
      const bool blockSelected = !inBoot && (pendingEraseBlocks >> (address / row.blockBytes) & 1);
      if (chipErase || (inBoot && bootErase) || blockSelected) program[word] = static_cast<std::uint16_t>(0xFFFF);
    }
    if (dataErase) data.assign(data.size(), 0xFF);
    if (configErase) config = erasedConfig;
    if (idErase) idLocations.fill(0xFF);
  }
  busy = BusyKind::None;
  eecon1 = static_cast<std::uint8_t>(eecon1 & ~kWr);
}

// --- 4-bit commands -----------------------------------------------------------------

void Pic18Chip::Pic18Command(std::uint8_t command, std::uint16_t operand) {
  Settle();
  if (!Reachable() || busy == BusyKind::Erase) return;
  // A start-programming write programs only under the very next command, held.
  armed = Armed::None;
  const int stage = eraseStage;
  eraseStage = 0;
  switch (command & 0x0F) {
    case 0x0:
      if (operand == 0x0000 && !gotoPending && stage > 0) {
        // The erase code, then a NOP, then a NOP during which the erase runs.
        if (stage == 1) eraseStage = 2;
        else StartErase();
        return;
      }
      ExecuteCore(operand);
      break;
    case 0x8: case 0x9: case 0xA: case 0xB:
      TableRead(command & 0x0F);
      break;
    case 0xC: case 0xD: case 0xE: case 0xF:
      TableWrite(command & 0x0F, operand);
      break;
    default:  // 0x2 shifts TABLAT out; the other codes do nothing
      break;
  }
}

void Pic18Chip::Pic18ProgramCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t units) {
  Settle();
  const std::uint32_t needed = armed == Armed::Config ? row.times->config : row.times->program;
  if (Reachable() && busy != BusyKind::Erase && armed != Armed::None &&
      static_cast<std::uint64_t>(units) * 100 >= needed) {
    CommitProgramming();
  }
  armed = Armed::None;
  Pic18Command(command, operand);
}

std::uint8_t Pic18Chip::Pic18ReadByte(std::uint8_t command) {
  Settle();
  if (!Reachable() || busy == BusyKind::Erase) return 0;
  command &= 0x0F;
  if (command == 0x2) {
    armed = Armed::None;
    eraseStage = 0;
    return tablat;
  }
  Pic18Command(command, 0);
  return command >= 0x8 && command <= 0xB ? tablat : 0;
}

// --- core instructions --------------------------------------------------------------

void Pic18Chip::ExecuteCore(std::uint16_t op) {
  if (gotoPending) {
    gotoPending = false;
    if ((op & 0xF000) == 0xF000) pc = (static_cast<std::uint32_t>(op & 0x0FFF) << 8 | gotoLow) * 2;
    return;
  }
  const bool access = (op & 0x0100) == 0;  // a = 0: access bank
  const std::uint8_t f = Low(op);
  const bool sfr = access && f >= 0x80;    // 0xF80-0xFFF; access RAM below is not modelled
  if ((op & 0xFF00) == 0x0E00) {           // MOVLW k
    w = f;
  } else if ((op & 0xFE00) == 0x6E00) {    // MOVWF f
    if (sfr) WriteRegister(f, w);
  } else if ((op & 0xFC00) == 0x5000) {    // MOVF f, d
    if (sfr && (op & 0x0200) == 0) w = ReadRegister(f);
  } else if ((op & 0xFC00) == 0x2800) {    // INCF f, d
    if (!sfr) return;
    const std::uint8_t v = static_cast<std::uint8_t>(ReadRegister(f) + 1);
    if (op & 0x0200) WriteRegister(f, v);
    else w = v;
  } else if ((op & 0xE000) == 0x8000) {    // BSF (100x) and BCF (1001) f, b
    if (sfr && f == kEecon1) SetEecon1Bit((op >> 9) & 7, (op & 0x1000) == 0);
    else if (sfr) {
      const std::uint8_t bit = static_cast<std::uint8_t>(1u << ((op >> 9) & 7));
      const std::uint8_t v = ReadRegister(f);
      WriteRegister(f, static_cast<std::uint8_t>((op & 0x1000) == 0 ? v | bit : v & ~bit));
    }
  } else if ((op & 0xFF00) == 0xEF00) {    // GOTO, first word
    gotoLow = f;
    gotoPending = true;
  }
  // NOP and everything else: no effect the programmer can see.
}

std::uint8_t Pic18Chip::ReadRegister(std::uint8_t sfr) const {
  switch (sfr) {
    case kTblptru: return static_cast<std::uint8_t>(tablePointer >> 16);
    case kTblptrh: return static_cast<std::uint8_t>(tablePointer >> 8);
    case kTblptrl: return static_cast<std::uint8_t>(tablePointer);
    case kTablat: return tablat;
    case kEecon1: return static_cast<std::uint8_t>(busy == BusyKind::DataWrite ? eecon1 | kWr : eecon1 & ~kWr);
    case kEedata: return eedata;
    case kEeadr: return Low(eeadr);
    case kEeadrh: return High(eeadr);
    case kWreg: return w;
    default: return 0;
  }
}

void Pic18Chip::WriteRegister(std::uint8_t sfr, std::uint8_t value) {
  switch (sfr) {
    case kTblptru: tablePointer = (tablePointer & 0x00FFFF) | static_cast<std::uint32_t>(value & 0x3F) << 16; break;
    case kTblptrh: tablePointer = (tablePointer & 0x3F00FF) | static_cast<std::uint32_t>(value) << 8; break;
    case kTblptrl: tablePointer = (tablePointer & 0x3FFF00) | value; break;
    case kTablat: tablat = value; break;
    case kEecon1:
      for (int bit = 0; bit < 8; ++bit) SetEecon1Bit(bit, value >> bit & 1);
      break;
    case kEecon2: break;  // the unlock sequence is not checked
    case kEedata: eedata = value; break;
    case kEeadr: eeadr = static_cast<std::uint16_t>((eeadr & 0xFF00) | value); break;
    case kEeadrh: eeadr = static_cast<std::uint16_t>((eeadr & 0x00FF) | value << 8); break;
    case kWreg: w = value; break;
    default: break;
  }
}

void Pic18Chip::SetEecon1Bit(int bit, bool set) {
  const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
  const bool dataEeprom = (eecon1 & (kEepgd | kCfgs)) == 0;
  if (mask == kRd) {  // self-clearing: one read of the byte at EEADR
    if (set && dataEeprom) eedata = DataReadProtected() ? 0 : data[eeadr % data.size()];
    return;
  }
  if (mask == kWr) {  // self-clearing once the write completes
    if (set && dataEeprom && (eecon1 & kWren)) StartDataWrite();
    return;
  }
  eecon1 = static_cast<std::uint8_t>(set ? eecon1 | mask : eecon1 & ~mask);
}

// --- table reads and writes ---------------------------------------------------------

void Pic18Chip::TableRead(std::uint8_t command) {
  if (command == 0xB) tablePointer = (tablePointer + 1) & kPointerMask;
  tablat = ReadByteAt(tablePointer);
  if (command == 0x9) tablePointer = (tablePointer + 1) & kPointerMask;
  if (command == 0xA) tablePointer = (tablePointer - 1) & kPointerMask;
}

void Pic18Chip::TableWrite(std::uint8_t command, std::uint16_t operand) {
  const std::uint32_t address = tablePointer;
  const bool start = command == 0xF ||
                     (command == 0xE && row.command1110 == Pic18Command1110::WritePostIncrementStart);
  // Byte-wide locations take the operand's low byte at even, its high byte at odd addresses.
  const std::uint8_t byte = address & 1 ? High(operand) : Low(operand);

  if (address < ProgramBytes() || (address >= kIdBase && address < kIdBase + idLocations.size())) {
    Buffer& buffer = BufferFor(address);
    const std::size_t offset = address % BufferBytes() & ~std::size_t{1};
    buffer.bytes[offset] = Low(operand);
    buffer.bytes[offset + 1] = High(operand);
    buffer.base = static_cast<std::uint32_t>(address - address % BufferBytes());
    buffer.loaded = true;
    if (start) {
      armed = Armed::Program;
      armedAddress = address;
    }
  } else if (address >= kConfigBase && address < kConfigBase + config.size()) {
    if (start) {
      armed = Armed::Config;
      armedAddress = address;
      armedValue = byte;
    }
  } else {
    WriteRegisterByte(address, byte);
  }

  if (command == 0xD || (command == 0xE && row.command1110 == Pic18Command1110::WritePostIncrementStart))
    tablePointer = (tablePointer + 2) & kPointerMask;
  else if (command == 0xE)
    tablePointer = (tablePointer - 2) & kPointerMask;
}

void Pic18Chip::WriteRegisterByte(std::uint32_t address, std::uint8_t value) {
  if (address == kEraseCodeAddress) {
    eraseCode = value;
    if (value & 0x80) eraseStage = 1;
  } else if (address == kEraseBlocksAddress && row.eraseScheme == Pic18EraseScheme::Mask3C0005_04) {
    eraseBlocks = value;
  } else if (address == kPanelModeAddress && row.writeScheme == Pic18WriteScheme::Panels) {
    multiPanel = (value & 0x40) != 0;
  }
}

std::size_t Pic18Chip::BufferBytes() const { return row.writeScheme == Pic18WriteScheme::Rows ? row.rowBytes : 8; }

Pic18Chip::Buffer& Pic18Chip::BufferFor(std::uint32_t address) {
  const std::size_t panel = address < ProgramBytes() ? address / kPanelBytes : 0;
  return buffers[std::min(panel, buffers.size() - 1)];
}

void Pic18Chip::ClearBuffers() {
  for (Buffer& buffer : buffers) {
    buffer.bytes.fill(0xFF);
    buffer.loaded = false;
  }
}

void Pic18Chip::CommitProgramming() {
  // Code protection can stop table writes while the PC runs inside protected code.
  if (row.configWriteNeedsPcOutside && pc < ProgramBytes() && ReadProtected(pc)) {
    ClearBuffers();
    return;
  }
  if (armed == Armed::Config) {
    if (!ConfigWriteProtected()) {
      const std::size_t index = armedAddress - kConfigBase;
      config[index] = HeldConfig(index, armedValue);
    }
    return;
  }
  if (multiPanel) {
    for (const Buffer& buffer : buffers) {
      if (buffer.loaded) ProgramBuffer(buffer);
    }
  } else {
    ProgramBuffer(BufferFor(armedAddress));
  }
  ClearBuffers();
}

void Pic18Chip::ProgramBuffer(const Buffer& buffer) {
  for (std::size_t i = 0; i < BufferBytes(); i += 2) {
    const std::uint32_t address = buffer.base + static_cast<std::uint32_t>(i);
    const std::uint16_t word = static_cast<std::uint16_t>(buffer.bytes[i] | buffer.bytes[i + 1] << 8);
    if (address >= kIdBase) {
      if (address - kIdBase + 1 >= idLocations.size()) break;
      idLocations[address - kIdBase] &= buffer.bytes[i];
      idLocations[address - kIdBase + 1] &= buffer.bytes[i + 1];
    } else if (address < ProgramBytes() && !WriteProtected(address)) {
      const std::size_t index = address / 2;
      program[index] = static_cast<std::uint16_t>((program[index] & word) | stuck[index]);
    }
  }
}

void Pic18Chip::StartErase() {
  busy = BusyKind::Erase;
  busyUntil = now + std::uint64_t{row.times->erase} * 1000;
  pendingEraseCode = eraseCode;
  pendingEraseBlocks = row.eraseScheme == Pic18EraseScheme::Mask3C0005_04 ? eraseBlocks : 0;
}

// --- data EEPROM --------------------------------------------------------------------

void Pic18Chip::StartDataWrite() {
  if (busy != BusyKind::None || DataWriteProtected()) return;
  busy = BusyKind::DataWrite;
  busyUntil = now + std::uint64_t{row.times->dataWrite} * 1000;
  writeAddress = eeadr;
  writeValue = eedata;
}

void Pic18Chip::Pic18DataLoad(std::uint16_t address, std::uint8_t value) {
  Settle();
  if (!Reachable() || busy == BusyKind::Erase) return;
  // BCF EEPGD, BCF CFGS, the address and the data, BSF WREN.
  eecon1 = static_cast<std::uint8_t>((eecon1 & ~(kEepgd | kCfgs)) | kWren);
  eeadr = address;
  eedata = value;
}

void Pic18Chip::Pic18DataStartWrite(bool alternate) {
  Settle();
  if (!Reachable() || busy == BusyKind::Erase) return;
  // Each chip starts its EEPROM write only by its own sequence.
  if (alternate == row.alternateDataWrite && (eecon1 & kWren)) StartDataWrite();
}

std::uint8_t Pic18Chip::Pic18DataWriteStatus() {
  Settle();
  if (!Reachable() || busy == BusyKind::Erase) return 0;
  return ReadRegister(kEecon1);
}

std::uint8_t Pic18Chip::Pic18DataRead(std::uint16_t address) {
  Settle();
  if (!Reachable() || busy == BusyKind::Erase) return 0;
  eecon1 = static_cast<std::uint8_t>(eecon1 & ~(kEepgd | kCfgs));
  eeadr = address;
  SetEecon1Bit(0, true);
  return eedata;
}

void Pic18Chip::Pic18DataEndWrite() {
  Settle();
  if (Reachable() && busy != BusyKind::Erase) eecon1 = static_cast<std::uint8_t>(eecon1 & ~kWren);
}

// --- reading and protection ---------------------------------------------------------

std::uint8_t Pic18Chip::ProgramByte(std::uint32_t address) const {
  const std::uint16_t word = program[address / 2];
  return address & 1 ? High(word) : Low(word);
}

std::uint8_t Pic18Chip::ReadByteAt(std::uint32_t address) const {
  if (address < ProgramBytes() && ReadProtected(address)) return 0;
  return static_cast<std::uint8_t>(PeekAddress(address).value_or(0));
}

std::uint8_t Pic18Chip::HeldConfig(std::size_t index, std::uint8_t value) const {
  const std::uint8_t implemented = row.configBits[index];
  return static_cast<std::uint8_t>((value & implemented) | (erasedConfig[index] & ~implemented));
}

bool Pic18Chip::ConfigBitClear(std::size_t index, std::uint8_t bit) const {
  return (row.configBits[index] & bit) != 0 && (config[index] & bit) == 0;
}

bool Pic18Chip::ReadProtected(std::uint32_t address) const {
  if (address < row.bootBytes) return ConfigBitClear(9, 0x40);  // CPB
  return ConfigBitClear(8, static_cast<std::uint8_t>(1u << (address / row.blockBytes)));  // CPn
}

bool Pic18Chip::WriteProtected(std::uint32_t address) const {
  if (address < row.bootBytes) return ConfigBitClear(11, 0x40);  // WRTB
  return ConfigBitClear(10, static_cast<std::uint8_t>(1u << (address / row.blockBytes)));  // WRTn
}

}  // namespace zentrix
