// Every chip the simulator can seat. A new family adds its table lookup here.
#include "sim/Chip.h"
#include "sim/DspicChip.h"
#include "sim/DspicChipTable.h"
#include "sim/IcspChip.h"
#include "sim/IcspChipTable.h"
#include "sim/Pic18Chip.h"
#include "sim/Pic18ChipTable.h"

namespace zentrix {

std::unique_ptr<Chip> CreateChip(std::string_view name) {
  if (const IcspChipRow* row = FindIcspChipRow(name)) {
    if (row->core == IcspCore::Baseline) return std::make_unique<BaselineChip>(*row);
    return std::make_unique<MidrangeChip>(*row);
  }
  if (const Pic18ChipRow* row = FindPic18ChipRow(name)) return std::make_unique<Pic18Chip>(*row);
  if (const DspicChipRow* row = FindDspicChipRow(name)) return std::make_unique<DspicChip>(*row);
  return nullptr;
}

std::vector<std::string> ChipNames() {
  std::vector<std::string> names;
  for (const IcspChipRow& row : IcspChipRows()) names.emplace_back(row.name);
  for (const Pic18ChipRow& row : Pic18ChipRows()) names.emplace_back(row.name);
  for (const DspicChipRow& row : DspicChipRows()) names.emplace_back(row.name);
  return names;
}

}  // namespace zentrix
