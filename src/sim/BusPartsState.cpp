#include "sim/BusPartsState.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"
#include "sim/ChipState.h"

namespace zentrix {

void SaveBusParts(const I2cEeprom* i2c, const SpiEeprom* spi, nlohmann::json& state) {
  nlohmann::json bus = nlohmann::json::object();
  if (i2c) i2c->Save(bus["i2cEeprom"]);
  if (spi) spi->Save(bus["spiEeprom"]);
  state["bus"] = std::move(bus);
}

bool LoadBusParts(I2cEeprom* i2c, SpiEeprom* spi, const nlohmann::json& state, std::string& error) {
  if (!state.is_object() || !state.contains("bus")) return true;
  const nlohmann::json& bus = state["bus"];
  if (!bus.is_object()) {
    error = vorel::Tr("\"bus\" はオブジェクトでなければなりません");
    return false;
  }
  if (i2c && bus.contains("i2cEeprom") && !i2c->Load(bus["i2cEeprom"], error)) return false;
  if (spi && bus.contains("spiEeprom") && !spi->Load(bus["spiEeprom"], error)) return false;
  return true;
}

bool LoadBusPartsFile(I2cEeprom* i2c, SpiEeprom* spi, const std::string& path, std::string& error) {
  std::string text;
  bool missing = false;
  if (!ReadStateText(path, text, missing, error)) return false;
  if (missing) return true;
  const nlohmann::json state = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (state.is_discarded()) {
    error = vorel::TrFormat("%s は正しい JSON ではありません", path.c_str());
    return false;
  }
  if (!LoadBusParts(i2c, spi, state, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

bool SaveStateFileWithBusParts(const Chip& chip, const I2cEeprom* i2c, const SpiEeprom* spi,
                               const std::string& path, std::string& error) {
  nlohmann::json state;
  SaveState(chip, state);
  SaveBusParts(i2c, spi, state);
  KeepOtherKeys(path, state);
  return WriteFileAtomically(path, state.dump(1) + "\n", error);
}

}  // namespace zentrix
