#include "sim/BusPartsState.h"

#include <nlohmann/json.hpp>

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
    error = "\"bus\" must be an object";
    return false;
  }
  if (i2c && bus.contains("i2cEeprom") && !i2c->Load(bus["i2cEeprom"], error)) return false;
  if (spi && bus.contains("spiEeprom") && !spi->Load(bus["spiEeprom"], error)) return false;
  return true;
}

}  // namespace zentrix
