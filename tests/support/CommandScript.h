#pragma once
// Builds ScriptedSerialDevice scripts out of programmer commands, so that a
// byte-exact test reads as the command sequence it expects:
//   CommandScript().PowerOffVddFirst().SetOption(0x08).Icsp(0x06).Text()
// Every command is answered as a working programmer would (0xA5 acknowledges,
// the given words for reads).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/ProgrammerPort.h"
#include "support/ScriptedSerialDevice.h"

namespace vorel::test {

class CommandScript {
 public:
  CommandScript& Command(std::uint8_t command);  // pattern A
  CommandScript& PowerOnVddFirst() { return Command(0x03); }
  CommandScript& PowerOnVppFirst() { return Command(0x05); }
  CommandScript& PowerOffVddFirst() { return Command(0x06); }
  CommandScript& ExitEnhancedIcsp() { return Command(0x08); }
  CommandScript& Wait(std::uint8_t units);
  CommandScript& SetOption(std::uint8_t option);
  // PowerOffVddFirst, SetOption 0x08, then Vdd or Vpp first.
  CommandScript& EnterVddFirst();
  CommandScript& EnterVppFirst();

  CommandScript& Icsp(std::uint8_t cmd);                          // 0x10
  CommandScript& IcspRepeat(std::uint8_t cmd, std::uint8_t n);    // 0x11
  CommandScript& IcspWait(std::uint8_t cmd, std::uint8_t wait);   // 0x15
  CommandScript& LoadWord(std::uint8_t cmd, std::uint16_t word);  // 0x12
  CommandScript& ReadSingle(std::uint8_t cmd, std::uint16_t word);                 // 0x13
  CommandScript& ReadWords(std::uint8_t cmd, const std::vector<std::uint16_t>& words);  // 0x14
  CommandScript& Timed(std::uint8_t begin, std::uint8_t end, std::uint8_t wait);   // 0x16
  // Arguments in the wire order: load, begin, wait, end, read, retries, memory kind.
  CommandScript& BlockParams(std::uint8_t load, std::uint8_t begin, std::uint8_t wait, std::uint8_t end,
                             std::uint8_t read, std::uint8_t retries, bool programMemory);  // 0x17
  CommandScript& ProgramWords(const std::vector<std::uint16_t>& words);  // 0x18
  CommandScript& ProgramBytes(const std::vector<std::uint8_t>& bytes);   // 0x18
  CommandScript& LoadWordBlock(const std::vector<std::uint16_t>& words); // 0x19

  CommandScript& Host(std::initializer_list<std::uint8_t> bytes);
  CommandScript& Programmer(std::initializer_list<std::uint8_t> bytes);

  const std::string& Text() const { return text; }

 private:
  void Append(char side, std::uint8_t byte);
  std::string text;
};

// A connected CProgrammerPort over a ScriptedSerialDevice.
struct ScriptedProgrammer {
  explicit ScriptedProgrammer(const std::string& script = {});
  ScriptedSerialDevice* device;  // owned by port
  std::unique_ptr<CProgrammerPort> port;
};

}  // namespace vorel::test
