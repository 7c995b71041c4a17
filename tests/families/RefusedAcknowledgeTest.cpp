// Every PIC18F and dsPIC30F operation ends cleanly when the programmer refuses
// an acknowledge: at the first command, in the middle and at the last
// acknowledge before the closing power-down. The operation reports false, the
// target is powered down, the progress is closed, the main window is enabled
// again and a compare leaves no verdict.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/TargetDevice.h"
#include "families/FamilyScripts.h"
#include "support/DeviceRecorders.h"

namespace vorel {
namespace {

using test::CommandScript;

constexpr std::uint8_t kCore = 0x0;

struct Source {
  explicit Source(const char* device) : layout(CatalogueLayout(*FindDeviceEntry(FindDevice(device)))), image(&layout) {}
  MemoryLayout layout;
  MemoryImage image;
};

struct Operation {
  std::string name;
  const char* device;
  CommandScript body;  // what a working programmer answers, up to the closing power-down
  std::shared_ptr<Source> source;
  std::function<bool(CTargetDevice&, MemoryImage&, CompareResult&)> run;
  bool compare = false;
  std::uint8_t skipBlank = 1;  // ProgrammerOptions::skipBlank
};

// Vpp first on the chips that can turn MCLR off (CONFIG3H bit 7).
CommandScript EnterPic18(bool mclrBit = false) {
  CommandScript s;
  mclrBit ? s.EnterVppFirst() : s.EnterVddFirst();
  return s;
}

CommandScript EnterDsPic(std::uint8_t option) {
  CommandScript s;
  s.PowerOffVddFirst().SetOption(option).PowerOnVddFirst();
  return s;
}

const std::vector<std::uint32_t> kResetVector{0x000000, 0x000000, 0x040100, 0x000000};

std::vector<Operation> Operations() {
  std::vector<Operation> operations;
  const auto write = [](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.WriteProgram(i.Program()); };
  const auto compareProgram = [](CTargetDevice& d, MemoryImage& i, CompareResult& c) {
    return d.CompareProgram(i.Program(), &c);
  };
  const auto writeConfig = [](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.WriteConfig(i.Config()); };
  const auto compareConfig = [](CTargetDevice& d, MemoryImage& i, CompareResult& c) {
    return d.CompareConfig(i.Config(), &c);
  };
  const auto writeData = [](CTargetDevice& d, MemoryImage& i, CompareResult&) { return d.WriteData(i.Data()); };
  const auto compareData = [](CTargetDevice& d, MemoryImage& i, CompareResult& c) {
    return d.CompareData(i.Data(), &c);
  };
  const auto erase = [](CTargetDevice& d, MemoryImage&, CompareResult&) { return d.Erase(); };

  {
    auto source = std::make_shared<Source>("PIC18F252");
    source->image.SetProgramAt(0x80, 0x0E12);
    CommandScript s = EnterPic18();
    test::Pic18Payloads(s, kCore, {0x8EA6, 0x8CA6, 0x86A6});
    test::TablePointer(s, 0x3C0006);
    test::Pic18Commands(s, {{0xC, 0x0040}, {kCore, 0x8EA6}, {kCore, 0x9CA6}});
    for (std::uint32_t p = 0; p < 4; ++p) {
      test::TablePointer(s, 0x100 + p * 8192);
      const std::uint16_t first = p == 0 ? 0x0E12 : 0xFFFF;
      test::Pic18Commands(s, {{0xD, first}, {0xD, 0xFFFF}, {0xD, 0xFFFF}, {std::uint8_t(p == 3 ? 0xF : 0xC), 0xFFFF}});
    }
    test::Pic18Wait(s, 0x22, 10);
    operations.push_back({"multi-panel write", "PIC18F252", s, source, write});
  }
  {
    CommandScript s = EnterPic18();
    test::TablePointer(s, 0);
    for (int block = 0; block < 16384 / 64; ++block) test::Pic18Read(s, 0x9, std::vector<std::uint8_t>(128, 0xFF));
    operations.push_back({"program compare", "PIC18F452", s, std::make_shared<Source>("PIC18F452"), compareProgram, true});
  }
  {
    auto source = std::make_shared<Source>("PIC18F2550");
    CommandScript s = EnterPic18(true);
    const std::uint8_t masks[] = {0x3F, 0xCF, 0x3F, 0x1F, 0x00, 0x87, 0xC5, 0x00, 0x0F, 0xC0, 0x0F, 0xE0, 0x0F, 0x40};
    for (std::uint32_t i : {0, 2, 4, 6, 8, 12, 10}) {  // the pair with WRTC last
      test::Pic18Payloads(s, kCore, {0x8EA6, 0x8CA6});
      test::TablePointer(s, 0x300000 + i);
      test::Pic18Commands(s, {{0xF, masks[i]}});
      test::Pic18Wait(s, 0x22, 50);
      test::Pic18Commands(s, {{kCore, 0x2AF6}, {0xF, static_cast<std::uint16_t>(masks[i + 1] << 8)}});
      test::Pic18Wait(s, 0x22, 50);
    }
    operations.push_back({"configuration write", "PIC18F2550", s, source, writeConfig});
  }
  {
    CommandScript s = EnterPic18(true);
    test::TablePointer(s, 0x300000);
    test::Pic18Read(s, 0x9, std::vector<std::uint8_t>(16, 0xFF));
    operations.push_back(
        {"configuration compare", "PIC18F2320", s, std::make_shared<Source>("PIC18F2320"), compareConfig, true});
  }
  {
    CommandScript s = EnterPic18(true);
    for (std::uint32_t i = 0; i < 256; ++i) {
      s.Command(0x26).Host({static_cast<std::uint8_t>(i), 0xFF}).Programmer({kAck});
      s.Command(0x29);
      test::Pic18Wait(s, 0x23, 50);
      s.Command(0x2C);
    }
    operations.push_back({"timed data write", "PIC18F1220", s, std::make_shared<Source>("PIC18F1220"), writeData});
  }
  {
    CommandScript s = EnterPic18(true);
    for (std::uint32_t i = 0; i < 256; ++i)
      s.Command(0x2B).Host({test::LowByte(i), test::MidByte(i)}).Programmer({0xFF});  // no acknowledge after the address
    operations.push_back({"data compare", "PIC18F4550", s, std::make_shared<Source>("PIC18F4550"), compareData, true});
  }
  {
    CommandScript s = EnterPic18(true);
    for (int pass = 0; pass < 2; ++pass) {
      s.PowerOffVddFirst();
      pass == 0 ? s.PowerOnVppFirst() : s.PowerOnVddFirst();
      test::TablePointer(s, 0x3C0004);
      test::Pic18Commands(s, {{0xC, 0x0080}, {kCore, 0x0000}, {kCore, 0x0000}});
      s.Wait(150);
    }
    operations.push_back({"two-pass erase", "PIC18F2431", s, std::make_shared<Source>("PIC18F2431"), erase});
  }
  {
    CommandScript s = EnterDsPic(0x07);
    test::DspicExecute(s, {0x000000, 0x000000, 0x040100, 0x000000, 0x2407FA, 0x883B0A});
    s.Command(0x38).PowerOffVddFirst();
    s.PowerOffVddFirst().SetOption(0x07).PowerOnVddFirst();
    for (std::uint16_t value : {0xC100, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003}) test::DspicLoadConfig(s, value);
    s.PowerOffVddFirst();
    operations.push_back({"dsPIC erase", "dsPIC30F4013", s, std::make_shared<Source>("dsPIC30F4013"), erase});
  }
  {
    CommandScript s = EnterDsPic(0x0F);
    std::vector<std::uint32_t> prepare = kResetVector;
    prepare.insert(prepare.end(), {0x200000, 0x880190, 0x200006});
    test::DspicExecute(s, prepare);
    for (int read = 0; read < 4096 / 4; ++read) {
      s.Command(0x32);
      for (int i = 0; i < 12; ++i) s.Programmer({0xFF});
    }
    operations.push_back({"dsPIC program compare", "dsPIC30F2012", s, std::make_shared<Source>("dsPIC30F2012"),
                          compareProgram, true});
  }
  {
    // A blank source expects the masks themselves; FGS bit 2 follows bit 1 on this group.
    CommandScript s = EnterDsPic(0x0F);
    std::vector<std::uint32_t> prepare = kResetVector;
    prepare.insert(prepare.end(), {0x200F80, 0x880190, 0xEB0300, 0xEB0380});
    test::DspicExecute(s, prepare);
    for (std::uint16_t value : {0xC71F, 0x803F, 0x87B3, 0x310F, 0x330F, 0x0007, 0xC003})
      s.Command(0x33).Programmer({test::LowByte(value), test::MidByte(value)});
    operations.push_back(
        {"dsPIC configuration compare", "dsPIC30F3010", s, std::make_shared<Source>("dsPIC30F3010"), compareConfig, true});
  }
  {
    CommandScript s = EnterDsPic(0x0F);
    test::DspicExecute(s, kResetVector);
    for (std::uint32_t row = 0; row < 1024; row += 32) {
      const std::uint32_t address = 0x7FFC00 + row;
      s.Command(0x3A).Host({test::HighByte(address), test::LowByte(address), test::MidByte(address)}).Programmer({kAck});
      for (int load = 0; load < 4; ++load) {
        s.Command(0x37);
        for (int i = 0; i < 8; ++i) s.Host({0xFF});
        s.Programmer({kAck});
      }
      s.Command(0x38);
    }
    // The literal write: blank rows are sent too.
    operations.push_back(
        {"dsPIC data write", "dsPIC30F2010", s, std::make_shared<Source>("dsPIC30F2010"), writeData, false, 0});
  }
  return operations;
}

struct Outcome {
  bool result;
  bool progressOpen;
  bool windowEnabled;
  std::uint8_t compareDone;
  std::vector<std::uint8_t> written;
  bool scriptDone;
};

Outcome RunOn(const Operation& op, const std::string& script) {
  test::ScriptedProgrammer programmer(script);
  ProgrammerOptions options;
  options.skipBlank = op.skipBlank;
  test::RecordingProgressView progress;
  test::RecordingMainWindow window;
  test::InstantSleeper sleeper;
  auto device = CreateDevice(FindDevice(op.device), programmer.port.get(), &options, &progress);
  device->SetMainWindow(&window);
  device->SetSleeper(&sleeper);
  CompareResult compare;
  compare.done = 1;  // a stale verdict from an earlier compare
  const bool result = op.run(*device, op.source->image, compare);
  return {result, progress.IsOpen(), window.IsEnabled(), compare.done, programmer.device->written,
          programmer.device->Done()};
}

TEST(RefusedAcknowledgeTest, ARefusedAcknowledgeEndsTheOperationCleanly) {
  for (const Operation& op : Operations()) {
    SCOPED_TRACE(op.name);
    CommandScript complete = op.body;
    complete.PowerOffVddFirst();
    const Outcome clean = RunOn(op, complete.Text());
    ASSERT_TRUE(clean.result);
    EXPECT_EQ(test::Hex(clean.written), test::Hex(test::ScriptedSerialDevice(complete.Text()).ExpectedHostBytes()));
    EXPECT_TRUE(clean.scriptDone);
    if (op.compare) {
      EXPECT_EQ(clean.compareDone, 1);
    }

    const int acks = static_cast<int>(test::CountAcks(op.body.Text()));
    for (int which : {0, acks / 2, -1}) {
      SCOPED_TRACE("acknowledge " + std::to_string(which) + " of " + std::to_string(acks));
      const Outcome failed = RunOn(op, test::WithNak(op.body.Text(), which));
      EXPECT_FALSE(failed.result);
      EXPECT_FALSE(failed.progressOpen);
      EXPECT_TRUE(failed.windowEnabled);
      if (op.compare) {
        EXPECT_EQ(failed.compareDone, 0);
      }
      ASSERT_FALSE(failed.written.empty());
      EXPECT_EQ(failed.written.back(), 0x06);  // powered down at the end
    }
  }
}

}  // namespace
}  // namespace vorel
