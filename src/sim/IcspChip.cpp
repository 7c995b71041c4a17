#include "sim/IcspChip.h"

#include <gputils/ConfigDefaults.h>
#include <nlohmann/json.hpp>

#include "messages/Messages.h"

namespace zentrix {
namespace {

using Json = nlohmann::json;

bool CheckFlag(const Json& extra, const char* key, bool actual, std::string& error) {
  if (!extra.contains(key)) return true;
  if (!extra[key].is_boolean()) {
    error = vorel::TrFormat("extra.%s は true か false でなければなりません", key);
    return false;
  }
  if (extra[key].get<bool>() != actual) {
    error = vorel::TrFormat("extra.%s がコンフィグレーションワードと矛盾します", key);
    return false;
  }
  return true;
}

bool CheckKeys(const Json& extra, std::initializer_list<const char*> known, std::string& error) {
  if (!extra.is_object()) {
    error = vorel::Tr("extra はオブジェクトでなければなりません");
    return false;
  }
  for (const auto& [key, value] : extra.items()) {
    bool found = false;
    for (const char* k : known) found = found || key == k;
    if (!found) {
      error = vorel::TrFormat("extra.%s はこのチップにはありません", key.c_str());
      return false;
    }
  }
  return true;
}

bool ReadWord(const Json& value, std::uint16_t mask, const std::string& what, std::uint16_t& out,
              std::string& error) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > mask) {
    error = vorel::TrFormat("%s は 0 から %u までの整数でなければなりません", what.c_str(), unsigned{mask});
    return false;
  }
  out = static_cast<std::uint16_t>(value.get<std::uint64_t>());
  return true;
}

}  // namespace

IcspChip::IcspChip(const IcspChipRow& row) : row(row) {}

void IcspChip::Initialise() {
  const FactoryCalibration& cal = row.calibration;
  program.assign(row.programWords, Erased());
  stuck.assign(row.programWords, 0);
  config.assign(row.configWords, Erased());
  // A revision with its highest and lowest bit set: a host that takes any revision bit
  // for part of the ID sees another chip.
  if (config.size() > 6)
    config[6] = row.deviceId != 0 ? static_cast<std::uint16_t>(row.deviceId | 1u << (row.revisionBits - 1) | 1u) : 0;
  const std::size_t word = ConfigWordIndex();
  config[word] = AsHeld(static_cast<std::uint16_t>((ErasedConfigWord(word) & ~cal.bandgapMask) | cal.bandgapBits));
  if (row.secondConfigWord) config[word + 1] = ErasedConfigWord(word + 1);
  // The calibration words follow the configuration words.
  const std::size_t firstCalibration = row.secondConfigWord ? 9 : 8;
  for (std::size_t i = firstCalibration; i < config.size(); ++i) config[i] = cal.calibrationWords[i - firstCalibration];
  data.assign(row.dataSize, 0xFF);
  userIds.fill(Erased());
  if (cal.oscCalAddress != 0) program[cal.oscCalAddress] = cal.oscCalWord;
  if (cal.backupOscCalAddress != 0) backupOscCal = cal.oscCalWord;
  address = ResetAddress();
}

std::uint16_t IcspChip::ErasedConfigWord(std::size_t index) const {
  const std::uint32_t at = LoadConfigAddress() + static_cast<std::uint32_t>(index);
  for (const gputils::ConfigWord& word : gputils::FindChipConfig(row.name))
    if (word.address == at) return AsHeldAt(index, static_cast<std::uint16_t>(word.erased & WordMask()));
  return AsHeldAt(index, Erased());
}

std::string_view IcspChip::Name() const { return row.name; }

std::size_t IcspChip::Size(Area area) const {
  switch (area) {
    case Area::Program: return program.size();
    case Area::Config: return config.size();
    case Area::Data: return data.size();
  }
  return 0;
}

