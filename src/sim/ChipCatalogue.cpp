// Every chip the simulator can seat. A new family adds its table lookup here.
#include "sim/Chip.h"
#include "sim/IcspChip.h"
#include "sim/IcspChipTable.h"

namespace zentrix {

std::unique_ptr<Chip> CreateChip(std::string_view name) {
  if (const IcspChipRow* row = FindIcspChipRow(name)) {
    if (row->core == IcspCore::Baseline) return std::make_unique<BaselineChip>(*row);
    return std::make_unique<MidrangeChip>(*row);
  }
  return nullptr;
}

std::vector<std::string> ChipNames() {
  std::vector<std::string> names;
  for (const IcspChipRow& row : IcspChipRows()) names.emplace_back(row.name);
  return names;
}

}  // namespace zentrix
