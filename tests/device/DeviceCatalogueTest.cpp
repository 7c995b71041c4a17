#include "device/DeviceCatalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <tuple>

#include "device/TargetDevice.h"

#include <gputils/ConfigDefaults.h>

namespace vorel {
namespace {

TEST(DeviceCatalogueTest, NamesAreUniqueAndFoundByName) {
  std::set<std::string_view> names;
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& entry = *FindDeviceEntry(index);
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_EQ(FindDevice(entry.name), index);
  }
  EXPECT_EQ(FindDevice("PIC16F84A"), 12);
  EXPECT_EQ(FindDevice("pic16f84a"), 12);
  EXPECT_EQ(FindDevice("dspic30f4013"), kDeviceCount - 1);
  EXPECT_EQ(FindDevice("PIC16F84AB"), -1);
  EXPECT_EQ(FindDevice(""), -1);
  EXPECT_EQ(FindDeviceEntry(-1), nullptr);
  EXPECT_EQ(FindDeviceEntry(kDeviceCount), nullptr);
  EXPECT_EQ(kDeviceCatalogue[kDefaultDeviceIndex].name, "PIC16F84A");
}

// The menu lists the devices by name: by family prefix ("PIC16F"), then part number in numeric
// order, then suffix ("A").
TEST(DeviceCatalogueTest, RowsAreInMenuOrder) {
  const auto key = [](std::string_view name) {
    const std::size_t digits = name.find('F', name.find_first_of("0123456789")) + 1;
    const std::size_t end = std::min(name.find_first_not_of("0123456789", digits), name.size());
    return std::tuple(name.substr(0, digits), end - digits, name.substr(digits));
  };
  for (int index = 1; index < kDeviceCount; ++index) {
    const std::string_view before = kDeviceCatalogue[static_cast<std::size_t>(index - 1)].name;
    const std::string_view name = kDeviceCatalogue[static_cast<std::size_t>(index)].name;
    EXPECT_LT(key(before), key(name)) << before << " before " << name;
  }
}

TEST(DeviceCatalogueTest, RowsKeepTheInvariantsTheAlgorithmsRelyOn) {
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    SCOPED_TRACE(std::string(entry.name));
    // Reads and compares go in blocks of 64.
    EXPECT_EQ(entry.programWords % 64, 0u);
    EXPECT_EQ(entry.dataSize % 64, 0u);
    if (entry.family != Family::Pic16) continue;
    const MidRangeParameters& p = entry.midRange;
    ASSERT_NE(p.commands, nullptr);
    EXPECT_GT(p.times.program.wait, 0);
    EXPECT_GT(p.times.erase.wait, 0);
    switch (entry.deviceClass) {
      case DeviceClass::Pic16F87xA:
      case DeviceClass::Pic16F91x:
      case DeviceClass::Pic16F818:
        EXPECT_TRUE(p.rowWords == 4 || p.rowWords == 8);
        EXPECT_EQ(entry.programWords % p.rowWords, 0u);
        break;
      case DeviceClass::Pic12F629:
        EXPECT_EQ(p.oscCalAddress, entry.programWords - 1);
        break;
      case DeviceClass::Pic12F508:
        EXPECT_EQ(p.oscCalAddress, entry.programWords - 1);
        EXPECT_EQ(p.backupOscCalAddress, entry.programWords + 4);
        break;
      default:
        EXPECT_EQ(p.rowWords, 0);
        break;
    }
  }
}