std::uint32_t IcspChip::Peek(Area area, std::size_t index) const {
  switch (area) {
    case Area::Program: return index < program.size() ? program[index] : 0;
    case Area::Config: return index < config.size() ? config[index] : 0;
    case Area::Data: return index < data.size() ? data[index] : 0;
  }
  return 0;
}

std::uint32_t IcspChip::Blank(Area area) const { return area == Area::Data ? 0xFF : Erased(); }

void IcspChip::Poke(Area area, std::size_t index, std::uint32_t value) {
  switch (area) {
    case Area::Program:
      if (index < program.size()) program[index] = static_cast<std::uint16_t>((value & WordMask()) | stuck[index]);
      break;
    case Area::Config:
      if (index < config.size()) {
        const auto word = static_cast<std::uint16_t>(value & WordMask());
        config[index] = IsConfigWord(index) ? AsHeldAt(index, word) : word;
      }
      break;
    case Area::Data:
      if (index < data.size()) data[index] = static_cast<std::uint8_t>(value);
      break;
  }
}

std::optional<std::uint32_t> IcspChip::PeekAddress(std::uint32_t cellAddress) const {
  const Cell cell = Locate(cellAddress);
  switch (cell.kind) {
    case CellKind::None: return std::nullopt;
    case CellKind::Program: return program[cell.index];
    case CellKind::Config:
    case CellKind::ReadOnlyConfig: return config[cell.index];
    case CellKind::UserId: return userIds[cell.index];
    case CellKind::BackupOscCal: return backupOscCal;
  }
  return std::nullopt;
}

std::uint16_t IcspChip::AsHeld(std::uint16_t value) const {
  return static_cast<std::uint16_t>((value & row.configWord->held) | row.configWord->readAsOne);
}

bool IcspChip::IsConfigWord(std::size_t index) const {
  return index == ConfigWordIndex() || (row.secondConfigWord && index == ConfigWordIndex() + 1);
}

std::uint16_t IcspChip::AsHeldAt(std::size_t index, std::uint16_t value) const {
  if (index == ConfigWordIndex()) return AsHeld(value);
  if (!IsConfigWord(index)) return value;
  return static_cast<std::uint16_t>((value & row.secondConfigWord->held) | row.secondConfigWord->readAsOne);
}

bool IcspChip::CodeProtected() const {
  const std::uint16_t cp = row.configWord->cp;
  return (config[ConfigWordIndex()] & cp) != cp;
}

bool IcspChip::DataProtected() const {
  const std::uint16_t cpd = row.configWord->cpd;
  return (config[ConfigWordIndex()] & cpd) != cpd;
}

bool IcspChip::ProgramCellProtected(std::size_t index) const {
  if (!CodeProtected()) return false;
  if (row.configWord->cpScheme == CodeProtectScheme::Whole) return true;
  // Either copy of CP1:CP0 at 0 protects: the stricter of the two settings holds.
  const std::uint16_t word = config[ConfigWordIndex()];
  const unsigned setting = (word >> 12) & (word >> 4) & 3u;
  const std::size_t words = program.size();
  const std::size_t firstProtected = setting == 2 ? words - 256 : setting == 1 ? words / 2 : 0;
  return index >= firstProtected;
}

bool IcspChip::RunsOwnCodeAtPowerUp() const {
  const ConfigWordRules& rules = *row.configWord;
  const std::uint16_t word = config[ConfigWordIndex()];
  return rules.mclre != 0 && (word & rules.mclre) == 0 && (word & rules.oscMask) == rules.oscInternal;
}

bool IcspChip::SetStuckBits(std::uint32_t programAddress, std::uint32_t mask) {
  if (programAddress >= program.size()) return false;
  stuck[programAddress] |= static_cast<std::uint16_t>(mask & WordMask());
  program[programAddress] |= stuck[programAddress];
  return true;
}

void IcspChip::SaveExtra(Json& extra) const {
  extra["codeProtected"] = CodeProtected();
  extra["dataProtected"] = DataProtected();
}

