// libFuzzer target: the host against a hostile programmer. The first input byte chooses
// the device (any of the catalogue's), the second the operation and the options; the rest
// is every byte the "programmer" answers, whatever the host sends. The line answers at once
// or never (a time-out at once), so a whole operation runs in microseconds. An operation
// must end (libFuzzer's -timeout catches a hang), must not crash, and must not write outside
// the image: each area lives in a buffer of exactly its size, so the address sanitizer sees
// any byte past it.

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"
#include "device/OperationSeams.h"
#include "device/TargetDevice.h"
#include "link/ProgrammerPort.h"
#include "link/SerialDevice.h"
#include "link/Startup.h"

namespace {

using vorel::CompareResult;
using vorel::CTargetDevice;

// Replies come from the input, in reads of whatever size the host asks for; past its end
// the programmer is silent. Half the inputs also claim bytes are waiting now and then, which
// the operations' guard must refuse rather than read as answers.
class HostileLine : public vorel::ISerialDevice {
 public:
  HostileLine(const std::uint8_t* replies, std::size_t size, bool claimsWaiting)
      : replies(replies), size(size), claimsWaiting(claimsWaiting) {}

  bool Open(const std::string&) override { return open = true; }
  bool IsOpen() const override { return open; }
  bool Configure(const vorel::SerialMode&) override { return open; }
  void Purge() override {}
  bool WriteByte(std::uint8_t) override { return open; }
  int Read(std::uint8_t* buffer, std::size_t n) override {
    if (!open) return -1;
    std::size_t count = 0;
    while (count < n && next < size) buffer[count++] = replies[next++];
    return static_cast<int>(count);
  }
  bool BytesWaiting(std::size_t& count) override {
    count = claimsWaiting && next < size ? (replies[next] & 3) : 0;
    return open;
  }
  void Close() override { open = false; }

 private:
  const std::uint8_t* replies;
  std::size_t size;
  std::size_t next = 0;
  bool claimsWaiting;
  bool open = false;
};

class NoPause : public vorel::ISleeper {
 public:
  void Sleep(std::chrono::milliseconds) override {}
};

// Each area in a buffer of exactly its size.
struct Buffers {
  explicit Buffers(const vorel::MemoryLayout& layout)
      : program(layout.programWords * vorel::ElementSize(layout.programWordBits)),
        config(layout.configWords * vorel::ElementSize(layout.configWordBits)),
        data(layout.dataSize) {}
  std::vector<std::uint8_t> program, config, data;
};

bool Run(CTargetDevice& device, Buffers& buffers, unsigned operation, CompareResult& compare) {
  switch (operation % 10) {
    case 0: return device.Erase();
    case 1: return device.WriteProgram(buffers.program.data());
    case 2: return device.ReadProgram(buffers.program.data());
    case 3: return device.CompareProgram(buffers.program.data(), &compare);
    case 4: return device.WriteConfig(buffers.config.data());
    case 5: return device.ReadConfig(buffers.config.data());
    case 6: return device.CompareConfig(buffers.config.data(), &compare);
    case 7: return device.WriteData(buffers.data.data());
    case 8: return device.ReadData(buffers.data.data());
    default: return device.CompareData(buffers.data.data(), &compare);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int index = data[0] % vorel::kDeviceCount;
  const unsigned control = data[1];
  vorel::CProgrammerPort port(nullptr, std::make_unique<HostileLine>(data + 2, size - 2, control & 0x80));
  port.SetPathResolver([](std::string_view name) { return std::string(name); });
  port.Open("COM1: baud=38400 parity=N data=8 stop=1");
  if ((control & 0x40) && !vorel::CheckPresence(port)) return 0;

  vorel::ProgrammerOptions options;
  options.keepCalibration = (control >> 4) & 1;
  options.skipCalibrationCompare = (control >> 5) & 1;
  std::unique_ptr<CTargetDevice> device = vorel::CreateDevice(index, &port, &options, nullptr);
  if (!device) std::abort();  // every catalogue row has its class
  NoPause noPause;
  device->SetSleeper(&noPause);
  device->Prepare();

  const vorel::MemoryLayout& layout = device->Layout();
  Buffers buffers(layout);
  CompareResult compare;
  const bool ok = Run(*device, buffers, control & 0x0F, compare);
  // A compare verdict names an element of the area compared.
  if (ok && compare.done && !compare.match) {
    const std::uint32_t limit = std::max({layout.programWords, layout.configBase + layout.configWords,
                                          layout.dataBase + layout.dataSize, layout.dataSize});
    if (compare.address >= limit) std::abort();
  }
  return 0;
}
