#include "device/DeviceCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/TargetDevice.h"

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
  EXPECT_EQ(FindDevice("dspic30f4013"), 71);
  EXPECT_EQ(FindDevice("PIC16F84AB"), -1);
  EXPECT_EQ(FindDevice(""), -1);
  EXPECT_EQ(FindDeviceEntry(-1), nullptr);
  EXPECT_EQ(FindDeviceEntry(72), nullptr);
  EXPECT_EQ(kDeviceCatalogue[kDefaultDeviceIndex].name, "PIC16F84A");
}

TEST(DeviceCatalogueTest, SeventyOneDevicesAreOffered) {
  int offered = 0;
  for (int index = -1; index <= kDeviceCount; ++index) offered += IsOfferedInMenu(index) ? 1 : 0;
  EXPECT_EQ(offered, 71);
  EXPECT_FALSE(IsOfferedInMenu(FindDevice("PIC16F946")));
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
    EXPECT_GT(p.programWait, 0);
    EXPECT_GT(p.eraseWait, 0);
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

// One device of each row of the parameter table, against the values of that table.
TEST(DeviceCatalogueTest, ProgrammingParametersByClass) {
  struct Row {
    const char* device;
    DeviceClass deviceClass;
    int programWait, eraseWait, classWait, rowWords;
    std::uint8_t endProgram, chipErase, beginProgram;
  };
  const Row rows[] = {
      {"PIC16F84A", DeviceClass::Pic16F84A, 100, 100, 0, 0, 0x17, 0x1F, 0x18},
      {"PIC16F877", DeviceClass::Pic16F84A, 20, 100, 0, 0, 0x17, 0x1F, 0x18},
      {"PIC16F84", DeviceClass::Pic16F84, 100, 100, 0, 0, 0x17, 0x1F, 0x18},
      {"PIC16F716", DeviceClass::Pic16F716, 20, 60, 0, 0, 0x0E, 0x09, 0x18},
      {"PIC16F76", DeviceClass::Pic16F7x, 10, 100, 30, 0, 0x0E, 0x09, 0x18},
      {"PIC16F648A", DeviceClass::Pic16F62xA, 25, 60, 60, 0, 0x17, 0x1F, 0x08},
      {"PIC16F874A", DeviceClass::Pic16F87xA, 80, 80, 0, 8, 0x17, 0x1F, 0x18},
      {"PIC12F683", DeviceClass::Pic16F91x, 30, 60, 0, 4, 0x0A, 0x1F, 0x18},
      {"PIC16F946", DeviceClass::Pic16F91x, 30, 60, 0, 8, 0x0A, 0x1F, 0x18},
      {"PIC16F819", DeviceClass::Pic16F818, 10, 80, 10, 4, 0x17, 0x1F, 0x18},
      {"PIC16F676", DeviceClass::Pic12F629, 20, 80, 0, 0, 0x0A, 0x1F, 0x18},
      {"PIC16F54", DeviceClass::Pic16F54, 20, 100, 0, 0, 0x0E, 0x1F, 0x18},
      {"PIC12F509", DeviceClass::Pic12F508, 20, 100, 0, 0, 0x0E, 0x1F, 0x18},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    const DeviceEntry& entry = *FindDeviceEntry(FindDevice(row.device));
    EXPECT_EQ(entry.deviceClass, row.deviceClass);
    EXPECT_EQ(entry.midRange.programWait, row.programWait);
    EXPECT_EQ(entry.midRange.eraseWait, row.eraseWait);
    EXPECT_EQ(entry.midRange.classWait, row.classWait);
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
