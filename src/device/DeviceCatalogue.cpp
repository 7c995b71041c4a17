#include "device/DeviceCatalogue.h"

namespace vorel {

namespace {

using C = DeviceClass;

// Programming parameters by class: programWait, eraseWait, command table, class wait, rowWords, OSCCAL addresses.
constexpr MidRangeParameters kPic16F84A{100, 100, &kMidRangeCommands};
constexpr MidRangeParameters kPic16F87x{20, 100, &kMidRangeCommands};
constexpr MidRangeParameters kPic16F84{100, 100, &kMidRangeCommands};
constexpr MidRangeParameters kPic16F716{20, 60, &kEnd0EChipErase09Commands};
constexpr MidRangeParameters kPic16F7x{10, 100, &kEnd0EChipErase09Commands, 30};
constexpr MidRangeParameters kPic16F62xA{25, 60, &kBegin08Commands, 60};
constexpr MidRangeParameters kPic16F87xA{80, 80, &kMidRangeCommands, 0, 8};
constexpr MidRangeParameters kPic16F91xRow4{30, 60, &kEnd0ACommands, 0, 4};
constexpr MidRangeParameters kPic16F91xRow8{30, 60, &kEnd0ACommands, 0, 8};
constexpr MidRangeParameters kPic16F818{10, 80, &kMidRangeCommands, 10, 4};
constexpr MidRangeParameters kPic12F629{20, 80, &kEnd0ACommands, 0, 0, 0x3FF};
constexpr MidRangeParameters kPic16F54{20, 100, &kEnd0ECommands};
constexpr MidRangeParameters kPic12F508{20, 100, &kEnd0ECommands, 0, 0, 0x1FF, 0x204};
constexpr MidRangeParameters kPic12F509{20, 100, &kEnd0ECommands, 0, 0, 0x3FF, 0x404};
// The PIC18F and dsPIC30F classes carry their own parameters.
constexpr MidRangeParameters kOwnParameters{};

bool IsBaseline(DeviceClass deviceClass) { return deviceClass == C::Pic16F54 || deviceClass == C::Pic12F508; }

HexListFormat Format(std::int32_t valueDigits, std::int32_t valueBits, std::uint32_t firstAddress,
                     std::int32_t addressDigits, std::int32_t addressStep, bool showAscii,
                     std::int32_t addressWidth, std::int32_t valueWidth, std::int32_t asciiWidth) {
  return {valueDigits, valueBits, firstAddress, addressDigits, addressStep, showAscii,
          addressWidth, valueWidth, asciiWidth, 8};
}

}  // namespace

// Columns: name, class, family, pins, program words, config words, data size, device ID, parameters,
// revision bits (the low bits of the ID word that are the silicon revision; 5 unless given).
const std::array<DeviceEntry, kDeviceCount> kDeviceCatalogue{{
    {"PIC12F508", C::Pic12F508, 0, 8, 512, 1, 0, 0x0000, kPic12F508},
    {"PIC12F509", C::Pic12F508, 0, 8, 1024, 1, 0, 0x0000, kPic12F509},
    {"PIC12F629", C::Pic12F629, 0, 8, 1024, 8, 128, 0x0F80, kPic12F629},
    {"PIC12F635", C::Pic16F91x, 0, 8, 1024, 10, 128, 0x0FA0, kPic16F91xRow4},
    {"PIC12F675", C::Pic12F629, 0, 8, 1024, 8, 128, 0x0FC0, kPic12F629},
    {"PIC12F683", C::Pic16F91x, 0, 8, 2048, 9, 256, 0x0460, kPic16F91xRow4},
    {"PIC16F54", C::Pic16F54, 0, 18, 512, 1, 0, 0x0000, kPic16F54},
    {"PIC16F73", C::Pic16F7x, 0, 28, 4096, 8, 0, 0x0600, kPic16F7x},
    {"PIC16F74", C::Pic16F7x, 0, 40, 4096, 8, 0, 0x0620, kPic16F7x},
    {"PIC16F76", C::Pic16F7x, 0, 28, 8192, 8, 0, 0x0640, kPic16F7x},
    {"PIC16F77", C::Pic16F7x, 0, 40, 8192, 8, 0, 0x0660, kPic16F7x},
    {"PIC16F84", C::Pic16F84, 0, 18, 1024, 8, 64, 0x0000, kPic16F84},
    {"PIC16F84A", C::Pic16F84A, 0, 18, 1024, 8, 64, 0x0560, kPic16F84A},
    {"PIC16F627A", C::Pic16F62xA, 0, 18, 1024, 8, 128, 0x1040, kPic16F62xA},
    {"PIC16F628A", C::Pic16F62xA, 0, 18, 2048, 8, 128, 0x1060, kPic16F62xA},
    {"PIC16F630", C::Pic12F629, 0, 14, 1024, 8, 128, 0x10C0, kPic12F629},
    {"PIC16F631", C::Pic16F91x, 0, 20, 1024, 9, 128, 0x1420, kPic16F91xRow4},
    {"PIC16F636", C::Pic16F91x, 0, 14, 2048, 10, 256, 0x10A0, kPic16F91xRow4},
    {"PIC16F639", C::Pic16F91x, 0, 20, 2048, 10, 256, 0x10A0, kPic16F91xRow4},
    {"PIC16F648A", C::Pic16F62xA, 0, 18, 4096, 8, 256, 0x1100, kPic16F62xA},
    {"PIC16F676", C::Pic12F629, 0, 14, 1024, 8, 128, 0x10E0, kPic12F629},
    {"PIC16F677", C::Pic16F91x, 0, 20, 2048, 9, 256, 0x1440, kPic16F91xRow4},
    {"PIC16F684", C::Pic16F91x, 0, 14, 2048, 9, 256, 0x1080, kPic16F91xRow4},
    {"PIC16F685", C::Pic16F91x, 0, 20, 4096, 9, 256, 0x04A0, kPic16F91xRow4},
    {"PIC16F687", C::Pic16F91x, 0, 20, 2048, 9, 256, 0x1320, kPic16F91xRow4},
    {"PIC16F688", C::Pic16F91x, 0, 14, 4096, 9, 256, 0x1180, kPic16F91xRow4},
    {"PIC16F689", C::Pic16F91x, 0, 20, 4096, 9, 256, 0x1340, kPic16F91xRow4},
    {"PIC16F690", C::Pic16F91x, 0, 20, 4096, 9, 256, 0x1400, kPic16F91xRow4},
    {"PIC16F716", C::Pic16F716, 0, 18, 2048, 8, 0, 0x1140, kPic16F716},
    {"PIC16F818", C::Pic16F818, 0, 18, 1024, 8, 128, 0x04C0, kPic16F818, 4},
    {"PIC16F819", C::Pic16F818, 0, 18, 2048, 8, 256, 0x04E0, kPic16F818, 4},
    {"PIC16F873", C::Pic16F84A, 0, 28, 4096, 8, 128, 0x0960, kPic16F87x},
    {"PIC16F873A", C::Pic16F87xA, 0, 28, 4096, 8, 128, 0x0E40, kPic16F87xA, 4},
    {"PIC16F874", C::Pic16F84A, 0, 40, 4096, 8, 128, 0x0920, kPic16F87x},
    {"PIC16F874A", C::Pic16F87xA, 0, 40, 4096, 8, 128, 0x0E60, kPic16F87xA, 4},
    {"PIC16F876", C::Pic16F84A, 0, 28, 8192, 8, 256, 0x09E0, kPic16F87x},
    {"PIC16F876A", C::Pic16F87xA, 0, 28, 8192, 8, 256, 0x0E00, kPic16F87xA, 4},
    {"PIC16F877", C::Pic16F84A, 0, 40, 8192, 8, 256, 0x09A0, kPic16F87x},
    {"PIC16F877A", C::Pic16F87xA, 0, 40, 8192, 8, 256, 0x0E20, kPic16F87xA, 4},
    {"PIC16F913", C::Pic16F91x, 0, 28, 4096, 10, 256, 0x13E0, kPic16F91xRow4, 4},
    {"PIC16F914", C::Pic16F91x, 0, 40, 4096, 10, 256, 0x13C0, kPic16F91xRow4, 4},
    {"PIC16F916", C::Pic16F91x, 0, 28, 8192, 10, 256, 0x13A0, kPic16F91xRow8, 4},
    {"PIC16F917", C::Pic16F91x, 0, 40, 8192, 10, 256, 0x1380, kPic16F91xRow8, 4},
    {"PIC16F946", C::Pic16F91x, 0, 64, 8192, 10, 256, 0x1460, kPic16F91xRow8, 4},
    {"PIC18F242", C::Pic18FXX2, 1, 28, 8192, 14, 256, 0x0480, kOwnParameters},
    {"PIC18F248", C::Pic18FXX2, 1, 28, 8192, 14, 256, 0x0800, kOwnParameters},
    {"PIC18F252", C::Pic18FXX2, 1, 28, 16384, 14, 256, 0x0400, kOwnParameters},
    {"PIC18F258", C::Pic18FXX2, 1, 28, 16384, 14, 256, 0x0840, kOwnParameters},
    {"PIC18F442", C::Pic18FXX2, 1, 40, 8192, 14, 256, 0x04A0, kOwnParameters},
    {"PIC18F448", C::Pic18FXX2, 1, 40, 8192, 14, 256, 0x0820, kOwnParameters},
    {"PIC18F452", C::Pic18FXX2, 1, 40, 16384, 14, 256, 0x0420, kOwnParameters},
    {"PIC18F458", C::Pic18FXX2, 1, 40, 16384, 14, 256, 0x0860, kOwnParameters},
    {"PIC18F1220", C::Pic18F1220, 1, 18, 2048, 14, 256, 0x07E0, kOwnParameters},
    {"PIC18F1320", C::Pic18F1220, 1, 18, 4096, 14, 256, 0x07C0, kOwnParameters},
    {"PIC18F2220", C::Pic18F1220, 1, 28, 2048, 14, 256, 0x0580, kOwnParameters},
    {"PIC18F2320", C::Pic18F1220, 1, 28, 4096, 14, 256, 0x0500, kOwnParameters},
    {"PIC18F2431", C::Pic18F2431, 1, 28, 8192, 14, 256, 0x08C0, kOwnParameters},
    {"PIC18F2550", C::Pic18F2550, 1, 28, 16384, 14, 256, 0x1240, kOwnParameters},
    {"PIC18F4220", C::Pic18F1220, 1, 40, 2048, 14, 256, 0x05A0, kOwnParameters},
    {"PIC18F4320", C::Pic18F1220, 1, 40, 4096, 14, 256, 0x0520, kOwnParameters},
    {"PIC18F4550", C::Pic18F2550, 1, 40, 16384, 14, 256, 0x1200, kOwnParameters},
    {"dsPIC30F2010", C::DsPic30F4012, 2, 28, 4096, 7, 1024, 0x0040, kOwnParameters, 0},
    {"dsPIC30F2011", C::DsPic30F, 2, 18, 4096, 7, 0, 0x0240, kOwnParameters, 0},
    {"dsPIC30F2012", C::DsPic30F, 2, 28, 4096, 7, 0, 0x0241, kOwnParameters, 0},
    {"dsPIC30F3010", C::DsPic30F, 2, 28, 8192, 7, 1024, 0x01C0, kOwnParameters, 0},
    {"dsPIC30F3011", C::DsPic30F, 2, 40, 8192, 7, 1024, 0x01C1, kOwnParameters, 0},
    {"dsPIC30F3012", C::DsPic30F, 2, 18, 8192, 7, 1024, 0x00C1, kOwnParameters, 0},
    {"dsPIC30F3013", C::DsPic30F, 2, 28, 8192, 7, 1024, 0x00C3, kOwnParameters, 0},
    {"dsPIC30F3014", C::DsPic30F, 2, 40, 8192, 7, 1024, 0x0160, kOwnParameters, 0},
    {"dsPIC30F4011", C::DsPic30F4012, 2, 40, 16384, 7, 1024, 0x0101, kOwnParameters, 0},
    {"dsPIC30F4012", C::DsPic30F4012, 2, 28, 16384, 7, 1024, 0x0100, kOwnParameters, 0},
    {"dsPIC30F4013", C::DsPic30F, 2, 40, 16384, 7, 1024, 0x0141, kOwnParameters, 0},
}};

const DeviceEntry* FindDeviceEntry(int index) {
  if (index < 0 || index >= kDeviceCount) return nullptr;
  return &kDeviceCatalogue[static_cast<std::size_t>(index)];
}

int FindDevice(std::string_view name) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (int index = 0; index < kDeviceCount; ++index) {
    const std::string_view candidate = kDeviceCatalogue[static_cast<std::size_t>(index)].name;
    if (candidate.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i) same = lower(candidate[i]) == lower(name[i]);
    if (same) return index;
  }
  return -1;
}

