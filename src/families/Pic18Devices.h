#pragma once
// The PIC18F devices: a 4-bit ICSP command with a 16-bit operand, PIC18 core
// instructions as operands. CPic18Device carries the multi-panel parts (8 KB
// panels with an 8-byte write buffer each, all panels at one offset programmed
// in one cycle); CPic18F1220 writes single 8-byte chunks, CPic18F2550 rows of 32 or 64 bytes.

#include <array>
#include <cstdint>
#include <optional>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"

namespace vorel {

// The PIC18 ICSP 4-bit command codes, in table order.
struct Pic18CommandTable {
  std::uint8_t cmdCoreInstruction = 0x0;
  std::uint8_t cmdShiftOutTablat = 0x2;
  std::uint8_t cmdTableRead = 0x8;
  std::uint8_t cmdTableReadPostInc = 0x9;
  std::uint8_t cmdTableReadPostDec = 0xA;
  std::uint8_t cmdTableReadPreInc = 0xB;
  std::uint8_t cmdTableWrite = 0xC;
  std::uint8_t cmdTableWritePostInc2 = 0xD;
  std::uint8_t cmdTableWrite1110 = 0xE;
  std::uint8_t cmdTableWriteStartProgram = 0xF;
};

inline constexpr std::size_t kPic18ConfigBytes = 14;
using Pic18ConfigMasks = std::array<std::uint8_t, kPic18ConfigBytes>;

class CPic18Device : public CTargetDevice, protected Pic18CommandTable {
 public:
  CPic18Device(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
               IProgressView* progress);

  bool Prepare() override;
  void GetLayout(MemoryLayout& destination) const override;
  // The bits of each configuration byte the chip implements.
  const Pic18ConfigMasks& ConfigMasks() const { return configMask; }
  void DoReadProgram() override;
  void DoWriteProgram() override;
  void DoCompareProgram() override;
  void DoWriteConfig() override;
  void DoReadConfig() override;
  void DoCompareConfig() override;
  void DoWriteData() override;
  void DoReadData() override;
  void DoCompareData() override;
  void DoCheckDeviceId() override;
  void DoErase() override;
  void DoEraseProgram() override;
  void DoEraseData() override;
  void DoReadDeviceId() override;

 protected:
  // Primitive slots 16-28, all on the worker thread.
  virtual bool SetTablePointer(std::uint32_t address);
  // At most 127 words: the programmer's byte count is one byte.
  virtual bool TableReadWords(std::uint16_t* words, std::uint8_t count);
  virtual bool ReadDataByte(std::uint16_t address, std::uint8_t& value);
  virtual bool SetupProgramWrite();
  virtual bool SelectPanelMode(bool multiPanel);
  virtual bool WritePanelChunk(std::uint32_t address, const std::uint16_t* words, bool startProgramming);
  virtual bool WriteConfigPair(std::uint32_t address, std::uint8_t low, std::uint8_t high);
  virtual bool WriteDataByte(std::uint16_t address, std::uint8_t value);
  virtual bool IsBlankChunk(const std::uint16_t* words) const;
  virtual bool BulkErase();
  virtual bool EnterProgramMode();
  virtual bool ExitProgramMode();
  virtual void Finish(bool ok);

  void ReleaseHeldPower() override;
  // Waits out what is left of the time the chip needs unpowered since the port's last power-down.
  void WaitOutPowerDown();

  // The erase sequence of the chip-erase register at 0x3C0004.
  bool EraseThroughControlRegister();
  // The programming cycle that follows a table write with start programming: of program memory
  // (ProgramCycle) or of a configuration byte (ConfigCycle), which takes longer.
  bool ProgramCycle();
  bool ConfigCycle();
  // A configuration pair once configuration space is selected: the even byte and
  // the odd byte, each written with its own programming cycle.
  bool WriteConfigBytes(std::uint32_t address, std::uint8_t low, std::uint8_t high);
  // Status reads until bit 1 (write in progress) clears, at most kWriteStatusReads; then the end command.
  bool AwaitDataWriteThenEnd();
  // Powers up and reads the configuration area into `bytes`: the configuration bytes, then
  // the ID locations.
  bool ReadConfigBytes(std::uint8_t* bytes, bool showProgress);
  // The ID locations of the configuration area, in one write-buffer cycle of single-panel writes.
  bool WriteIdLocations();
  std::uint16_t SourceWord(std::uint32_t index) const;