std::uint16_t IcspChip::RevisionMask() const {
  return row.deviceId != 0 ? static_cast<std::uint16_t>((1u << row.revisionBits) - 1) : 0;
}

std::optional<std::uint32_t> IcspChip::Revision() const {
  if (row.deviceId == 0 || config.size() <= 6) return std::nullopt;
  return config[6] & RevisionMask();
}

bool IcspChip::SetRevision(std::uint32_t revision) {
  if (row.deviceId == 0 || config.size() <= 6 || revision > RevisionMask()) return false;
  config[6] = static_cast<std::uint16_t>(row.deviceId | revision);
  return true;
}

// The read-only word at 0x2006 may hold any revision of this chip's ID, nothing else.
bool IcspChip::CheckDeviceId(std::string& error) const {
  if (config.size() > 6 && (config[6] & ~RevisionMask()) != row.deviceId) {
    error = row.deviceId != 0
                ? vorel::TrFormat(
                      "config[6] は読み出し専用のデバイス ID %u (ビット %d:0 のリビジョンは任意) で、%u では"
                      "ありません",
                      unsigned{row.deviceId}, row.revisionBits - 1, unsigned{config[6]})
                : vorel::TrFormat("config[6] は読み出し専用のデバイス ID %u で、%u ではありません",
                                  unsigned{row.deviceId}, unsigned{config[6]});
    return false;
  }
  return true;
}

bool IcspChip::LoadExtra(const Json& extra, std::string& error) {
  return CheckDeviceId(error) && CheckKeys(extra, {"codeProtected", "dataProtected"}, error) &&
         CheckFlag(extra, "codeProtected", CodeProtected(), error) &&
         CheckFlag(extra, "dataProtected", DataProtected(), error);
}

void IcspChip::EnterProgramMode(bool vppFirst) {
  programMode = true;
  // Vpp first holds the chip in reset before it can start; Vdd first lets its code run.
  reachable = vppFirst || !RunsOwnCodeAtPowerUp();
  address = ResetAddress();
  ClearLatches();
  pendingErase = PendingErase::None;
  protectSetupSeen = protectClearArmed = false;
  cycle = {};
}

void IcspChip::ExitProgramMode() {
  programMode = false;
  ClearLatches();
  pendingErase = PendingErase::None;
  cycle = {};  // a cycle still running when the supply drops is lost
}

void IcspChip::Elapse(std::uint64_t nanoseconds) {
  now += nanoseconds;
  if (cycle.effect && now >= cycle.endsAt) {
    const std::function<void()> effect = std::move(cycle.effect);
    cycle = {};
    effect();
  }
}

void IcspChip::StartCycle(std::uint32_t microseconds, std::function<void()> effect) {
  if (microseconds == 0) return effect();  // a cycle the chip's document gives no time for
  cycle = {std::move(effect), now + std::uint64_t{microseconds} * 1000};
}

void IcspChip::CutShortRunningCycle() { cycle = {}; }

std::uint32_t IcspChip::ProgramCycleMicroseconds(IcspOp op) const {
  switch (op) {
    case IcspOp::BeginEraseProgram: return row.times->eraseProgram;
    case IcspOp::BeginProgramExternal: return row.times->programExternal;
    default: return row.times->program;
  }
}

void IcspChip::IcspCommand(std::uint8_t code) {
  if (!Reachable()) return;
  CutShortRunningCycle();
  Execute((*row.commands)[code & 0x3F], 0);
}

void IcspChip::IcspLoad(std::uint8_t code, std::uint16_t word) {
  if (!Reachable()) return;
  CutShortRunningCycle();
  Execute((*row.commands)[code & 0x3F], word);
}

