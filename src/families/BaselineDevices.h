#pragma once
// The 12-bit (baseline) flash devices. In programming mode their address starts
// at the configuration word (0xFFF); one increment moves it to program address 0.
// CPic16F54 (PIC16F54) and CPic12F508 (PIC12F508/509, with a factory OSCCAL word
// at the last program address and a backup copy above program memory).

#include "families/MidRangeDevices.h"

namespace vorel {

class CPic16F54 : public CPic16F84A {
 public:
  using CPic16F84A::CPic16F84A;

  void DoWriteConfig() override;
  void DoCompareConfig() override;

 protected:
  bool ReadProgramWords(std::uint16_t* words, std::uint16_t count) override;
  bool EraseAll() override;
  bool EraseProgram() override;
  bool PrepareProgramWrite() override;
  bool PrepareProgramRead() override;
  bool ProgramBlock(const std::uint16_t* words, std::uint8_t count) override;
  bool PrepareConfigWrite() override;
  bool PrepareConfigRead() override;
  virtual bool ProgramBaselineWord(std::uint16_t value);  // slot 36

  static constexpr std::uint16_t kBaselineMask = 0x0FFF;
};

class CPic12F508 : public CPic16F54 {
 public:
  CPic12F508(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress);

  void DoWriteProgram() override;
  void DoCompareProgram() override;

 protected:
  bool EraseProgram() override;
  virtual bool ReadBackupOscCal(std::uint16_t& value);  // slot 37
  // Moves the address on by `count`, in increments of at most 64.
  bool SkipAddresses(std::uint32_t count);

  std::uint32_t oscCalAddress;
  std::uint32_t backupOscCalAddress;
};

}  // namespace vorel
