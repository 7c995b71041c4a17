#pragma once
// 14-bit devices that program a row of words per programming cycle, verify the
// whole program memory in a second pass and check their configuration writes
// by reading them back: CPic16F87xA, and from it CPic16F91x and CPic16F818.

#include "families/MidRangeDevices.h"

namespace vorel {

class CPic16F87xA : public CPic16F84A {
 public:
  CPic16F87xA(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options,
              IProgressView* progress);

  void DoWriteProgram() override;
  void DoWriteConfig() override;

 protected:
  bool EraseAll() override;
  bool EraseProgram() override;
  bool EraseData() override;
  bool PrepareProgramWrite() override;
  bool ProgramBlock(const std::uint16_t* words, std::uint8_t count) override;
  bool PrepareDataWrite() override;
  // Slots 36-38.
  virtual bool BeginProgramCycle();
  virtual bool ProgramWordChecked(std::uint16_t value);
  virtual bool ProgramConfigRow(const std::uint16_t* words, int count);

  // The externally timed variants that CPic16F91x and CPic16F818 use.
  bool TimedProgramCycle();
  bool PrepareTimedWrite(bool programMemory);
  bool ProgramTimedBlock(const std::uint16_t* words, std::uint8_t count);
  // Programs `count` words from the current address on, one cycle each
  // (TimedProgramCycle or BeginProgramCycle), and reads them back from 0x2000.
  bool ProgramAndCheckConfigWords(const std::uint16_t* words, int count, bool timedCycle);

  std::uint32_t rowWords;
};

class CPic16F91x : public CPic16F87xA {
 public:
  using CPic16F87xA::CPic16F87xA;

 protected:
  bool BeginProgramCycle() override;
  bool EnterProgramMode() override;
  bool EraseAll() override;
  bool EraseProgram() override;
  bool EraseData() override;
  bool PrepareProgramWrite() override;
  bool ProgramBlock(const std::uint16_t* words, std::uint8_t count) override;
  bool PrepareDataWrite() override;
};

class CPic16F818 : public CPic16F87xA {
 public:
  CPic16F818(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress);

 protected:
  bool EnterProgramMode() override;
  bool PrepareProgramWrite() override;
  bool ProgramBlock(const std::uint16_t* words, std::uint8_t count) override;
  bool PrepareDataWrite() override;
  bool ProgramWordChecked(std::uint16_t value) override;
  bool ProgramConfigRow(const std::uint16_t* words, int count) override;

  std::uint8_t rowEraseWait;
};

}  // namespace vorel
