#pragma once
// Script pieces for the PIC18F and dsPIC30F commands, answered as a working
// programmer would, and the fault injection of the failure tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/CommandScript.h"

namespace vorel::test {

struct Pic18Item {
  std::uint8_t command;
  std::uint16_t operand;
};

inline std::uint8_t LowByte(std::uint32_t value) { return static_cast<std::uint8_t>(value); }
inline std::uint8_t MidByte(std::uint32_t value) { return static_cast<std::uint8_t>(value >> 8); }
inline std::uint8_t HighByte(std::uint32_t value) { return static_cast<std::uint8_t>(value >> 16); }

inline CommandScript& Pic18Commands(CommandScript& s, const std::vector<Pic18Item>& items) {
  s.Command(0x20).Host({static_cast<std::uint8_t>(items.size())}).Programmer({kAck});
  for (const Pic18Item& item : items)
    s.Host({item.command, LowByte(item.operand), MidByte(item.operand)}).Programmer({kAck});
  return s;
}

inline CommandScript& Pic18Payloads(CommandScript& s, std::uint8_t command, const std::vector<std::uint16_t>& operands) {
  s.Command(0x21).Host({static_cast<std::uint8_t>(operands.size()), command}).Programmer({kAck});
  for (std::uint16_t operand : operands) s.Host({LowByte(operand), MidByte(operand)}).Programmer({kAck});
  return s;
}

// 0x22 (programming cycle) or 0x23 (timed command), both with command 0 and operand 0.
inline CommandScript& Pic18Wait(CommandScript& s, std::uint8_t code, std::uint8_t wait) {
  return s.Command(code).Host({wait}).Programmer({kAck}).Host({0x00, 0x00, 0x00}).Programmer({kAck});
}

inline CommandScript& Pic18Read(CommandScript& s, std::uint8_t command, const std::vector<std::uint8_t>& bytes) {
  s.Command(0x24).Host({static_cast<std::uint8_t>(bytes.size()), command}).Programmer({kAck});
  for (std::uint8_t byte : bytes) s.Programmer({byte});
  return s;
}

inline CommandScript& TablePointer(CommandScript& s, std::uint32_t address) {
  return s.Command(0x25).Host({LowByte(address), MidByte(address), HighByte(address)}).Programmer({kAck});
}

inline CommandScript& Pic18Status(CommandScript& s, std::uint8_t status) {
  return s.Host({0x2A}).Programmer({kAck, status});
}

inline CommandScript& DspicExecute(CommandScript& s, const std::vector<std::uint32_t>& instructions) {
  s.Command(0x30).Host({static_cast<std::uint8_t>(instructions.size())}).Programmer({kAck});
  for (std::uint32_t word : instructions) s.Host({LowByte(word), MidByte(word), HighByte(word)}).Programmer({kAck});
  return s;
}

inline CommandScript& DspicLoadConfig(CommandScript& s, std::uint16_t value) {
  return s.Command(0x36).Host({LowByte(value), MidByte(value)}).Programmer({kAck}).Command(0x38);
}

// The script with its `which`-th programmer acknowledge (0 = the first, -1 = the last)
// answered with 0x00.
inline std::string WithNak(const std::string& script, int which) {
  std::vector<std::size_t> acks;
  for (std::size_t at = script.find("P A5 "); at != std::string::npos; at = script.find("P A5 ", at + 1))
    acks.push_back(at);
  const std::size_t index = which < 0 ? acks.size() - 1 : static_cast<std::size_t>(which);
  std::string changed = script;
  changed.replace(acks.at(index), 5, "P 00 ");
  return changed;
}

inline std::size_t CountAcks(const std::string& script) {
  std::size_t count = 0;
  for (std::size_t at = script.find("P A5 "); at != std::string::npos; at = script.find("P A5 ", at + 1)) ++count;
  return count;
}

}  // namespace vorel::test