  static constexpr std::uint32_t kDeviceIdAddress = 0x3FFFFE;
  static constexpr std::uint32_t kChunkWords = 4;
  static constexpr std::uint32_t kReadBlockWords = 64;
  static constexpr std::uint32_t kConfigBlockBytes = 16;
  static constexpr std::uint32_t kMaxPanelBytes = 8192;
  static constexpr int kWriteStatusReads = 10;
  static constexpr std::uint32_t kConfigLockPair = 10;  // CONFIG6L/6H at 0x30000A: WRTC in bit 5 of 6H
  static constexpr std::uint32_t kConfig3H = 5;
  static constexpr std::uint8_t kMclre = 0x80;  // CONFIG3H bit 7, where the chip has it

  // Where a write that ended its last chunk or row with 1110 (table write, post-increment by 2,
  // start programming) left the table pointer: the next chunk there needs no pointer of its own.
  // Empty at the start of every program write.
  std::optional<std::uint32_t> tablePointerAfterWrite;
  // In programming mode since EnterProgramMode: a power hold keeps it from one operation to the next.
  bool powered = false;
  // Cycle waits in the programmer's units (the catalogue's cycle times).
  std::uint16_t eraseWait;
  std::uint8_t programWait;
  std::uint8_t configWait;
  std::uint8_t dataWriteWait;  // the timed data EEPROM write of the PIC18F1220 group
  Pic18ConfigMasks configMask{};
};

// PIC18F242, 248, 252, 258, 442, 448, 452, 458.
class CPic18FXX2 : public CPic18Device {
 public:
  CPic18FXX2(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress);
};

// PIC18F2431: its bulk erase only takes hold after a power cycle with Vpp first.
class CPic18F2431 : public CPic18FXX2 {
 public:
  CPic18F2431(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
              IProgressView* progress);

 protected:
  bool BulkErase() override;
};

// PIC18F1220, 1320, 2220, 2320, 4220, 4320: one panel, an 8-bit data EEPROM address
// and a timed data write.
class CPic18F1220 : public CPic18Device {
 public:
  CPic18F1220(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
              IProgressView* progress);

 protected:
  bool SetupProgramWrite() override;
  bool SelectPanelMode(bool multiPanel) override;
  bool WritePanelChunk(std::uint32_t address, const std::uint16_t* words, bool startProgramming) override;
  bool WriteDataByte(std::uint16_t address, std::uint8_t value) override;
  // Slots 29-31: the constructor calls the one of its device.
  virtual void UseMasks2320();
  virtual void UseMasks2220();
  virtual void UseMasks1220();
};

// The chips of DS39622 (PIC18F2420 to 4620, 2550, 4550): rows of 32 or 64 bytes, their own
// configuration and erase sequences.
class CPic18F2550 : public CPic18Device {
 public:
  CPic18F2550(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
              IProgressView* progress);

  void DoWriteProgram() override;

 protected:
  bool SetupProgramWrite() override;
  bool SelectPanelMode(bool multiPanel) override;
  bool WriteConfigPair(std::uint32_t address, std::uint8_t low, std::uint8_t high) override;
  bool WriteDataByte(std::uint16_t address, std::uint8_t value) override;
  bool IsBlankChunk(const std::uint16_t* words) const override;
  bool BulkErase() override;
  virtual bool WriteRow(std::uint32_t address, const std::uint16_t* words);  // slot 29

  std::uint32_t rowBytes;
};

}  // namespace vorel