std::uint16_t IcspChip::IcspRead(std::uint8_t code) {
  if (!Reachable()) return 0;
  CutShortRunningCycle();
  const IcspOp op = (*row.commands)[code & 0x3F];
  Execute(op, 0);
  if (op == IcspOp::ReadProgram) return ReadCell(address);
  if (op == IcspOp::ReadData) return data.empty() || DataProtected() ? 0 : data[DataIndex()];
  return 0;
}

void IcspChip::Execute(IcspOp op, std::uint16_t word) {
  // The code-protect clearing sequence only counts when nothing comes between its commands.
  const bool afterSetup1 = protectSetupSeen;
  const bool protectArmed = protectClearArmed;
  protectSetupSeen = protectClearArmed = false;

  switch (op) {
    case IcspOp::None:
    case IcspOp::ReadProgram:
    case IcspOp::ReadData:
    case IcspOp::EndProgram:  // every cycle completes at its begin command
      break;
    case IcspOp::LoadConfig:
      address = LoadConfigAddress();
      [[fallthrough]];
    case IcspOp::LoadProgram: {
      const std::size_t latch = address % LatchWords();
      latches[latch] = word & WordMask();
      loadedLatches |= static_cast<std::uint8_t>(1u << latch);
      loadTarget = LoadTarget::Program;
      break;
    }
    case IcspOp::LoadData:
      dataLatch = static_cast<std::uint8_t>(word);
      loadTarget = LoadTarget::Data;
      break;
    case IcspOp::Increment:
      address = NextAddress(address);
      break;
    case IcspOp::BeginEraseProgram:
    case IcspOp::BeginProgram:
    case IcspOp::BeginProgramExternal:
    case IcspOp::BeginRowErase:
      Begin(op, protectArmed);
      break;
    case IcspOp::BulkEraseProgram:
      if (row.erasesAtBegin) pendingErase = PendingErase::Program;
      else StartCycle(row.times->bulkErase, [this] { BulkEraseProgram(); });
      break;
    case IcspOp::BulkEraseData:
      if (row.erasesAtBegin) pendingErase = PendingErase::Data;
      else StartCycle(row.times->bulkErase, [this] { EraseDataMemory(); });
      break;
    case IcspOp::ChipErase:
      StartCycle(row.times->chipErase, [this] {
        EraseProgramMemory();
        EraseConfigWord();
        EraseUserIds();
        EraseDataMemory();
      });
      break;
    case IcspOp::RowErase:
      StartCycle(row.times->rowErase, [this, at = address] { EraseRow(at, row.eraseRowWords); });
      break;
    case IcspOp::ProtectSetup1:
      protectSetupSeen = true;
      break;
    case IcspOp::ProtectSetup2:
      protectClearArmed = afterSetup1;
      break;
  }
}

void IcspChip::Begin(IcspOp op, bool protectArmed) {
  if (pendingErase != PendingErase::None) {
    const bool programMemory = pendingErase == PendingErase::Program;
    pendingErase = PendingErase::None;
    StartCycle(row.times->bulkErase, [this, programMemory] { programMemory ? BulkEraseProgram() : EraseDataMemory(); });
  } else if (protectArmed && Locate(address).kind == CellKind::Config && Locate(address).index == 7) {
    // Clears code protection the only way it can be cleared: with program memory, the
    // configuration word and the user IDs; data memory only when something was protected.
    StartCycle(row.times->bulkErase, [this] {
      const bool wasProtected = CodeProtected() || DataProtected();
      EraseProgramMemory();
      EraseConfigWord();
      EraseUserIds();
      if (wasProtected) EraseDataMemory();
    });
  } else if (loadTarget == LoadTarget::Data) {
    const bool writable = !data.empty() && !DataProtected();
    const std::size_t index = writable ? DataIndex() : 0;
    const std::uint8_t value = op == IcspOp::BeginRowErase ? 0xFF : dataLatch;
    StartCycle(row.times->data, [this, writable, index, value] {
      if (writable) data[index] = value;
    });
  } else if (loadTarget == LoadTarget::Program) {
    if (op == IcspOp::BeginRowErase) {
      StartCycle(row.times->rowErase, [this, at = address] { EraseRow(at, row.eraseRowWords); });
    } else {
      StartCycle(ProgramCycleMicroseconds(op), [this, at = address, words = LatchWords(), held = latches,
                                                loaded = loadedLatches, eraseFirst = op == IcspOp::BeginEraseProgram] {
        CommitProgramLatches(at, words, held, loaded, eraseFirst);
      });
    }
  }
  ClearLatches();
}

