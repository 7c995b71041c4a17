#include "sim/ChipState.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "messages/Messages.h"
#include "sim/BusPartsState.h"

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
    error = vorel::TrFormat("状態は %s のもので、%s のものではありません",
                            TextExcerpt(state["device"].get<std::string>()).c_str(), std::string(chip.Name()).c_str());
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
  static const Json kNoExtra = Json::object();
  return chip.LoadExtra(state.contains("extra") ? state["extra"] : kNoExtra, error);
}

namespace {

constexpr std::string_view kChipKeys[] = {"device", "program", "config", "data", "extra"};
constexpr std::string_view kBusKey = "bus";

bool IsChipKey(std::string_view key) {
  return std::find(std::begin(kChipKeys), std::end(kChipKeys), key) != std::end(kChipKeys);
}

}  // namespace

bool LoadStateText(Chip& chip, const std::string& text, std::string& error, I2cEeprom* i2c, SpiEeprom* spi) {
  std::vector<StateMember> members;
  bool notObject = false;
  if (!SplitStateText(text, members, notObject)) {
    error = notObject ? vorel::Tr("状態が JSON のオブジェクトではありません")
                      : vorel::Tr("状態が正しい JSON ではありません");
    return false;
  }
  // Only this program's keys become JSON values; the others stay text.
  Json state = Json::object();
  for (const StateMember& member : members) {
    if (!IsChipKey(member.key) && member.key != kBusKey) continue;
    if (member.depth > kMaxOwnDepth) {
      error = vorel::TrFormat("\"%s\" の入れ子が %d 段より深くなっています", TextExcerpt(member.key).c_str(),
                              kMaxOwnDepth);
      return false;
    }
    state[member.key] = Json::parse(member.text);
  }
  return LoadState(chip, state, error) && LoadBusParts(i2c, spi, state, error);
}

bool LoadStateFile(Chip& chip, const std::string& path, bool& missing, std::string& error, I2cEeprom* i2c,
                   SpiEeprom* spi) {
  std::string text;
  if (!ReadStateText(path, text, missing, error)) return false;
  if (missing) return true;
  if (LoadStateText(chip, text, error, i2c, spi)) return true;
  error = path + ": " + error;
  return false;
}

std::string StateFileText(const Chip& chip, const std::string& oldText, const I2cEeprom* i2c, const SpiEeprom* spi) {
  Json state;
  SaveState(chip, state);
  const bool ownBus = i2c || spi;
  if (ownBus) SaveBusParts(i2c, spi, state);
  // One key a line, each array on one line: readable, and diffable line by area. The chip's
  // keys first, in their order, then the bus parts', then the others as they were.
  std::string text = "{\n";
  const auto line = [&text](const std::string& key, const std::string& value) {
    text += std::string(text.size() > 2 ? ",\n" : "") + " " + key + ": " + value;
  };
  for (std::string_view key : kChipKeys) line(Json(std::string(key)).dump(), state[std::string(key)].dump());
  if (ownBus) line(Json(std::string(kBusKey)).dump(), state[std::string(kBusKey)].dump());
  std::vector<StateMember> members;
  bool notObject = false;
  // A text that is not an object keeps nothing: it is replaced.
  if (SplitStateText(oldText, members, notObject)) {
    for (const StateMember& member : members) {
      if (IsChipKey(member.key) || (ownBus && member.key == kBusKey)) continue;
      line(member.keyText, member.text);
    }
  }
  return text + "\n}\n";
}

bool SaveStateFile(const Chip& chip, const std::string& path, std::string& error, const I2cEeprom* i2c,
                   const SpiEeprom* spi) {
  std::string old;
  bool missing = false;
  std::string ignored;
  if (!ReadStateText(path, old, missing, ignored)) old.clear();  // unreadable: replaced
  return WriteFileAtomically(path, StateFileText(chip, old, i2c, spi), error);
}

}  // namespace zentrix
