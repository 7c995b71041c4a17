// The catalogue rows of the PIC18F and dsPIC30F devices, and the class each one is
// built as: a device built as its sibling class would erase, write or compare with
// the wrong sequence, masks or option, and nothing else would show it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>

#include "device/DeviceCatalogue.h"
#include "families/DsPic30Devices.h"
#include "families/Pic18Devices.h"

namespace vorel {
namespace {

struct Row {
  const char* name;
  std::type_index built;
  std::int32_t pins;
  std::uint32_t programWords;
  std::uint32_t dataSize;
  std::uint16_t deviceId;
};

template <typename Device>
std::type_index Built() {
  return typeid(FinalDevice<Device>);
}

TEST(Pic18DsPicCatalogueTest, RowsAndTheClassesBuiltForThem) {
  const Row rows[] = {
      {"PIC18F242", Built<CPic18FXX2>(), 28, 8192, 256, 0x0480},
      {"PIC18F248", Built<CPic18FXX2>(), 28, 8192, 256, 0x0800},
      {"PIC18F252", Built<CPic18FXX2>(), 28, 16384, 256, 0x0400},
      {"PIC18F258", Built<CPic18FXX2>(), 28, 16384, 256, 0x0840},
      {"PIC18F442", Built<CPic18FXX2>(), 40, 8192, 256, 0x04A0},
      {"PIC18F448", Built<CPic18FXX2>(), 40, 8192, 256, 0x0820},
      {"PIC18F452", Built<CPic18FXX2>(), 40, 16384, 256, 0x0420},
      {"PIC18F458", Built<CPic18FXX2>(), 40, 16384, 256, 0x0860},
      {"PIC18F1220", Built<CPic18F1220>(), 18, 2048, 256, 0x07E0},
      {"PIC18F1320", Built<CPic18F1220>(), 18, 4096, 256, 0x07C0},
      {"PIC18F2220", Built<CPic18F1220>(), 28, 2048, 256, 0x0580},
      {"PIC18F2320", Built<CPic18F1220>(), 28, 4096, 256, 0x0500},
      {"PIC18F2420", Built<CPic18F2550>(), 28, 8192, 256, 0x1140},
      {"PIC18F2431", Built<CPic18F2431>(), 28, 8192, 256, 0x08C0},
      {"PIC18F2455", Built<CPic18F2550>(), 28, 12288, 256, 0x1260},
      {"PIC18F2520", Built<CPic18F2550>(), 28, 16384, 256, 0x1100},
      {"PIC18F2525", Built<CPic18F2550>(), 28, 24576, 1024, 0x0CC0},
      {"PIC18F2550", Built<CPic18F2550>(), 28, 16384, 256, 0x1240},
      {"PIC18F2620", Built<CPic18F2550>(), 28, 32768, 1024, 0x0C80},
      {"PIC18F4220", Built<CPic18F1220>(), 40, 2048, 256, 0x05A0},
      {"PIC18F4320", Built<CPic18F1220>(), 40, 4096, 256, 0x0520},
      {"PIC18F4420", Built<CPic18F2550>(), 40, 8192, 256, 0x10C0},
      {"PIC18F4455", Built<CPic18F2550>(), 40, 12288, 256, 0x1220},
      {"PIC18F4520", Built<CPic18F2550>(), 40, 16384, 256, 0x1080},
      {"PIC18F4525", Built<CPic18F2550>(), 40, 24576, 1024, 0x0C40},
      {"PIC18F4550", Built<CPic18F2550>(), 40, 16384, 256, 0x1200},
      {"PIC18F4620", Built<CPic18F2550>(), 40, 32768, 1024, 0x0C00},
      {"dsPIC30F2010", Built<CDsPic30F4012>(), 28, 4096, 1024, 0x0040},
      {"dsPIC30F2011", Built<CDsPic30F>(), 18, 4096, 0, 0x0240},
      {"dsPIC30F2012", Built<CDsPic30F>(), 28, 4096, 0, 0x0241},
      {"dsPIC30F3010", Built<CDsPic30F>(), 28, 8192, 1024, 0x01C0},
      {"dsPIC30F3011", Built<CDsPic30F>(), 40, 8192, 1024, 0x01C1},
      {"dsPIC30F3012", Built<CDsPic30F>(), 18, 8192, 1024, 0x00C1},
      {"dsPIC30F3013", Built<CDsPic30F>(), 28, 8192, 1024, 0x00C3},
      {"dsPIC30F3014", Built<CDsPic30F>(), 40, 8192, 1024, 0x0160},
      {"dsPIC30F4011", Built<CDsPic30F4012>(), 40, 16384, 1024, 0x0101},
      {"dsPIC30F4012", Built<CDsPic30F4012>(), 28, 16384, 1024, 0x0100},
      {"dsPIC30F4013", Built<CDsPic30F>(), 40, 16384, 1024, 0x0141},
  };
  ProgrammerOptions options;
  int listed = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int index = FindDevice(row.name);
    const DeviceEntry* entry = FindDeviceEntry(index);
    ASSERT_NE(entry, nullptr);
    const bool pic18 = std::string_view(row.name).starts_with("PIC18");
    EXPECT_EQ(entry->family, pic18 ? Family::Pic18 : Family::DsPic30);
    EXPECT_EQ(entry->pinCount, row.pins);
    EXPECT_EQ(entry->programWords, row.programWords);
    EXPECT_EQ(entry->configWords, pic18 ? 14u : 7u);
    EXPECT_EQ(entry->dataSize, row.dataSize);
    EXPECT_EQ(entry->deviceId, row.deviceId);
    const std::unique_ptr<CTargetDevice> device = CreateDevice(index, nullptr, &options, nullptr);
    ASSERT_NE(device, nullptr);
    const CTargetDevice& built = *device;
    EXPECT_EQ(std::type_index(typeid(built)), row.built);
    ++listed;
  }
  int catalogued = 0;
  for (const DeviceEntry& entry : kDeviceCatalogue) catalogued += entry.family != Family::Pic16 ? 1 : 0;
  EXPECT_EQ(listed, catalogued);  // every PIC18F and dsPIC30F row is here
}

}  // namespace
}  // namespace vorel