std::size_t IcspChip::LatchWords() const {
  return Locate(address).kind == CellKind::Program ? row.latchWords : row.configLatchWords;
}

void IcspChip::CommitProgramLatches(std::uint32_t at, std::size_t words, const std::array<std::uint16_t, 8>& held,
                                    std::uint8_t loaded, bool eraseFirst) {
  const std::uint32_t base = at - at % static_cast<std::uint32_t>(words);
  for (std::uint32_t i = 0; i < words; ++i) {
    if (loaded & (1u << i)) WriteCell(base + i, held[i], eraseFirst);
  }
}

void IcspChip::EraseRow(std::uint32_t at, std::size_t rowWords) {
  if (rowWords == 0) return;
  const Cell cell = Locate(at);
  if (cell.kind == CellKind::Program) {
    const std::size_t base = cell.index - cell.index % rowWords;
    if (ProgramCellProtected(base)) return;
    for (std::size_t i = base; i < base + rowWords && i < program.size(); ++i) program[i] = Erased();
  } else if (cell.kind != CellKind::None) {
    EraseUserIds();  // a row erase in configuration space reaches the user IDs only
  }
}

void IcspChip::ClearLatches() {
  latches.fill(Erased());
  loadedLatches = 0;
  dataLatch = 0xFF;
  loadTarget = LoadTarget::None;
}

std::size_t IcspChip::DataIndex() const { return address % data.size(); }

void IcspChip::EraseProgramMemory() { program.assign(program.size(), Erased()); }

void IcspChip::EraseConfigWord() {
  for (std::size_t index = ConfigWordIndex(); IsConfigWord(index); ++index) config[index] = ErasedConfigWord(index);
}

void IcspChip::EraseProtectingConfiguration() {
  if (row.configWord->protectedEraseTakesData && (CodeProtected() || DataProtected())) EraseDataMemory();
  EraseConfigWord();
  EraseUserIds();
}

void IcspChip::EraseDataMemory() { data.assign(data.size(), 0xFF); }

void IcspChip::WriteCell(std::uint32_t cellAddress, std::uint16_t value, bool eraseFirst) {
  const Cell cell = Locate(cellAddress);
  const auto write = [&](std::uint16_t& target) {
    target = static_cast<std::uint16_t>((eraseFirst ? Erased() : target) & value);
  };
  switch (cell.kind) {
    case CellKind::Program:
      if (ProgramCellProtected(cell.index) || (row.configWord->cpdBlocksProgramWrites && DataProtected())) return;
      write(program[cell.index]);
      program[cell.index] |= stuck[cell.index];
      break;
    case CellKind::Config:
      write(config[cell.index]);
      config[cell.index] = AsHeldAt(cell.index, config[cell.index]);
      break;
    case CellKind::UserId: write(userIds[cell.index]); break;
    case CellKind::BackupOscCal: write(backupOscCal); break;
    case CellKind::ReadOnlyConfig:
    case CellKind::None: break;
  }
}

std::uint16_t IcspChip::ReadCell(std::uint32_t cellAddress) const {
  const Cell cell = Locate(cellAddress);
  if (cell.kind == CellKind::Program && ProgramCellProtected(cell.index)) return 0;
  return static_cast<std::uint16_t>(PeekAddress(cellAddress).value_or(0));
}

// --- 14-bit core ----------------------------------------------------------------

MidrangeChip::MidrangeChip(const IcspChipRow& row) : IcspChip(row) { Initialise(); }

