#pragma once
// A simulated target chip in the programmer's socket.
//
// The firmware (Programmer) drives a chip only through the pin-level hooks
// below: power, the 6-bit ICSP commands of the 12/14-bit parts, and (for the
// PIC18F and dsPIC30F parts) the hooks of the second group. A hook a chip does
// not implement keeps its default, which does what an absent or different chip
// would do on the real lines: nothing, and reads give zeros.
//
// Adding a chip family: derive from Chip, override the hooks it needs, give it
// its own constexpr table of rows, and let CreateChip/ChipNames
// (ChipCatalogue.cpp) consult that table. The firmware needs no change.
// Parts on the I2C and SPI lines derive from I2cPart / SpiPart (BusPart.h) and
// are attached with Programmer::AttachI2c / AttachSpi.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix {

enum class Area { Program, Config, Data };

class Chip {
 public:
  virtual ~Chip();

  // --- identity and memory, as the catalogue describes the chip ---------------
  virtual std::string_view Name() const = 0;
  // programWords / configWords / dataSize of the catalogue.
  virtual std::size_t Size(Area area) const = 0;
  // What the cell holds, whatever code protection says. Config index i is
  // device address configBase + i: 0x2000 + i on 14-bit chips, 0xFFF for
  // index 0 on 12-bit chips.
  virtual std::uint32_t Peek(Area area, std::size_t index) const = 0;
  // An erased cell of the area: all ones of its word width.
  virtual std::uint32_t Blank(Area area) const = 0;
  // Sets a cell directly, read-only cells (device ID) included.
  virtual void Poke(Area area, std::size_t index, std::uint32_t value) = 0;
  // The cell at a device address of the ICSP address space (program, user IDs,
  // configuration, calibration, backup OSCCAL); nullopt where nothing is.
  virtual std::optional<std::uint32_t> PeekAddress(std::uint32_t address) const;
  // True while the code-protect bits of the configuration word are programmed.
  virtual bool CodeProtected() const;
  // The silicon revision the chip reports beside its device ID: the revision bits of the
  // ID word (14-bit and PIC18F chips), the DEVREV word (dsPIC30F); nullopt without an ID.
  // A new chip carries a non-zero revision.
  virtual std::optional<std::uint32_t> Revision() const;
  // Seats another revision of the same chip; false if the chip has no ID or the value
  // does not fit in its revision bits.
  virtual bool SetRevision(std::uint32_t revision);
  // Makes bits of a program cell stuck at one (fault injection): a program
  // cycle cannot clear them. False if the address is not a program cell.
  virtual bool SetStuckBits(std::uint32_t programAddress, std::uint32_t mask);

  // Everything the chip holds beyond the three areas (backup OSCCAL, 12-bit
  // user IDs, code protection ...), for the state file. LoadExtra returns false
  // with a message when the object does not fit this chip.
  virtual void SaveExtra(nlohmann::json& extra) const;
  virtual bool LoadExtra(const nlohmann::json& extra, std::string& error);

  // --- power ------------------------------------------------------------------
  // Both supplies are on: the chip enters programming mode (address counter
  // reset). vppFirst tells in which order they came up.
  virtual void EnterProgramMode(bool vppFirst);
  // Either supply went off: programming mode ends, latches are lost.
  virtual void ExitProgramMode();
  // 0x0A: the option byte the programmer applies from the next power-up on
  // (programming-voltage mode and the like).
  virtual void SetProgrammerOption(std::uint8_t option);
  // Time passes on the lines: every byte's transfer and every wait. Lets a
  // chip finish self-timed cycles (erase, EEPROM write) when the host waits.
  virtual void Elapse(std::uint64_t nanoseconds);

  // --- 12/14-bit ICSP: one 6-bit command ----------------------------------------
  // A command clocked without data (firmware 0x10, 0x11, 0x15, 0x16, the steps
  // of 0x18 and 0x19 other than loads).
  virtual void IcspCommand(std::uint8_t code);
  // A command followed by a 16-bit data word (firmware 0x12, the loads of 0x18/0x19).
  virtual void IcspLoad(std::uint8_t code, std::uint16_t data);
  // A command that shifts a word out of the chip (firmware 0x13, 0x14, the
  // read-back of 0x18). A command that shifts nothing out reads zeros.
  virtual std::uint16_t IcspRead(std::uint8_t code);

  // --- PIC18F: 4-bit commands with a 16-bit operand ---------------------------
  // One 4-bit command and its operand (0x20, 0x21, 0x23, the core
  // instructions that 0x25 sends to load TBLPTR).
  virtual void Pic18Command(std::uint8_t command, std::uint16_t operand);
  // 0x22: the command whose fourth clock is held high for `units` (100 µs)
  // to program, then its operand. Default: as Pic18Command.
  virtual void Pic18ProgramCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t units);
  // One 4-bit command that shifts a byte out (table reads, shift out TABLAT): 0x24.
  virtual std::uint8_t Pic18ReadByte(std::uint8_t command);
  // Data EEPROM byte writes and reads: 0x26/0x27 load, 0x28 (alternate
  // sequence) / 0x29 start, 0x2A write status (bit 1 = write in progress),
  // 0x2B read, 0x2C end.
  virtual void Pic18DataLoad(std::uint16_t address, std::uint8_t value);
  virtual void Pic18DataStartWrite(bool alternate);
  virtual std::uint8_t Pic18DataWriteStatus();
  virtual std::uint8_t Pic18DataRead(std::uint16_t address);
  virtual void Pic18DataEndWrite();

  // --- dsPIC30F: 24-bit instructions and packed transfers ----------------------
  virtual void DspicExecute(std::uint32_t instruction);            // 0x30, one instruction
  virtual std::uint16_t DspicReadVisi();                           // 0x31
  virtual void DspicReadCode(std::uint32_t instructions[4]);       // 0x32, pointer advances
  virtual std::uint16_t DspicReadWord();                           // 0x33, one config word
  virtual void DspicReadData(std::uint8_t bytes[8]);               // 0x34
  virtual void DspicLoadCode(const std::uint32_t instructions[4]); // 0x35
  virtual void DspicLoadConfig(std::uint16_t value);               // 0x36
  virtual void DspicLoadData(const std::uint8_t bytes[8]);         // 0x37
  virtual void DspicStartWrite();                                  // 0x38
  virtual void DspicSetWriteAddress(bool dataMemory, std::uint32_t address); // 0x39 code, 0x3A data
};

// A new chip by catalogue name ("PIC16F84A"), factory fresh; nullptr if unknown.
std::unique_ptr<Chip> CreateChip(std::string_view name);
// Every name CreateChip accepts, in catalogue order.
std::vector<std::string> ChipNames();

}  // namespace zentrix
