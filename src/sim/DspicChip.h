#pragma once
// The dsPIC30F chips in ICSP mode: the programmer makes the chip execute
// 24-bit instructions and moves words through the table instructions.
//
// Modelled: W0-W15, TBLPAG, NVMCON, NVMADR, VISI and a little RAM; the
// instructions NOP, GOTO, MOV #lit16,Wn, MOV Wns,f, MOV f,Wnd, CLR Wd and
// TBLRDL/TBLRDH/TBLWTL/TBLWTH (word forms); the write latches of one code row
// (32 instructions), one data EEPROM row (16 words) and one configuration
// register; the NVMCON operations a write start can run.
//
// The firmware commands that have no instruction form here stand for the
// sequences a programmer runs: 0x39/0x3A load TBLPAG, W7 and NVMCON (0x4001
// code row, 0x4005 data row), 0x35/0x37 table-write the latches through W7,
// 0x36 table-writes one configuration register (TBLPAG 0xF8, W7, NVMCON
// 0x4008), 0x32-0x34 table-read through TBLPAG:W6, advancing it.
//
// Flash rules: erased is all ones; code rows and EEPROM words program by AND
// (an EEPROM word must be erased first). The code-protect registers FBS, FSS
// and FGS program by AND and only a bulk erase sets them again; the system
// registers FOSC, FWDT, FBORPOR and FICD cannot be erased, so a write replaces
// them. FGS bit 1 (GCP) at 0 makes code memory read as zeros, bit 0 (GWRP) at
// 0 stops code row writes and erases.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/Chip.h"
#include "sim/DspicChipTable.h"

namespace zentrix {

class DspicChip : public Chip {
 public:
  // NVMCON operations.
  static constexpr std::uint16_t kBulkErase = 0x407F, kWriteCodeRow = 0x4001, kEraseCodeRow = 0x4071,
                                 kWriteDataRow = 0x4005, kWriteDataWord = 0x4004, kEraseDataRow = 0x4075,
                                 kEraseDataWord = 0x4074, kWriteConfig = 0x4008;
  static constexpr std::uint32_t kConfigBase = 0xF80000, kDeviceIdAddress = 0xFF0000, kDataEnd = 0x800000;
  // Data-memory addresses of the registers.
  static constexpr std::uint16_t kTblpag = 0x0032, kNvmcon = 0x0760, kNvmadr = 0x0762, kNvmadru = 0x0764,
                                 kNvmkey = 0x0766, kVisi = 0x0784;

  explicit DspicChip(const DspicChipRow& row);

  // Program index w: the instruction at program address 2w; config index i:
  // the register at 0xF80000 + 2i as the chip reads it; data index i: the
  // EEPROM byte at 0x800000 - dataSize + i.
  std::string_view Name() const override;
  std::size_t Size(Area area) const override;
  std::uint32_t Peek(Area area, std::size_t index) const override;
  std::uint32_t Blank(Area area) const override;
  void Poke(Area area, std::size_t index, std::uint32_t value) override;
  // What a table read at a program-space address returns, protection aside
  // (EEPROM and configuration words 16 bits, instructions 24).
  std::optional<std::uint32_t> PeekAddress(std::uint32_t address) const override;
  bool CodeProtected() const override;  // GCP programmed
  // DEVREV: PROC (bits 15:12), REV (11:6, 0 = A), DOT (5:0).
  std::optional<std::uint32_t> Revision() const override;
  bool SetRevision(std::uint32_t revision) override;
  // extra: {"deviceId": DEVID, read-only, checked on load; "revision": DEVREV}.
  void SaveExtra(nlohmann::json& extra) const override;
  bool LoadExtra(const nlohmann::json& extra, std::string& error) override;
  bool SetStuckBits(std::uint32_t programAddress, std::uint32_t mask) override;  // word index

  void EnterProgramMode(bool vppFirst) override;
  void ExitProgramMode() override;
  void SetProgrammerOption(std::uint8_t option) override;

  void DspicExecute(std::uint32_t instruction) override;
  std::uint16_t DspicReadVisi() override;
  void DspicReadCode(std::uint32_t instructions[4]) override;
  std::uint16_t DspicReadWord() override;
  void DspicReadData(std::uint8_t bytes[8]) override;
  void DspicLoadCode(const std::uint32_t instructions[4]) override;
  void DspicLoadConfig(std::uint16_t value) override;
  void DspicLoadData(const std::uint8_t bytes[8]) override;
  void DspicStartWrite() override;
  void DspicSetWriteAddress(bool dataMemory, std::uint32_t address) override;

  const DspicChipRow& Row() const { return row; }
  bool Reachable() const { return programMode && reachable; }
  std::uint16_t W(int n) const { return w[n & 15]; }
  std::uint8_t Tblpag() const { return tblpag; }
  std::uint16_t Nvmcon() const { return nvmcon; }
  std::uint16_t Visi() const { return visi; }
  std::uint32_t DataBase() const { return kDataEnd - static_cast<std::uint32_t>(data.size()); }

 private:
  std::uint16_t ReadData(std::uint16_t address) const;
  void WriteData(std::uint16_t address, std::uint16_t value);
  // Effective address of an addressing mode (0 direct, 1 [Wn], 2 [Wn--],
  // 3 [Wn++], 4 [--Wn], 5 [++Wn]); applies the modification.
  std::uint16_t EffectiveAddress(int mode, int reg);
  void TableInstruction(std::uint32_t instruction);

  std::uint32_t ReadProgramSpace(std::uint32_t address) const;  // as a table read sees it
  void WriteLatch(std::uint32_t address, std::uint16_t value, bool high);
  std::uint32_t Pointer(int reg) const { return static_cast<std::uint32_t>(tblpag) << 16 | w[reg]; }
  void Advance(int reg);
  void ClearLatches();
  bool IsCodeProtectRegister(std::size_t index) const { return index >= 3 && index <= 5; }
  bool WriteProtected() const { return (config[5] & 0x0001) == 0; }  // GWRP
  bool ReadProtected() const { return (config[5] & 0x0002) == 0; }   // GCP
  std::size_t DataIndex(std::uint32_t address) const { return address - DataBase(); }
  bool InData(std::uint32_t address) const { return address >= DataBase() && address < kDataEnd; }
  bool InProgram(std::uint32_t address) const { return address < program.size() * 2; }

  const DspicChipRow& row;
  std::uint16_t devRev = 0x1041;  // PROC 1, silicon B1
  std::vector<std::uint32_t> program;
  std::vector<std::uint32_t> stuck;
  std::array<std::uint16_t, kDspicConfigRegisters> config{};
  std::vector<std::uint8_t> data;

  bool programMode = false, reachable = false;
  std::uint8_t option = 0;

  std::array<std::uint16_t, 16> w{};
  std::uint8_t tblpag = 0;
  std::uint16_t nvmcon = 0, visi = 0;
  std::uint32_t nvmAddress = 0;  // the last table write's address (NVMADRU:NVMADR)
  std::vector<std::uint16_t> ram;
  bool gotoPending = false;

  std::array<std::uint32_t, 32> codeLatches{};
  std::uint32_t codeLoaded = 0;  // bit i: latch i written
  std::array<std::uint16_t, 16> dataLatches{};
  std::uint16_t dataLoaded = 0;
  std::uint16_t configLatch = 0xFFFF;
};

}  // namespace zentrix
