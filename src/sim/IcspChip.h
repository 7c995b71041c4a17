#pragma once
// The 12-bit and 14-bit flash chips programmed with 6-bit ICSP commands.
// IcspChip holds the cells, the write latches and the command behaviour; the
// two cores differ only in their address space (MidrangeChip, BaselineChip).
//
// Flash rules modelled: erased cells are all ones; a program-only cycle ANDs
// the latched word into the cell; an erase/program cycle erases the cell
// first; a cycle writes the latches loaded since the last cycle into the row
// of the current address; data EEPROM bytes are erased by their own write.
// Every programming and erase cycle needs its time (IcspCycleTimes): it takes
// effect once that time has passed on the lines, and a command or a power-down
// that comes earlier cuts it short, leaving its cells as they were.
// The configuration word keeps only the bits it implements (ConfigWordRules); set to the
// internal oscillator with MCLR off, the chip runs its own code after a Vdd-first power-up
// and ignores the programmer until the next, Vpp-first, one.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "sim/Chip.h"
#include "sim/IcspChipTable.h"

namespace zentrix {

class IcspChip : public Chip {
 public:
  explicit IcspChip(const IcspChipRow& row);

  std::string_view Name() const override;
  std::size_t Size(Area area) const override;
  std::uint32_t Peek(Area area, std::size_t index) const override;
  std::uint32_t Blank(Area area) const override;
  void Poke(Area area, std::size_t index, std::uint32_t value) override;
  std::optional<std::uint32_t> PeekAddress(std::uint32_t address) const override;
  bool CodeProtected() const override;
  std::optional<std::uint32_t> Revision() const override;
  bool SetRevision(std::uint32_t revision) override;
  bool SetStuckBits(std::uint32_t programAddress, std::uint32_t mask) override;
  void SaveExtra(nlohmann::json& extra) const override;
  bool LoadExtra(const nlohmann::json& extra, std::string& error) override;

  void EnterProgramMode(bool vppFirst) override;
  void ExitProgramMode() override;
  void Elapse(std::uint64_t nanoseconds) override;
  void IcspCommand(std::uint8_t code) override;
  void IcspLoad(std::uint8_t code, std::uint16_t data) override;
  std::uint16_t IcspRead(std::uint8_t code) override;

  const IcspChipRow& Row() const { return row; }
  std::uint32_t Address() const { return address; }
  bool DataProtected() const;
  // Whether the programmer reaches the chip: false after a Vdd-first power-up of a chip whose
  // configuration runs its own code (internal oscillator, MCLR off).
  bool Reachable() const { return programMode && reachable; }
  // Whether a programming or erase cycle is still running.
  bool CycleRunning() const { return static_cast<bool>(cycle.effect); }

 protected:
  // Where a device address lands.
  enum class CellKind { None, Program, Config, ReadOnlyConfig, UserId, BackupOscCal };
  struct Cell {
    CellKind kind = CellKind::None;
    std::size_t index = 0;
  };
  virtual Cell Locate(std::uint32_t address) const = 0;
  virtual std::uint32_t ResetAddress() const = 0;
  virtual std::uint32_t NextAddress(std::uint32_t address) const = 0;
  virtual std::uint32_t ConfigWordIndex() const = 0;
  virtual std::uint16_t WordMask() const = 0;
  virtual std::uint32_t LoadConfigAddress() const = 0;
  // What a bulk erase of program memory takes with it at this address.
  virtual void BulkEraseProgram() = 0;

  virtual void EraseUserIds() = 0;
  bool CheckDeviceId(std::string& error) const;
  // The configuration word as the chip holds a programmed value: unimplemented bits read fixed.
  std::uint16_t AsHeld(std::uint16_t value) const;
  // Whether configuration element `index` is a configuration word: the one at ConfigWordIndex(),
  // and the one after it on the chips with a second; such an element as the chip holds a value.
  bool IsConfigWord(std::size_t index) const;
  std::uint16_t AsHeldAt(std::size_t index, std::uint16_t value) const;
  bool ProgramCellProtected(std::size_t index) const;
  bool RunsOwnCodeAtPowerUp() const;
  // A bulk erase that takes the configuration word with it: protected data goes too where the
  // chip's document says so.
  void EraseProtectingConfiguration();
  // The revision bits of the ID word at 0x2006; 0 on chips without an ID.
  std::uint16_t RevisionMask() const;
  void EraseProgramMemory();
  void EraseConfigWord();
  void EraseDataMemory();
  void WriteCell(std::uint32_t cellAddress, std::uint16_t value, bool eraseFirst);
  std::uint16_t ReadCell(std::uint32_t cellAddress) const;
  std::uint16_t Erased() const { return WordMask(); }
  // Configuration word `index` of an erased chip: gputils' erased value, as the chip holds it.
  std::uint16_t ErasedConfigWord(std::size_t index) const;
  // Factory-fresh contents; called by the derived constructors (it needs their address map).
  void Initialise();

