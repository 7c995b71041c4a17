#include "device/Checksum.h"

#include "device/DeviceCatalogue.h"
#include "link/TextFormat.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// The 14-bit devices' configuration word at 0x2007; the 12-bit devices' only one at 0xFFF.
constexpr std::size_t kMidRangeConfigWord = 7;

std::uint32_t ByteSum(std::uint32_t value, int bytes) {
  std::uint32_t sum = 0;
  for (int b = 0; b < bytes; ++b) sum += (value >> (8 * b)) & 0xFF;
  return sum;
}

}  // namespace

std::uint16_t ProgramChecksum(const MemoryImage& image) {
  const MemoryLayout& layout = *image.Layout();
  const std::uint32_t programMask = BlankValue(layout.programWordBits);
  const std::uint32_t configMask = BlankValue(layout.configWordBits);
  std::uint32_t sum = 0;
  switch (layout.family) {
    case Family::Pic18:
      for (std::uint32_t i = 0; i < layout.programWords; ++i) sum += ByteSum(image.ProgramAt(i) & programMask, 2);
      // The configuration bytes; the ID locations after them do not count.
      for (std::uint32_t i = 0; i < ConfigRegisterWords(layout); ++i) sum += image.ConfigAt(i) & configMask;
      break;
    case Family::DsPic30:
      for (std::uint32_t i = 0; i < layout.programWords; ++i) sum += ByteSum(image.ProgramAt(i) & programMask, 3);
      for (std::uint32_t i = 0; i < layout.configWords; ++i) sum += ByteSum(image.ConfigAt(i) & configMask, 2);
      break;
    case Family::Pic16: {
      for (std::uint32_t i = 0; i < layout.programWords; ++i) sum += image.ProgramAt(i) & programMask;
      const std::size_t word = layout.configWords > kMidRangeConfigWord ? kMidRangeConfigWord : 0;
      if (layout.configWords > 0) sum += image.ConfigAt(word) & configMask;
      // The second configuration word, on the chips that have one.
      const DeviceEntry* entry = FindDeviceEntry(FindDevice(layout.name));
      if (word > 0 && entry && ConfigWordAt(*entry, static_cast<std::uint32_t>(word + 1)))
        sum += image.ConfigAt(word + 1) & configMask;
      break;
    }
  }
  return static_cast<std::uint16_t>(sum);
}

std::string ChecksumText(std::uint16_t checksum) { return TrFormat("チェックサム : %04XH", unsigned{checksum}); }

}  // namespace vorel
