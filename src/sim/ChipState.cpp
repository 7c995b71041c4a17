#include "sim/ChipState.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "messages/Messages.h"

namespace zentrix {
namespace {

using Json = nlohmann::json;

constexpr std::pair<Area, const char*> kAreas[] = {
    {Area::Program, "program"}, {Area::Config, "config"}, {Area::Data, "data"}};

}  // namespace

void SaveState(const Chip& chip, Json& state) {
  state = Json::object();
  state["device"] = std::string(chip.Name());
  for (auto [area, key] : kAreas) {
    Json cells = Json::array();
    for (std::size_t i = 0; i < chip.Size(area); ++i) cells.push_back(chip.Peek(area, i));
    state[key] = std::move(cells);
  }
  Json extra = Json::object();
  chip.SaveExtra(extra);
  state["extra"] = std::move(extra);
}

bool LoadState(Chip& chip, const Json& state, std::string& error) {
  if (!state.is_object()) {
    error = vorel::Tr("状態が JSON のオブジェクトではありません");
    return false;
  }
  if (!state.contains("device")) {
    error = vorel::Tr("\"device\" がありません");
    return false;
  }
  if (!state["device"].is_string()) {
    error = vorel::Tr("\"device\" が文字列ではありません");
    return false;
  }
  if (state["device"].get<std::string>() != chip.Name()) {
    error = vorel::TrFormat("状態は %s のもので、%s のものではありません", state["device"].get<std::string>().c_str(),
                            std::string(chip.Name()).c_str());
    return false;
  }
  for (auto [area, key] : kAreas) {
    const std::size_t size = chip.Size(area);
    if (!state.contains(key) || !state[key].is_array() || state[key].size() != size) {
      error = vorel::TrFormat("\"%s\" は %zu 個の整数の配列でなければなりません", key, size);
      return false;
    }
    const std::uint32_t maximum = chip.Blank(area);
    for (std::size_t i = 0; i < size; ++i) {
      const Json& cell = state[key][i];
      if (!cell.is_number_integer() || cell.get<std::int64_t>() < 0 || cell.get<std::int64_t>() > maximum) {
        error = vorel::TrFormat("\"%s\"[%zu] は 0 から %u までの整数でなければなりません", key, i, maximum);
        return false;
      }
    }
  }
  for (auto [area, key] : kAreas) {
    for (std::size_t i = 0; i < chip.Size(area); ++i) chip.Poke(area, i, state[key][i].get<std::uint32_t>());
  }
  // The chip checks what it holds beyond the areas, and what no programming can change.
  const Json extra = state.contains("extra") ? state["extra"] : Json::object();
  return chip.LoadExtra(extra, error);
}

void KeepOtherKeys(const std::string& path, Json& state) {
  std::string text;
  bool missing = false;
  std::string ignored;
  if (!ReadStateText(path, text, missing, ignored) || missing) return;
  const Json old = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!old.is_object()) return;
  for (const auto& [key, value] : old.items()) {
    if (!state.contains(key)) state[key] = value;
  }
}

bool SaveStateFile(const Chip& chip, const std::string& path, std::string& error) {
  Json state;
  SaveState(chip, state);
  KeepOtherKeys(path, state);
  // One key a line, each array on one line: readable, and diffable line by area. The
  // chip's keys first, in their order, then the others.
  constexpr std::string_view kChipKeys[] = {"device", "program", "config", "data", "extra"};
  std::string text = "{\n";
  const auto line = [&text](const std::string& key, const Json& value) {
    text += std::string(text.size() > 2 ? ",\n" : "") + " " + Json(key).dump() + ": " + value.dump();
  };
  for (std::string_view key : kChipKeys) line(std::string(key), state[std::string(key)]);
  for (const auto& [key, value] : state.items()) {
    if (std::find(std::begin(kChipKeys), std::end(kChipKeys), key) == std::end(kChipKeys)) line(key, value);
  }
  text += "\n}\n";
  return WriteFileAtomically(path, text, error);
}

bool LoadStateFile(Chip& chip, const std::string& path, bool& missing, std::string& error) {
  std::string text;
  if (!ReadStateText(path, text, missing, error)) return false;
  if (missing) return true;
  const Json state = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (state.is_discarded()) {
    error = vorel::TrFormat("%s は正しい JSON ではありません", path.c_str());
    return false;
  }
  if (!LoadState(chip, state, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace zentrix
