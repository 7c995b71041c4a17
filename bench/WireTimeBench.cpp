// How close each operation comes to what the wire and the chip allow.
//
// For every device below, a full image of pseudo-random content is written,
// read and compared against the simulated programmer. The simulator counts the
// bytes both ways and the wait units the host asked for; at 38400 baud with 10
// bits per byte that is the operation's modelled time on a real link. The
// physical limit is the payload alone (the image's bytes, one way) plus the
// chip's own programming time (the waits), so the ratio is the protocol's
// overhead: 1.00 would be a link that carries nothing but data.

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"
#include "device/TargetDevice.h"
#include "link/ProgrammerPort.h"
#include "sim/InProcessSerialDevice.h"
#include "sim/Programmer.h"

namespace {

using namespace vorel;

constexpr double kSecondsPerByte = 10.0 / 38400.0;
constexpr double kSecondsPerWaitUnit = 100e-6;

// Host pauses are real time on a real link, but no part of the wire's limit.
class CountingSleeper : public ISleeper {
 public:
  void Sleep(std::chrono::milliseconds duration) override { total += duration; }
  std::chrono::milliseconds total{0};
};

struct Rig {
  explicit Rig(const std::string& name) {
    programmer = std::make_unique<zentrix::Programmer>(zentrix::CreateChip(name));
    port = std::make_unique<CProgrammerPort>(nullptr, std::make_unique<zentrix::InProcessSerialDevice>(*programmer));
    port->SetPathResolver([](std::string_view path) { return std::string(path); });
    port->Open("COM1: baud=38400 parity=N data=8 stop=1");
    // The calibrated chips keep their own OSCCAL word, which the random image does not hold.
    options.skipCalibrationCompare = 1;
    device = CreateDevice(FindDevice(name), port.get(), &options, nullptr);
    device->SetSleeper(&sleeper);
    device->Prepare();
  }
  zentrix::TrafficStats Snapshot() const { return programmer->Stats(); }

  ProgrammerOptions options;
  CountingSleeper sleeper;
  std::unique_ptr<zentrix::Programmer> programmer;
  std::unique_ptr<CProgrammerPort> port;
  std::unique_ptr<CTargetDevice> device;
};

// Bytes a program word takes on the wire at the least.
double PayloadBytesPerWord(const MemoryLayout& layout) { return layout.programWordBits > 16 ? 3.0 : 2.0; }

void FillRandom(MemoryImage& image, const MemoryLayout& layout) {
  std::mt19937 random(12345);
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    image.SetProgramAt(i, random() & BlankValue(layout.programWordBits));
}

struct Row {
  const char* operation;
  double modelled;
  double limit;
  double wall;
  double pauses;
};

void Print(const std::string& device, const Row& row) {
  char ratio[16] = "-";
  if (row.limit > 0) std::snprintf(ratio, sizeof ratio, "%.2f", row.modelled / row.limit);
  std::printf("%-14s %-8s %9.2f %9.2f %7s %10.1f %8.1f\n", device.c_str(), row.operation, row.modelled, row.limit, ratio,
              row.wall * 1e3, row.pauses);
}

template <typename Operation>
Row Measure(const char* name, Rig& rig, double payloadBytes, Operation operation) {
  const zentrix::TrafficStats before = rig.Snapshot();
  const auto pausesBefore = rig.sleeper.total;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = operation();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const zentrix::TrafficStats after = rig.Snapshot();
  const double bytes = static_cast<double>(after.hostBytes - before.hostBytes + after.programmerBytes -
                                           before.programmerBytes);
  const double waits = static_cast<double>(after.waitUnits - before.waitUnits) * kSecondsPerWaitUnit;
  if (!ok) std::printf("  (%s failed)\n", name);
  return {name, bytes * kSecondsPerByte + waits, payloadBytes * kSecondsPerByte + waits, wall,
          std::chrono::duration<double>(rig.sleeper.total - pausesBefore).count()};
}

}  // namespace

int main() {
  const char* devices[] = {"PIC12F508", "PIC12F629", "PIC16F84A",  "PIC16F628A",  "PIC16F690",
                           "PIC16F877A", "PIC16F877", "PIC18F452", "PIC18F4550", "dsPIC30F4013"};
  std::printf("%-14s %-8s %9s %9s %7s %10s %8s\n", "device", "op", "modelled", "limit", "ratio", "host ms",
              "pauses");
  std::printf("%-14s %-8s %9s %9s %7s %10s %8s\n", "", "", "s", "s", "", "", "s");
  for (const char* name : devices) {
    Rig rig(name);
    const MemoryLayout& layout = rig.device->Layout();
    MemoryImage image(&layout);
    FillRandom(image, layout);
    MemoryImage readBack(&layout);
    CompareResult compare;
    const double payload = layout.programWords * PayloadBytesPerWord(layout);

    Print(name, Measure("erase", rig, 0, [&] { return rig.device->Erase(); }));
    Print(name, Measure("write", rig, payload, [&] { return rig.device->WriteProgram(image.Program()); }));
    Print(name, Measure("read", rig, payload, [&] { return rig.device->ReadProgram(readBack.Program()); }));
    Print(name, Measure("compare", rig, payload,
                        [&] { return rig.device->CompareProgram(image.Program(), &compare) && compare.match; }));
  }
  std::printf("\nmodelled: bytes both ways x 10 bits / 38400 baud + wait units x 100 us\n"
              "limit:    the image's bytes one way at the same rate + the same waits\n"
              "host ms:  wall time of the host code against the in-process simulator\n"
              "pauses:   host-side pauses the device asked for (not in the limit)\n");
  return 0;
}
