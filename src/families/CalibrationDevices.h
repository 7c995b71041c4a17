#pragma once
// PIC12F629, PIC12F675, PIC16F630, PIC16F676: factory calibration values that a
// bulk erase destroys (OSCCAL at the last program word, the band-gap bits of the
// configuration word), kept or dropped as the programmer options say.

#include "families/MidRangeDevices.h"

namespace vorel {

class CPic12F629 : public CPic16F84A {
 public:
  CPic12F629(const DeviceEntry& entry, CProgrammerPort* port, ProgrammerOptions* options, IProgressView* progress);

  void DoWriteProgram() override;
  void DoCompareProgram() override;
  void DoWriteConfig() override;
  void DoCompareConfig() override;

 protected:
  bool ProgramWordVerified(bool programMemory, std::uint16_t value) override;
  bool EnterProgramMode() override;
  bool EraseProgram() override;
  bool EraseData() override;
  // The block engine runs the same steps as ProgramWordVerified: load, begin, wait, end, read back.
  bool PrepareProgramWrite() override;
  bool PrepareDataWrite() override;
  // Slots 36-37; each value only where a pointer is given.
  virtual bool ReadCalibration(std::uint16_t* oscCal, std::uint16_t* bandgapWord);
  virtual bool RestoreCalibration(const std::uint16_t* oscCal, const std::uint16_t* bandgapWord);

  std::uint16_t bandgapMask = 0x3000;
  std::uint16_t configWriteMask;  // the configuration word's held bits: 0x31FF
  std::uint16_t oscCalAddress;
  std::uint16_t configWordIndex = 7;
  // CP bit of the configuration word: at 0 program memory is protected and reads as
  // zeros, so the OSCCAL value cannot be read and kept.
  std::uint16_t codeProtectMask = 0x0080;

 private:
  // Moves from 0x2000 to the configuration word.
  bool GoToConfigWord();
};

}  // namespace vorel
