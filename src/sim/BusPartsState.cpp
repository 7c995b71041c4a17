#include "sim/BusPartsState.h"

#include <nlohmann/json.hpp>

#include "messages/Messages.h"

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
  // A part that is not attached is checked on a stand-in, which is then dropped.
  I2cEeprom i2cCheck;
  SpiEeprom spiCheck;
  if (bus.contains("i2cEeprom") && !(i2c ? *i2c : i2cCheck).Load(bus["i2cEeprom"], error)) return false;
  if (bus.contains("spiEeprom") && !(spi ? *spi : spiCheck).Load(bus["spiEeprom"], error)) return false;
  return true;
}

}  // namespace zentrix