IcspChip::Cell MidrangeChip::Locate(std::uint32_t cellAddress) const {
  // Program memory repeats through the 8K program space, as the chips decode
  // only the low address bits.
  if (cellAddress < 0x2000) return {CellKind::Program, cellAddress % program.size()};
  const std::size_t index = cellAddress - 0x2000;
  if (index >= config.size()) return {};
  const bool writable = index <= 3 || IsConfigWord(index);
  return {writable ? CellKind::Config : CellKind::ReadOnlyConfig, index};
}

std::uint32_t MidrangeChip::NextAddress(std::uint32_t current) const {
  // The configuration space is left only by leaving programming mode.
  if (current < 0x2000) return (current + 1) & 0x1FFF;
  return 0x2000 | ((current + 1) & 0x1FFF);
}

void MidrangeChip::BulkEraseProgram() {
  if (address >= 0x2000) EraseProtectingConfiguration();
  EraseProgramMemory();
}

void MidrangeChip::EraseUserIds() {
  for (std::size_t i = 0; i < 4; ++i) config[i] = Erased();
}

// --- 12-bit core ----------------------------------------------------------------

BaselineChip::BaselineChip(const IcspChipRow& row) : IcspChip(row) { Initialise(); }

IcspChip::Cell BaselineChip::Locate(std::uint32_t cellAddress) const {
  const std::size_t words = program.size();
  if (cellAddress == 0xFFF) return {CellKind::Config, 0};
  if (cellAddress < words) return {CellKind::Program, cellAddress};
  if (cellAddress < words + userIds.size()) return {CellKind::UserId, cellAddress - words};
  if (row.calibration.backupOscCalAddress != 0 && cellAddress == row.calibration.backupOscCalAddress)
    return {CellKind::BackupOscCal, 0};
  return {};
}

void BaselineChip::BulkEraseProgram() {
  // From the configuration word or program memory: program memory and the
  // configuration word. From above program memory: user IDs and backup OSCCAL too.
  EraseProgramMemory();
  EraseConfigWord();
  if (address >= program.size() && address != 0xFFF) EraseUserIds();
}

void BaselineChip::EraseUserIds() {
  userIds.fill(Erased());
  if (row.calibration.backupOscCalAddress != 0) backupOscCal = Erased();
}

void BaselineChip::SaveExtra(Json& extra) const {
  IcspChip::SaveExtra(extra);
  extra["userIds"] = userIds;
  if (row.calibration.backupOscCalAddress != 0) extra["backupOscCal"] = backupOscCal;
}

bool BaselineChip::LoadExtra(const Json& extra, std::string& error) {
  const bool hasBackup = row.calibration.backupOscCalAddress != 0;
  if (!CheckKeys(extra, {"codeProtected", "dataProtected", "userIds", "backupOscCal"}, error)) return false;
  if (!extra.contains("userIds") || !extra["userIds"].is_array() || extra["userIds"].size() != userIds.size()) {
    error = vorel::Tr("extra.userIds には 4 つのユーザー ID を並べます");
    return false;
  }
  for (std::size_t i = 0; i < userIds.size(); ++i) {
    if (!ReadWord(extra["userIds"][i], WordMask(), "extra.userIds[" + std::to_string(i) + "]", userIds[i], error))
      return false;
  }
  if (hasBackup != extra.contains("backupOscCal")) {
    error = hasBackup ? vorel::Tr("extra.backupOscCal がありません")
                      : vorel::Tr("extra.backupOscCal: このチップにはバックアップの OSCCAL がありません");
    return false;
  }
  if (hasBackup && !ReadWord(extra["backupOscCal"], WordMask(), "extra.backupOscCal", backupOscCal, error))
    return false;
  return CheckFlag(extra, "codeProtected", CodeProtected(), error) &&
         CheckFlag(extra, "dataProtected", DataProtected(), error);
}

}  // namespace zentrix
