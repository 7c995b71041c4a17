#include "support/ScriptedSerialDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vorel::test {

namespace {

template <typename F>
void ForEachToken(std::string_view text, F f) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ',' || text[pos] == '\n')) ++pos;
    std::size_t end = pos;
    while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\n') ++end;
    if (end > pos) f(text.substr(pos, end - pos));
    pos = end;
  }
}

std::uint8_t HexByte(std::string_view token) {
  const std::string text(token);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 16);
  if (*end != '\0' || value < 0 || value > 0xFF) throw std::invalid_argument("bad script byte: " + text);
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<std::uint8_t> Bytes(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  ForEachToken(hex, [&](std::string_view token) { bytes.push_back(HexByte(token)); });
  return bytes;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char hex[4];
  for (std::uint8_t byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", byte);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

ScriptedSerialDevice::ScriptedSerialDevice(std::string_view script) { Add(script); }

void ScriptedSerialDevice::Add(std::string_view script) {
  bool host = true;
  ForEachToken(script, [&](std::string_view token) {
    if (token == "H" || token == "P") {
      host = token == "H";
      return;
    }
    steps.push_back({host, HexByte(token)});
  });
}

bool ScriptedSerialDevice::Open(const std::string& path) {
  openedPaths.push_back(path);
  if (failOpen || std::find(absentPaths.begin(), absentPaths.end(), path) != absentPaths.end()) return false;
  open = true;
  return true;
}

bool ScriptedSerialDevice::Configure(const SerialMode& mode) {
  modes.push_back(mode);
  return true;
}

bool ScriptedSerialDevice::WriteByte(std::uint8_t byte) {
  if (!open || writeCount++ >= failWritesFrom) return false;
  written.push_back(byte);
  if (next < steps.size() && steps[next].host && steps[next].byte == byte && !diverged) {
    ++next;
  } else {
    diverged = true;  // from here on the programmer stays silent
  }
  return true;
}

int ScriptedSerialDevice::Read(std::uint8_t* buffer, std::size_t n) {
  readRequests.push_back(n);
  if (!open) return -1;
  std::size_t count = 0;
  while (!diverged && count < n && next < steps.size() && !steps[next].host) buffer[count++] = steps[next++].byte;
  return static_cast<int>(count);
}

bool ScriptedSerialDevice::BytesWaiting(std::size_t& count) {
  if (!open) return false;
  count = 0;
  for (std::size_t i = next; !diverged && i < steps.size() && !steps[i].host; ++i) ++count;
  return true;
}

std::vector<std::uint8_t> ScriptedSerialDevice::ExpectedHostBytes() const {
  std::vector<std::uint8_t> bytes;
  for (const Step& step : steps)
    if (step.host) bytes.push_back(step.byte);
  return bytes;
}

bool ScriptedSerialDevice::Done() const { return !diverged && next == steps.size(); }

}  // namespace vorel::test
