#pragma once
// The PIC18F flash chips, programmed through the 4-bit ICSP command interface.
//
// Modelled: the core instructions a programmer sends (MOVLW, MOVWF, MOVF,
// INCF, BSF, BCF, GOTO, NOP) on the table pointer, TABLAT and the EEPROM
// registers; table reads and writes; the write buffers (one 8-byte buffer per
// 8 KB panel, written together in multi-panel mode; one 8-byte buffer; or one
// row of 32 or 64 bytes); configuration bytes written one at a time; bulk erase through
// 0x3C0004/0x3C0005; the data EEPROM with its self-timed write; code and write
// protection of the boot block, the code blocks, the data EEPROM and the
// configuration bytes.
//
// Flash rules: erased is all ones; programming ANDs the buffer into the cells.
// Configuration bytes and EEPROM bytes are erased by their own write; an erased
// configuration byte holds gputils' erased value, not all ones. A
// start-programming table write only arms the cycle; the following command with
// its fourth clock held long enough (firmware 0x22; the row's cycle times)
// programs. A bulk erase starts at the second NOP after the erase code and
// completes once the erase time has passed on the lines; until then the chip
// ignores commands, and a power-down before then leaves everything as it was.

#include <array>
#include <cstdint>
#include <vector>

#include "sim/Chip.h"
#include "sim/Pic18ChipTable.h"

namespace zentrix {

class Pic18Chip : public Chip {
 public:
  static constexpr std::uint32_t kIdBase = 0x200000, kConfigBase = 0x300000, kDeviceIdAddress = 0x3FFFFE;

  explicit Pic18Chip(const Pic18ChipRow& row);

  // Program index: word w (bytes 2w, 2w + 1); config index i: the byte at
  // 0x300000 + i (its unimplemented bits read 0); data index: EEPROM address.
  std::string_view Name() const override;
  std::size_t Size(Area area) const override;
  std::uint32_t Peek(Area area, std::size_t index) const override;
  std::uint32_t Blank(Area area) const override;
  void Poke(Area area, std::size_t index, std::uint32_t value) override;
  // The byte at a table-pointer address: program memory, ID locations,
  // configuration bytes, device ID.
  std::optional<std::uint32_t> PeekAddress(std::uint32_t address) const override;
  bool CodeProtected() const override;  // any code block or the boot block read-protected
  std::optional<std::uint32_t> Revision() const override;
  bool SetRevision(std::uint32_t revision) override;
  // programAddress is the word index, as in the state file.
  bool SetStuckBits(std::uint32_t programAddress, std::uint32_t mask) override;
  // extra: {"idLocations": [8 bytes], "deviceId": DEVID2:DEVID1, any revision of this chip's ID}.
  void SaveExtra(nlohmann::json& extra) const override;
  bool LoadExtra(const nlohmann::json& extra, std::string& error) override;

  void EnterProgramMode(bool vppFirst) override;
  void ExitProgramMode() override;
  void Elapse(std::uint64_t nanoseconds) override;

  void Pic18Command(std::uint8_t command, std::uint16_t operand) override;
  void Pic18ProgramCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t units) override;
  std::uint8_t Pic18ReadByte(std::uint8_t command) override;
  void Pic18DataLoad(std::uint16_t address, std::uint8_t value) override;
  void Pic18DataStartWrite(bool alternate) override;
  std::uint8_t Pic18DataWriteStatus() override;
  std::uint8_t Pic18DataRead(std::uint16_t address) override;
  void Pic18DataEndWrite() override;

  const Pic18ChipRow& Row() const { return row; }
  std::uint32_t TablePointer() const { return tablePointer; }
  std::uint8_t Tablat() const { return tablat; }
  std::uint8_t WorkingRegister() const { return w; }
  std::uint32_t ProgramCounter() const { return pc; }
  bool MultiPanel() const { return multiPanel; }
  bool Busy() const { return busy != BusyKind::None; }
  bool Reachable() const { return programMode && reachable; }

 private:
  enum class BusyKind { None, Erase, DataWrite };
  enum class Armed { None, Program, Config };
  struct Buffer {
    std::array<std::uint8_t, kPic18MaxRowBytes> bytes;
    std::uint32_t base = 0;
    bool loaded = false;
  };

  std::uint32_t ProgramBytes() const { return static_cast<std::uint32_t>(program.size()) * 2; }
  std::size_t BufferBytes() const;
  Buffer& BufferFor(std::uint32_t address);
  void ClearBuffers();

  void ExecuteCore(std::uint16_t instruction);
  std::uint8_t ReadRegister(std::uint8_t sfr) const;
  void WriteRegister(std::uint8_t sfr, std::uint8_t value);
  void SetEecon1Bit(int bit, bool set);
  void TableRead(std::uint8_t command);
  void TableWrite(std::uint8_t command, std::uint16_t operand);
  void WriteRegisterByte(std::uint32_t address, std::uint8_t value);

  void CommitProgramming();
  void ProgramBuffer(const Buffer& buffer);
  void StartDataWrite();
  void StartErase();
  void Settle();
  void FinishBusy();

  std::uint8_t ReadByteAt(std::uint32_t address) const;
  std::uint8_t ProgramByte(std::uint32_t address) const;
  bool ConfigBitClear(std::size_t index, std::uint8_t bit) const;
  bool ReadProtected(std::uint32_t address) const;
  bool WriteProtected(std::uint32_t address) const;
  bool DataReadProtected() const { return ConfigBitClear(9, 0x80); }    // CPD
  bool DataWriteProtected() const { return ConfigBitClear(11, 0x80); }  // WRTD
  bool ConfigWriteProtected() const { return ConfigBitClear(11, 0x20); }  // WRTC
  bool MclrOff() const { return ConfigBitClear(5, 0x80); }
  std::uint16_t RevisionMask() const { return static_cast<std::uint16_t>((1u << row.revisionBits) - 1); }
  // A configuration byte as the chip holds it: the implemented bits as written, the others erased.
  std::uint8_t HeldConfig(std::size_t index, std::uint8_t value) const;

  const Pic18ChipRow& row;
  std::uint16_t idWord;  // DEVID2:DEVID1, the revision in the low bits
  std::vector<std::uint16_t> program;
  std::vector<std::uint16_t> stuck;
  std::array<std::uint8_t, kPic18ConfigBytes> config{};
  std::array<std::uint8_t, kPic18ConfigBytes> erasedConfig{};  // gputils' erased values; 0 where it lists none
  std::array<std::uint8_t, 8> idLocations{};
  std::vector<std::uint8_t> data;

  bool programMode = false, reachable = false;
  std::uint64_t now = 0;

  // Core registers.
  std::uint32_t tablePointer = 0;  // 22 bits
  std::uint8_t tablat = 0, w = 0, eecon1 = 0, eedata = 0;
  std::uint16_t eeadr = 0;
  std::uint32_t pc = 0;
  bool gotoPending = false;
  std::uint8_t gotoLow = 0;

  // Writes and erases.
  std::vector<Buffer> buffers;
  bool multiPanel = false;
  Armed armed = Armed::None;
  std::uint32_t armedAddress = 0;
  std::uint8_t armedValue = 0;
  std::uint8_t eraseCode = 0, eraseBlocks = 0;  // 0x3C0004, 0x3C0005
  int eraseStage = 0;                           // NOPs seen since the erase code, plus one
  BusyKind busy = BusyKind::None;
  std::uint64_t busyUntil = 0;
  std::uint16_t writeAddress = 0;
  std::uint8_t writeValue = 0;
  std::uint8_t pendingEraseCode = 0, pendingEraseBlocks = 0;
};

}  // namespace zentrix
