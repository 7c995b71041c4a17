#include "sim/Chip.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"

namespace zentrix {

// Defaults: what a chip that does not answer these lines would do.
Chip::~Chip() = default;
std::optional<std::uint32_t> Chip::PeekAddress(std::uint32_t) const { return std::nullopt; }
bool Chip::CodeProtected() const { return false; }
std::optional<std::uint32_t> Chip::Revision() const { return std::nullopt; }
bool Chip::SetRevision(std::uint32_t) { return false; }
bool Chip::SetStuckBits(std::uint32_t, std::uint32_t) { return false; }
void Chip::SaveExtra(nlohmann::json&) const {}
bool Chip::LoadExtra(const nlohmann::json& extra, std::string& error) {
  if (extra.is_object() && extra.empty()) return true;
  error = vorel::Tr("このチップの extra は空のオブジェクトでなければなりません");
  return false;
}

void Chip::EnterProgramMode(bool) {}
void Chip::ExitProgramMode() {}
void Chip::SetProgrammerOption(std::uint8_t) {}
void Chip::Elapse(std::uint64_t) {}

void Chip::IcspCommand(std::uint8_t) {}
void Chip::IcspLoad(std::uint8_t, std::uint16_t) {}
std::uint16_t Chip::IcspRead(std::uint8_t) { return 0; }

void Chip::Pic18Command(std::uint8_t, std::uint16_t) {}
void Chip::Pic18ProgramCommand(std::uint8_t command, std::uint16_t operand, std::uint8_t) {
  Pic18Command(command, operand);
}
std::uint8_t Chip::Pic18ReadByte(std::uint8_t) { return 0; }
void Chip::Pic18DataLoad(std::uint16_t, std::uint8_t) {}
void Chip::Pic18DataStartWrite(bool) {}
std::uint8_t Chip::Pic18DataWriteStatus() { return 0; }
std::uint8_t Chip::Pic18DataRead(std::uint16_t) { return 0; }
void Chip::Pic18DataEndWrite() {}

void Chip::DspicExecute(std::uint32_t) {}
std::uint16_t Chip::DspicReadVisi() { return 0; }
void Chip::DspicReadCode(std::uint32_t instructions[4]) {
  for (int i = 0; i < 4; ++i) instructions[i] = 0;
}
std::uint16_t Chip::DspicReadWord() { return 0; }
void Chip::DspicReadData(std::uint8_t bytes[8]) {
  for (int i = 0; i < 8; ++i) bytes[i] = 0;
}
void Chip::DspicLoadCode(const std::uint32_t[4]) {}
void Chip::DspicLoadConfig(std::uint16_t) {}
void Chip::DspicLoadData(const std::uint8_t[8]) {}
void Chip::DspicStartWrite() {}
void Chip::DspicSetWriteAddress(bool, std::uint32_t) {}

}  // namespace zentrix
