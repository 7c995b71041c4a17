// The key=value mode syntax of a definition string: "baud=38400 parity=N data=8 stop=1".

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <string>

#include "link/SerialDevice.h"

namespace vorel {

namespace {

bool ToInt(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool ApplySetting(std::string_view key, std::string_view value, SerialMode& mode) {
  const std::string name = Lower(key);
  // A rate the port cannot run must not leave it silently at its old speed.
  if (name == "baud")
    return ToInt(value, mode.baud) &&
           std::find(std::begin(kSerialBaudRates), std::end(kSerialBaudRates), mode.baud) != std::end(kSerialBaudRates);
  if (name == "parity") {
    if (value.size() != 1) return false;
    const char parity = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    if (std::string_view("NEOMS").find(parity) == std::string_view::npos) return false;
    mode.parity = parity;
    return true;
  }
  if (name == "data") return ToInt(value, mode.dataBits) && mode.dataBits >= 5 && mode.dataBits <= 8;
  if (name == "stop") {
    if (value == "1") mode.stopTenths = 10;
    else if (value == "1.5") mode.stopTenths = 15;
    else if (value == "2") mode.stopTenths = 20;
    else return false;
    return true;
  }
  return false;
}

}  // namespace

bool ParseSerialMode(std::string_view text, SerialMode& mode) {
  SerialMode parsed = mode;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view pair = text.substr(pos, end - pos);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos || !ApplySetting(pair.substr(0, equals), pair.substr(equals + 1), parsed))
      return false;
    pos = end;
  }
  mode = parsed;
  return true;
}

}  // namespace vorel