// One device of each row of the parameter table, against the values of that table; the waits
// are those that meet the chips' documented minimum times.
TEST(DeviceCatalogueTest, ProgrammingParametersByClass) {
  struct Row {
    const char* device;
    DeviceClass deviceClass;
    int programWait, dataWait, eraseWait, rowEraseWait, rowWords;
    std::uint8_t endProgram, chipErase, beginProgram;
  };
  const Row rows[] = {
      {"PIC16F84A", DeviceClass::Pic16F84A, 100, 100, 100, 0, 0, 0x17, 0x1F, 0x18},
      {"PIC16F877", DeviceClass::Pic16F84A, 40, 40, 100, 0, 0, 0x17, 0x1F, 0x18},
      {"PIC16F84", DeviceClass::Pic16F84, 200, 200, 200, 0, 0, 0x17, 0x1F, 0x18},
      {"PIC16F716", DeviceClass::Pic16F716, 20, 0, 60, 0, 0, 0x0E, 0x09, 0x18},
      {"PIC16F76", DeviceClass::Pic16F7x, 10, 0, 300, 0, 0, 0x0E, 0x09, 0x18},
      {"PIC16F648A", DeviceClass::Pic16F62xA, 40, 60, 60, 0, 0, 0x17, 0x1F, 0x08},
      {"PIC16F874A", DeviceClass::Pic16F87xA, 100, 100, 100, 0, 8, 0x17, 0x1F, 0x18},
      {"PIC12F683", DeviceClass::Pic16F91x, 30, 60, 60, 0, 4, 0x0A, 0x1F, 0x18},
      {"PIC16F946", DeviceClass::Pic16F91x, 30, 60, 60, 0, 8, 0x0A, 0x1F, 0x18},
      {"PIC16F819", DeviceClass::Pic16F818, 10, 10, 80, 10, 4, 0x17, 0x1F, 0x18},
      {"PIC16F676", DeviceClass::Pic12F629, 20, 60, 80, 0, 0, 0x0A, 0x1F, 0x18},
      {"PIC16F54", DeviceClass::Pic16F54, 20, 0, 100, 0, 0, 0x0E, 0x1F, 0x18},
      {"PIC12F509", DeviceClass::Pic12F508, 20, 0, 100, 0, 0, 0x0E, 0x1F, 0x18},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    const DeviceEntry& entry = *FindDeviceEntry(FindDevice(row.device));
    const CycleTimes& times = entry.midRange.times;
    EXPECT_EQ(entry.deviceClass, row.deviceClass);
    EXPECT_EQ(times.program.wait, row.programWait);
    EXPECT_EQ(times.config.wait, row.programWait);  // configuration words are programmed as program words
    EXPECT_EQ(times.data.wait, row.dataWait);
    EXPECT_EQ(times.erase.wait, row.eraseWait);
    EXPECT_EQ(times.rowErase.wait, row.rowEraseWait);
    EXPECT_EQ(entry.midRange.rowWords, row.rowWords);
    EXPECT_EQ(entry.midRange.commands->cmdEndProgram, row.endProgram);
    EXPECT_EQ(entry.midRange.commands->cmdChipErase, row.chipErase);
    EXPECT_EQ(entry.midRange.commands->cmdBeginProgram, row.beginProgram);
  }
  const IcspCommandTable& t = kMidRangeCommands;
  const std::uint8_t defaults[] = {t.cmdLoadConfig,  t.cmdLoadProgram,  t.cmdReadProgram,     t.cmdIncrementAddress,
                                   t.cmdBeginEraseProgram, t.cmdBeginErase, t.cmdBeginProgram, t.cmdEndProgram,
                                   t.cmdLoadData,    t.cmdReadData,     t.cmdBulkEraseProgram, t.cmdBulkEraseData,
                                   t.cmdChipErase};
  const std::uint8_t expected[] = {0x00, 0x02, 0x04, 0x06, 0x08, 0x08, 0x18, 0x17, 0x03, 0x05, 0x09, 0x0B, 0x1F};
  for (std::size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(defaults[i], expected[i]) << i;
  EXPECT_EQ(FindDeviceEntry(FindDevice("PIC12F508"))->midRange.backupOscCalAddress, 0x204);
  EXPECT_EQ(FindDeviceEntry(FindDevice("PIC12F509"))->midRange.backupOscCalAddress, 0x404);
}

// Every cycle the host times, class by class: the wait it sends, the documented minimum and the
// document. A wait below its minimum programs cells that may lose their data later.
TEST(DeviceCatalogueTest, EveryCycleWaitMeetsItsDocumentedMinimum) {
  struct Cycle {
    const char* name;
    CycleTime CycleTimes::*time;
    bool oneByte;  // sent as one wait byte (block engine, timed commands, held PIC18F clock)
  };
  const Cycle cycles[] = {{"program", &CycleTimes::program, true}, {"config", &CycleTimes::config, true},
                          {"data", &CycleTimes::data, true},       {"erase", &CycleTimes::erase, false},
                          {"row erase", &CycleTimes::rowErase, true}};
  std::set<std::string> printed;
  int timed = 0;
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    const CycleTimes* times = TimesOf(entry);
    if (times == nullptr) {
      EXPECT_EQ(entry.family, Family::DsPic30);  // the programmer times its writes
      continue;
    }
    for (const Cycle& cycle : cycles) {
      const CycleTime& time = times->*cycle.time;
      if (time.wait == 0) continue;
      ++timed;
      const std::string row = std::to_string(static_cast<int>(entry.deviceClass)) + " " + cycle.name + " " +
                              std::to_string(time.wait) + " " + std::string(time.source);
      SCOPED_TRACE(std::string(entry.name) + " " + cycle.name + ": wait " + std::to_string(time.wait) + ", minimum " +
                   std::to_string(time.minimum) + " (" + std::string(time.source) + ")");
      if (printed.insert(row).second) {
        std::printf("%-11s %-9s wait %3u  minimum %3u  %s\n", std::string(entry.name).c_str(), cycle.name, time.wait,
                    time.minimum, std::string(time.source).c_str());
      }
      EXPECT_GT(time.minimum, 0);
      EXPECT_GE(time.wait, time.minimum);
      EXPECT_FALSE(time.source.empty());
      if (cycle.oneByte) {
        EXPECT_LE(time.wait, 255);
      }
    }
    // Every class programs and erases; the chips with data EEPROM write it.
    EXPECT_GT(times->program.wait, 0) << entry.name;
    EXPECT_GT(times->config.wait, 0) << entry.name;
    EXPECT_GT(times->erase.wait, 0) << entry.name;
    const bool polledData = entry.family == Family::Pic18 && entry.deviceClass != DeviceClass::Pic18F1220;
    if (entry.dataSize > 0 && !polledData) {
      EXPECT_GT(times->data.wait, 0) << entry.name;
    }
  }
  EXPECT_GT(timed, 0);
}

