#include "support/CommandScript.h"

#include <cstdio>

namespace vorel::test {

namespace {
constexpr std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word); }
constexpr std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }
}  // namespace

void CommandScript::Append(char side, std::uint8_t byte) {
  char token[8];
  std::snprintf(token, sizeof token, "%c %02X ", side, byte);
  text += token;
}

CommandScript& CommandScript::Host(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) Append('H', byte);
  return *this;
}

CommandScript& CommandScript::Programmer(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) Append('P', byte);
  return *this;
}

CommandScript& CommandScript::Command(std::uint8_t command) { return Host({command}).Programmer({kAck}); }

CommandScript& CommandScript::Wait(std::uint8_t units) { return Command(0x01).Host({units}).Programmer({kAck}); }

CommandScript& CommandScript::SetOption(std::uint8_t option) {
  return Command(0x0A).Host({option}).Programmer({kAck});
}

CommandScript& CommandScript::EnterVddFirst() { return PowerOffVddFirst().SetOption(0x08).PowerOnVddFirst(); }

CommandScript& CommandScript::EnterVppFirst() { return PowerOffVddFirst().SetOption(0x08).PowerOnVppFirst(); }

CommandScript& CommandScript::Icsp(std::uint8_t cmd) { return Command(0x10).Host({cmd}).Programmer({kAck}); }

CommandScript& CommandScript::IcspRepeat(std::uint8_t cmd, std::uint8_t n) {
  return Command(0x11).Host({cmd, n}).Programmer({kAck});
}

CommandScript& CommandScript::IcspWait(std::uint8_t cmd, std::uint8_t wait) {
  return Command(0x15).Host({cmd, wait}).Programmer({kAck});
}

CommandScript& CommandScript::LoadWord(std::uint8_t cmd, std::uint16_t word) {
  return Command(0x12).Host({cmd, Low(word), High(word)}).Programmer({kAck});
}

CommandScript& CommandScript::ReadSingle(std::uint8_t cmd, std::uint16_t word) {
  return Command(0x13).Host({cmd}).Programmer({Low(word), High(word)});
}

CommandScript& CommandScript::ReadWords(std::uint8_t cmd, const std::vector<std::uint16_t>& words) {
  Command(0x14).Host({cmd, static_cast<std::uint8_t>(words.size())}).Programmer({kAck});
  for (std::uint16_t word : words) Programmer({Low(word), High(word)});
  return *this;
}

CommandScript& CommandScript::Timed(std::uint8_t begin, std::uint8_t end, std::uint8_t wait) {
  return Command(0x16).Host({begin, end, wait}).Programmer({kAck});
}

CommandScript& CommandScript::BlockParams(std::uint8_t load, std::uint8_t begin, std::uint8_t wait, std::uint8_t end,
                                          std::uint8_t read, std::uint8_t retries, bool programMemory) {
  return Command(0x17)
      .Host({load, begin, wait, end, read, retries, static_cast<std::uint8_t>(programMemory ? 1 : 0)})
      .Programmer({kAck});
}

CommandScript& CommandScript::ProgramWords(const std::vector<std::uint16_t>& words) {
  Command(0x18).Host({static_cast<std::uint8_t>(words.size())}).Programmer({kAck});
  for (std::uint16_t word : words) Host({Low(word), High(word)}).Programmer({kAck});
  return *this;
}

CommandScript& CommandScript::ProgramBytes(const std::vector<std::uint8_t>& bytes) {
  Command(0x18).Host({static_cast<std::uint8_t>(bytes.size())}).Programmer({kAck});
  for (std::uint8_t byte : bytes) Host({byte, 0x00}).Programmer({kAck});
  return *this;
}

CommandScript& CommandScript::LoadWordBlock(const std::vector<std::uint16_t>& words) {
  Command(0x19).Host({static_cast<std::uint8_t>(words.size())}).Programmer({kAck});
  for (std::uint16_t word : words) Host({Low(word), High(word)}).Programmer({kAck});
  return *this;
}

ScriptedProgrammer::ScriptedProgrammer(const std::string& script) {
  auto owned = std::make_unique<ScriptedSerialDevice>(script);
  device = owned.get();
  port = std::make_unique<CProgrammerPort>(nullptr, std::move(owned));
  port->SetPathResolver([](std::string_view name) { return std::string(name); });
  port->Open("COM1: baud=38400 parity=N data=8 stop=1");
}

}  // namespace vorel::test
