#include "cli/BlankCheck.h"

#include <algorithm>

#include "messages/Messages.h"
#include "operations/ReportTexts.h"

namespace vorel {

namespace {

// Program words on the bits a word holds; the oscillator calibration word of the
// calibration classes is the chip's own and is passed over, as a compare passes it over.
bool CheckProgram(CTargetDevice& device, const DeviceEntry& entry, std::vector<NotBlank>& found) {
  const MemoryLayout& layout = device.Layout();
  MemoryImage read(&layout);
  if (!device.ReadProgram(read.Program())) return false;
  const std::uint32_t blank = BlankValue(layout.programWordBits);
  const std::uint32_t oscCal = entry.midRange.oscCalAddress;
  NotBlank area{Tr("プログラムメモリー")};
  for (std::uint32_t i = 0; i < layout.programWords; ++i) {
    if (oscCal != 0 && i == oscCal) continue;
    if ((read.ProgramAt(i) & blank) == blank) continue;
    if (area.count++ == 0) area.firstAddress = i;
  }
  if (area.count > 0) found.push_back(area);
  return true;
}

// Configuration memory holds the device ID, calibration bits and bits that read as 0, and
// which of them a family compares is the family's own knowledge: so the family's compare
// runs against an image of the erased chip. That is not all ones: an erased configuration
// holds the values the chip's documents give it (CONFIG1L of an erased PIC18F4550 reads 00).
// Each difference the compare reports is counted and then taken into the image, until the
// compare matches; a configuration area has a handful of elements.
bool CheckConfig(CTargetDevice& device, const DeviceEntry& entry, std::vector<NotBlank>& found) {
  const MemoryLayout& layout = device.Layout();
  MemoryImage expected(&layout);
  for (std::uint32_t i = 0; i < layout.configWords; ++i) expected.SetConfigAt(i, ErasedConfig(entry, i));
  const auto step = static_cast<std::uint32_t>(std::max(layout.configList.addressStep, 1));
  std::vector<bool> taken(layout.configWords, false);
  NotBlank area{Tr("コンフィグレーションメモリー")};
  for (;;) {
    CompareResult result;
    if (!device.CompareConfig(expected.Config(), &result) || !result.done) return false;
    if (result.match) break;
    const std::uint32_t index = (result.address - layout.configBase) / step;
    const bool known = result.address >= layout.configBase && index < layout.configWords;
    if (known && taken[index]) break;  // a value the compare never accepts: counted once already
    if (area.count++ == 0) area.firstAddress = result.address;
    if (!known) break;
    taken[index] = true;
    expected.SetConfigAt(index, result.actual);
  }
  if (area.count > 0) found.push_back(area);
  return true;
}

bool CheckData(CTargetDevice& device, std::vector<NotBlank>& found) {
  const MemoryLayout& layout = device.Layout();
  MemoryImage read(&layout);
  if (!device.ReadData(read.Data())) return false;
  const std::uint32_t blank = BlankValue(layout.dataWordBits);
  NotBlank area{Tr("データメモリー")};
  area.bytes = true;
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) {
    if (read.DataAt(i) == blank) continue;
    if (area.count++ == 0) area.firstAddress = layout.dataBase + i;
  }
  if (area.count > 0) found.push_back(area);
  return true;
}

}  // namespace

bool CheckBlank(CTargetDevice& device, const DeviceEntry& entry, const AreaSet& areas, std::vector<NotBlank>& found,
                std::string& error) {
  found.clear();
  const bool ok = (!areas.program || CheckProgram(device, entry, found)) &&
                  (!areas.config || CheckConfig(device, entry, found)) && (!areas.data || CheckData(device, found));
  if (!ok) error = Tr(kReadFailedText);
  return ok;
}

std::string NotBlankText(const NotBlank& area) {
  if (area.bytes)
    return TrNFormat("%s: %04XH からブランクではありません (イレースされていないバイト %u 個)",
                     "%s: %04XH からブランクではありません (イレースされていないバイト %u 個)", area.count,
                     area.area.c_str(), area.firstAddress, area.count);
  return TrNFormat("%s: %04XH からブランクではありません (イレースされていないワード %u 個)",
                   "%s: %04XH からブランクではありません (イレースされていないワード %u 個)", area.count,
                   area.area.c_str(), area.firstAddress, area.count);
}

}  // namespace vorel