// The erased configuration comes from gputils for every chip it knows: a chip missing from the
// generated table would silently be taken as erased to all ones.
TEST(DeviceCatalogueTest, GputilsDescribesTheConfigurationOfEveryPic12Pic16AndPic18Chip) {
  for (const DeviceEntry& entry : kDeviceCatalogue) {
    SCOPED_TRACE(std::string(entry.name));
    const std::span<const gputils::ConfigWord> words = gputils::FindChipConfig(entry.name);
    if (entry.family == Family::DsPic30) {
      EXPECT_TRUE(words.empty());
      for (std::uint32_t i = 0; i < entry.configWords; ++i) EXPECT_EQ(ErasedConfig(entry, i), kDsPic30ErasedConfig[i]);
      continue;
    }
    const MemoryLayout layout = CatalogueLayout(entry);
    ASSERT_FALSE(words.empty());
    for (const gputils::ConfigWord& word : words) {
      ASSERT_GE(word.address, layout.configBase);
      ASSERT_LT(word.address, layout.configBase + entry.configWords);
    }
  }
}

TEST(DeviceCatalogueTest, LayoutsByWordWidth) {
  struct Case {
    const char* device;
    int programBits, configBits;
    std::uint32_t configBase, dataBase;
    int programDigits, addressDigits, configStep;
    bool programAscii;
  };
  const Case cases[] = {
      {"PIC16F84A", 14, 14, 0x2000, 0, 4, 4, 1, true},
      {"PIC12F509", 12, 12, 0xFFF, 0, 3, 4, 1, true},
      {"PIC18F452", 16, 8, 0x300000, 0, 4, 6, 1, false},
      {"dsPIC30F4013", 24, 16, 0xF80000, 0x7FFC00, 6, 6, 2, false},
      {"dsPIC30F2011", 24, 16, 0xF80000, 0x800000, 6, 6, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const DeviceEntry& entry = *FindDeviceEntry(FindDevice(c.device));
    const MemoryLayout layout = CatalogueLayout(entry);
    EXPECT_EQ(layout.name, c.device);
    EXPECT_EQ(layout.programWordBits, c.programBits);
    EXPECT_EQ(layout.configWordBits, c.configBits);
    EXPECT_EQ(layout.dataWordBits, 8);
    EXPECT_EQ(layout.configBase, c.configBase);
    EXPECT_EQ(layout.configList.firstAddress, c.configBase);
    EXPECT_EQ(layout.dataBase, c.dataBase);
    EXPECT_EQ(layout.programList.valueDigits, c.programDigits);
    EXPECT_EQ(layout.programList.valueBits, c.programBits);
    EXPECT_EQ(layout.programList.addressDigits, c.addressDigits);
    EXPECT_EQ(layout.configList.addressStep, c.configStep);
    EXPECT_EQ(layout.programList.showAscii, c.programAscii);
    EXPECT_EQ(layout.dataList.valueBits, 8);
    EXPECT_EQ(layout.programWords, entry.programWords);
    // PIC18F: the eight ID locations follow the configuration bytes.
    EXPECT_EQ(layout.configWords, entry.configWords + (entry.family == Family::Pic18 ? 8 : 0));
    EXPECT_EQ(ConfigElementAddress(layout, layout.configWords - 1),
              entry.family == Family::Pic18 ? 0x200007 : c.configBase + (entry.configWords - 1) * c.configStep);
    EXPECT_EQ(layout.dataSize, entry.dataSize);
    EXPECT_EQ(layout.deviceId, entry.deviceId);
    EXPECT_EQ(layout.pinCount, entry.pinCount);
  }
}

TEST(DeviceCatalogueTest, CreateDeviceBuildsEveryDevice) {
  ProgrammerOptions options;
  for (int index = 0; index < kDeviceCount; ++index) {
    const DeviceEntry& entry = *FindDeviceEntry(index);
    SCOPED_TRACE(std::string(entry.name));
    auto device = CreateDevice(index, nullptr, &options, nullptr);
    ASSERT_NE(device, nullptr);
    if (entry.family != Family::DsPic30) {  // the dsPIC30F one powers the target down
      EXPECT_TRUE(device->Prepare());
    }
    MemoryLayout layout;
    device->GetLayout(layout);
    EXPECT_EQ(layout.name, entry.name);
    EXPECT_EQ(layout.programWords, entry.programWords);
    EXPECT_EQ(layout.configBase, CatalogueLayout(entry).configBase);
  }
  EXPECT_EQ(CreateDevice(-1, nullptr, &options, nullptr), nullptr);
  EXPECT_EQ(CreateDevice(kDeviceCount, nullptr, &options, nullptr), nullptr);
}

}  // namespace
}  // namespace vorel