bool IsOfferedInMenu(int index) { return FindDeviceEntry(index) != nullptr && index != kUnofferedDeviceIndex; }

MemoryLayout CatalogueLayout(const DeviceEntry& entry) {
  MemoryLayout layout;
  layout.name = std::string(entry.name);
  layout.family = entry.family;
  layout.deviceId = entry.deviceId;
  layout.revisionMask = RevisionMask(entry);
  layout.pinCount = entry.pinCount;
  layout.programWords = entry.programWords;
  layout.configWords = entry.configWords;
  layout.dataSize = entry.dataSize;
  layout.programBase = 0;
  layout.dataWordBits = 8;
  switch (entry.family) {
    case 0: {
      const bool baseline = IsBaseline(entry.deviceClass);
      const std::int32_t bits = baseline ? 12 : 14;
      const std::int32_t digits = baseline ? 3 : 4;
      layout.programWordBits = bits;
      layout.configWordBits = bits;
      layout.configBase = baseline ? 0xFFF : 0x2000;
      layout.programList = Format(digits, bits, 0, 4, 1, true, 40, 40, 100);
      layout.configList = Format(digits, bits, layout.configBase, 4, 1, true, 40, 40, 100);
      layout.dataList = Format(2, 8, 0, 4, 1, true, 40, 40, 100);
      break;
    }
    case 1:
      layout.programWordBits = 16;
      layout.configWordBits = 8;
      layout.configBase = 0x300000;
      layout.programList = Format(4, 16, 0, 6, 1, false, 50, 50, 0);
      layout.configList = Format(2, 8, layout.configBase, 6, 1, true, 50, 30, 100);
      layout.dataList = Format(2, 8, 0, 6, 1, true, 50, 30, 100);
      break;
    default:
      layout.programWordBits = 24;
      layout.configWordBits = 16;
      layout.configBase = 0xF80000;
      layout.dataBase = 0x800000 - entry.dataSize;
      layout.programList = Format(6, 24, layout.programBase, 6, 1, false, 50, 60, 0);
      layout.configList = Format(4, 16, layout.configBase, 6, 2, false, 50, 60, 100);
      layout.dataList = Format(2, 8, layout.dataBase, 6, 1, true, 50, 30, 100);
      break;
  }
  return layout;
}

}  // namespace vorel