  const IcspChipRow& row;
  std::vector<std::uint16_t> program;
  std::vector<std::uint16_t> config;
  std::vector<std::uint8_t> data;
  std::vector<std::uint16_t> stuck;          // per program cell: bits stuck at one
  std::array<std::uint16_t, 4> userIds{};    // 12-bit chips: user IDs above program memory
  std::uint16_t backupOscCal = 0;            // 12-bit chips with a backup OSCCAL word
  std::uint32_t address = 0;

 private:
  enum class LoadTarget { None, Program, Data };
  enum class PendingErase { None, Program, Data };

  // A cycle that takes effect once `microseconds` have passed, unless cut short before.
  struct Cycle {
    std::function<void()> effect;
    std::uint64_t endsAt = 0;
  };

  void Execute(IcspOp op, std::uint16_t data);
  void Begin(IcspOp op, bool protectClearArmed);
  void StartCycle(std::uint32_t microseconds, std::function<void()> effect);
  // Before the next command: a cycle whose time has not passed ends here, without effect.
  void CutShortRunningCycle();
  std::uint32_t ProgramCycleMicroseconds(IcspOp op) const;
  // Write latches at the current address: a row in program memory, usually one word elsewhere.
  std::size_t LatchWords() const;
  void CommitProgramLatches(std::uint32_t at, std::size_t words, const std::array<std::uint16_t, 8>& held,
                            std::uint8_t loaded, bool eraseFirst);
  void EraseRow(std::uint32_t at, std::size_t rowWords);
  void ClearLatches();
  std::size_t DataIndex() const;

  bool programMode = false;
  bool reachable = true;
  std::array<std::uint16_t, 8> latches{};
  std::uint8_t loadedLatches = 0;  // bit i: latch i loaded since the last cycle
  std::uint8_t dataLatch = 0xFF;
  LoadTarget loadTarget = LoadTarget::None;
  PendingErase pendingErase = PendingErase::None;
  bool protectSetupSeen = false;   // 0x01 was the last command
  bool protectClearArmed = false;  // 0x01, 0x07 seen
  std::uint64_t now = 0;           // time passed on the lines, nanoseconds
  Cycle cycle;
};

class MidrangeChip : public IcspChip {
 public:
  explicit MidrangeChip(const IcspChipRow& row);

 protected:
  Cell Locate(std::uint32_t address) const override;
  std::uint32_t ResetAddress() const override { return 0; }
  std::uint32_t NextAddress(std::uint32_t address) const override;
  std::uint32_t ConfigWordIndex() const override { return 7; }
  std::uint16_t WordMask() const override { return 0x3FFF; }
  std::uint32_t LoadConfigAddress() const override { return 0x2000; }
  void BulkEraseProgram() override;
  void EraseUserIds() override;
};

class BaselineChip : public IcspChip {
 public:
  explicit BaselineChip(const IcspChipRow& row);
  void SaveExtra(nlohmann::json& extra) const override;
  bool LoadExtra(const nlohmann::json& extra, std::string& error) override;

 protected:
  Cell Locate(std::uint32_t address) const override;
  std::uint32_t ResetAddress() const override { return 0xFFF; }
  std::uint32_t NextAddress(std::uint32_t address) const override { return (address + 1) & 0xFFF; }
  std::uint32_t ConfigWordIndex() const override { return 0; }
  std::uint16_t WordMask() const override { return 0xFFF; }
  std::uint32_t LoadConfigAddress() const override { return 0xFFF; }
  void BulkEraseProgram() override;
  void EraseUserIds() override;
};

}  // namespace zentrix
