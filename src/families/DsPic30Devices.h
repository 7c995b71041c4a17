#pragma once
// The dsPIC30F devices: programmed by executing 24-bit instructions on the chip
// (table page and pointer) and by moving whole rows through the programmer:
// 32 instruction words per program row, 32 bytes per data row, one
// configuration register at a time.

#include <array>
#include <cstdint>
#include <initializer_list>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"

namespace vorel {

inline constexpr std::size_t kDsPicConfigRegisters = 7;  // FOSC, FWDT, FBORPOR, FBS, FSS, FGS, FICD
using DsPicConfigTable = std::array<std::uint16_t, kDsPicConfigRegisters>;

// dsPIC30F2011, 2012, 3010, 3011, 3012, 3013, 3014, 4013.
class CDsPic30F : public CTargetDevice {
 public:
  CDsPic30F(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress);

  // Powers the target down; the layout (data EEPROM base, list formats) comes with the catalogue entry.
  bool Prepare() override;
  void GetLayout(MemoryLayout& destination) const override;
  // The bits of each configuration register the chip implements.
  const DsPicConfigTable& ConfigMasks() const { return configMaskWords; }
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
  static constexpr std::uint32_t kCodeRowWords = 32;
  static constexpr std::uint32_t kCodeReadWords = 4;
  static constexpr std::uint32_t kDataRowBytes = 32;
  static constexpr std::uint32_t kDataReadBytes = 8;

  // Primitive slots 16-33, all on the worker thread.
  virtual bool EnterProgramMode();
  virtual bool ExitProgramMode();
  virtual void Finish(bool ok);
  virtual bool BulkErase();
  virtual bool ExecuteResetVector();
  virtual bool WriteCodeRow(std::uint32_t address, const std::uint32_t* words);
  virtual bool PrepareCodeRead(std::uint32_t address);
  virtual bool ReadCodeWords(std::uint32_t* words);
  virtual bool PrepareConfigWrite();
  virtual bool WriteConfigWord(std::uint16_t value);
  virtual bool WriteDefaultConfig();
  virtual bool PrepareConfigRead();
  virtual bool ReadConfigWord(std::uint16_t& value);
  // The value the compare expects in register i for the source image.
  virtual std::uint16_t ConfigWriteValue(int i);
  virtual bool PrepareDataWrite();
  virtual bool WriteDataRow(std::uint32_t address, const std::uint8_t* bytes);
  virtual bool PrepareDataRead(std::uint32_t address);
  virtual bool ReadDataRow(std::uint8_t* bytes);

  // (forced OR source) AND mask: the value written into register i.
  std::uint16_t PlainConfigValue(int i) const;
  // Executes the reset-vector words followed by `tail`.
  bool ExecuteAfterReset(std::initializer_list<std::uint32_t> tail);

  DsPicConfigTable configMaskWords{};
  DsPicConfigTable configForcedBits{};
  DsPicConfigTable configErasedValues{};
};

// dsPIC30F2010, 4011, 4012: their own configuration tables.
class CDsPic30F4012 : public CDsPic30F {
 public:
  CDsPic30F4012(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
                IProgressView* progress);
};

}  // namespace vorel
