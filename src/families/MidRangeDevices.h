#pragma once
// The 14-bit (mid-range) flash devices programmed word by word or through the
// programmer's block engine: the common base CMidRangeDevice, the first
// concrete class CPic16F84A (from which every 12/14-bit class derives) and the
// word- and block-programming classes CPic16F84, CPic16F716, CPic16F7x, CPic16F62xA.

#include <cstdint>
#include <optional>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"

namespace vorel {

class CMidRangeDevice : public CTargetDevice, protected IcspCommandTable {
 public:
  CMidRangeDevice(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                  IProgressView* progress);

  bool Prepare() override;
  void GetLayout(MemoryLayout& destination) const override;

 protected:
  // Primitive slots 16-23, all on the worker thread.
  virtual bool IncrementAddress(std::uint16_t count);
  virtual bool ProgramWordVerified(bool programMemory, std::uint16_t value);
  virtual bool ReadProgramWords(std::uint16_t* words, std::uint16_t count);
  virtual bool ReadDataMemory(std::uint8_t* bytes, std::uint16_t count);
  virtual bool EnterProgramMode();
  virtual bool ExitProgramMode();
  virtual bool LoadConfiguration(std::uint16_t value);
  virtual void Finish(bool ok);

  // The entry of the chips whose configuration can select the internal oscillator with
  // MCLR off: raised Vdd first, such a chip starts its own code and ignores the programmer.
  bool EnterProgramModeVppFirst();

  // The configuration word as the chip will read it back: what it cannot hold replaced by
  // what its unimplemented bits read. Programmed so, the programmer's read-back check holds.
  std::uint16_t ConfigWordAsHeld(std::uint16_t value) const;
  // Whether two configuration words differ in a bit the chip holds.
  bool ConfigWordsDiffer(std::uint16_t a, std::uint16_t b) const;
  // The same for any element of a 14-bit configuration area: whether it is a configuration word
  // (0x2007; 0x2008 on the chips with a second one), the value as the chip holds it, and whether
  // two values differ in a held bit. Elements that are no configuration word pass unchanged.
  bool IsConfigWordElement(std::uint32_t index) const;
  std::uint16_t ConfigElementAsHeld(std::uint32_t index, std::uint16_t value) const;
  bool ConfigElementsDiffer(std::uint32_t index, std::uint16_t a, std::uint16_t b) const;

  // Sends one command and gives its cycle `units` of the programmer's time: the command's own wait
  // byte, then Wait commands for what does not fit in it.
  bool SendWaited(std::uint8_t code, std::uint16_t units);

  // Element access on the 16-bit word buffers of the image.
  static std::uint16_t WordAt(const std::uint8_t* buffer, std::uint32_t index);
  static void StoreWord(std::uint8_t* buffer, std::uint32_t index, std::uint16_t value);

  // Cycle waits in the programmer's units (the catalogue's cycle times). Program and data waits
  // travel as one byte of the block engine or a timed command; an erase wait may be longer.
  std::uint8_t programWait;
  std::uint8_t dataWait;
  std::uint32_t programRetries = 10;
  std::uint16_t eraseWait;
  ConfigWordBits configWordBits;
  std::optional<ConfigWordBits> secondConfigWordBits;

  static constexpr std::uint32_t kConfigWordElement = 7;  // 0x2007
};

class CPic16F84A : public CMidRangeDevice {
 public:
  using CMidRangeDevice::CMidRangeDevice;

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
  // Slots 24-35.
  virtual bool EraseAll();
  virtual bool EraseProgram();
  virtual bool EraseData();
  virtual bool PrepareProgramWrite();
  virtual bool PrepareProgramRead();
  virtual bool ProgramBlock(const std::uint16_t* words, std::uint8_t count);
  virtual bool PrepareConfigWrite();
  virtual bool PrepareConfigRead();
  virtual bool ProgramConfigWords(const std::uint16_t* words, std::uint8_t count);
  virtual bool PrepareDataWrite();
  virtual bool PrepareDataRead();
  virtual bool ProgramDataBlock(const std::uint8_t* bytes, std::uint8_t count);

  // Programs source words [first, end) from the current address on through ProgramBlock, at
  // most kWriteBlock words per call. Where blank words may be skipped they are passed over with
  // PassBlankWords; a blank tail is passed too when `passTail` (a word after it follows) or
  // when it has to be checked.
  bool ProgramWordRange(std::uint32_t first, std::uint32_t end, bool passTail);
  // Moves the address over `count` words whose source is blank, from word `start` on. Unless
  // the chip was erased in the same command they are read on the way: a word the chip holds
  // programmed fails its read-back in a full write, so it fails the write here too.
  bool PassBlankWords(std::uint32_t start, std::uint32_t count);
  // True when `word` holds nothing but the erased bits of a program word.
  bool IsBlankWord(std::uint16_t word) const;

  // The configuration read of DoReadConfig, without ending the operation.
  bool ReadConfigInto(std::uint8_t* buffer);
  // After a write: programming mode again, then the whole program memory read
  // back and compared with sourceProgram on 14 bits; the verdict goes to writeVerdict.
  bool VerifyProgram();
  // The block engine's parameters for program (true) or data memory.
  bool SetBlockParams(bool programMemory, std::uint8_t begin, std::uint8_t end, std::uint8_t wait);

  static constexpr std::uint32_t kWriteBlock = 16;
  static constexpr std::uint32_t kReadBlock = 64;
  static constexpr std::uint8_t kNoEndCommand = 0xFF;
  static constexpr std::uint16_t kProgramMask = 0x3FFF;
};

// PIC16F84: its data memory is erased by writing 0xFF into every byte.
class CPic16F84 : public CPic16F84A {
 public:
  using CPic16F84A::CPic16F84A;

 protected:
  bool EraseData() override;
  bool ProgramWordVerified(bool programMemory, std::uint16_t value) override;
};

// PIC16F716: no data EEPROM, chip erase, externally timed block programming.
class CPic16F716 : public CPic16F84A {
 public:
  using CPic16F84A::CPic16F84A;

  void DoErase() override;

 protected:
  bool EraseProgram() override;
  bool PrepareProgramWrite() override;
  bool PrepareConfigWrite() override;
};

// PIC16F73/74/76/77: no data EEPROM; two words per programming cycle. The cycle
// has no read-back, so the writes verify what they wrote afterwards.
class CPic16F7x : public CPic16F84A {
 public:
  CPic16F7x(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress);

  void DoWriteProgram() override;
  void DoWriteConfig() override;

 protected:
  bool EraseAll() override;
  bool EraseProgram() override;
  bool PrepareProgramWrite() override;
  virtual bool ProgramWordPair(std::uint16_t first, std::uint16_t second);  // slot 36
  // Slot 37: the same cycle with both words handed over in one block load, which the
  // programmer clocks into the chip as load, increment, load; needs PrepareProgramWrite.
  virtual bool ProgramPairBlock(const std::uint16_t words[2]);

  std::uint16_t chipEraseWait;
};

// PIC16F627A/628A/648A: internally timed erase/program cycles, a data write wait of its own.
class CPic16F62xA : public CPic16F84A {
 public:
  using CPic16F84A::CPic16F84A;

 protected:
  bool EnterProgramMode() override;
  bool EraseProgram() override;
  bool EraseData() override;
  bool PrepareProgramWrite() override;
  bool PrepareConfigWrite() override;
  bool PrepareDataWrite() override;
};

}  // namespace vorel
