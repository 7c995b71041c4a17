// vorel-cli write --erase --verify against zentrix-sim --timing over a pseudo-terminal, for
// one device of every class, with a small image (300 program words) and a full one (every
// program word and data byte), beside the limit of the 38400-baud line.
//
// The limit is what no protocol can beat: the payload's bytes both ways at 38400 baud with
// 10 bits a byte (the image's non-blank words, data bytes and configuration written, and one
// full read of the areas for the verify), plus the programming time of the cycles that carry
// data, in the chip's wait units of 100 µs. Erase and the host's pauses are not in it.
//
//   write_verify_bench --cli PATH --sim PATH [--jobs N] [--untimed] [DEVICE...]
//
// Each run has its own simulator and pseudo-terminal; runs go in parallel (--jobs, default:
// half the cores). The timed simulator paces every byte, so a run takes seconds to minutes;
// --untimed runs it answering at once, so that the wall time is the host's own.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"
#include "hexfile/HexFileWriter.h"

namespace {

using namespace vorel;

constexpr double kSecondsPerByte = 10.0 / 38400.0;
constexpr double kSecondsPerWaitUnit = 100e-6;
constexpr std::uint32_t kSmallWords = 300;

// One device of every class; where the measurements that led here were taken, that device.
const char* const kDevices[] = {"PIC16F84A",  "PIC16F84",   "PIC16F716",  "PIC16F77",   "PIC16F628A", "PIC12F629",
                                "PIC16F54",   "PIC12F508",  "PIC16F877A", "PIC16F690",  "PIC16F819",  "PIC18F452",
                                "PIC18F2431", "PIC18F1320", "PIC18F4550", "dsPIC30F4013", "dsPIC30F4012"};

const char* ClassName(DeviceClass c) {
  switch (c) {
    case DeviceClass::Pic16F84A: return "16F84A";
    case DeviceClass::Pic16F84: return "16F84";
    case DeviceClass::Pic16F716: return "16F716";
    case DeviceClass::Pic16F7x: return "16F7x";
    case DeviceClass::Pic16F62xA: return "16F62xA";
    case DeviceClass::Pic12F629: return "12F629";
    case DeviceClass::Pic16F54: return "16F54";
    case DeviceClass::Pic12F508: return "12F508";
    case DeviceClass::Pic16F87xA: return "16F87xA";
    case DeviceClass::Pic16F91x: return "16F91x";
    case DeviceClass::Pic16F818: return "16F818";
    case DeviceClass::Pic18FXX2: return "18FXX2";
    case DeviceClass::Pic18F2431: return "18F2431";
    case DeviceClass::Pic18F1220: return "18F1220";
    case DeviceClass::Pic18F2550: return "18F2550";
    case DeviceClass::DsPic30F: return "30F";
    case DeviceClass::DsPic30F4012: return "30F4012";
  }
  return "?";
}

// ---- images ----

MemoryImage MakeImage(const MemoryLayout& layout, bool full) {
  MemoryImage image(&layout);
  const std::uint32_t blank = BlankValue(layout.programWordBits);
  const std::uint32_t words = full ? layout.programWords : std::min(kSmallWords, layout.programWords);
  for (std::uint32_t i = 0; i < words; ++i) {
    const std::uint32_t value = (i * 0x9E3779B1u >> 7) & blank;
    image.SetProgramAt(i, value == blank ? value ^ 1 : value);
  }
  if (full)
    for (std::uint32_t i = 0; i < layout.dataSize; ++i) image.SetDataAt(i, (i ^ 0x5A) == 0xFF ? 0x00 : i ^ 0x5A);
  return image;
}

// ---- the limit ----

struct Limit {
  double payloadSeconds = 0;
  double programmingSeconds = 0;
  double Seconds() const { return payloadSeconds + programmingSeconds; }
};

Limit LimitOf(const DeviceEntry& entry, const MemoryLayout& layout, const MemoryImage& image, bool withData) {
  const std::uint32_t blank = BlankValue(layout.programWordBits);
  const auto programBlank = [&](std::uint32_t i) { return (image.ProgramAt(i) & blank) == blank; };
  const auto countCycles = [&](std::uint32_t wordsPerCycle) {
    std::uint32_t cycles = 0;
    for (std::uint32_t first = 0; first < layout.programWords; first += wordsPerCycle) {
      bool data = false;
      for (std::uint32_t i = first; i < first + wordsPerCycle && i < layout.programWords; ++i) data = data || !programBlank(i);
      cycles += data ? 1 : 0;
    }
    return cycles;
  };
  std::uint32_t nonBlankWords = 0;
  for (std::uint32_t i = 0; i < layout.programWords; ++i) nonBlankWords += programBlank(i) ? 0 : 1;
  std::uint32_t dataBytes = 0;
  if (withData)
    for (std::uint32_t i = 0; i < layout.dataSize; ++i) dataBytes += image.DataAt(i) != 0xFF ? 1 : 0;

  const double wordBytes = layout.programWordBits > 16 ? 3 : 2;
  const double programRead = layout.programWords * wordBytes;
  double configWritten = 0, configRead = 0, units = 0;
  // The cycles at the chips' documented minimum times (the catalogue's cycle times).
  const CycleTimes* times = TimesOf(entry);
  switch (layout.family) {
    case Family::Pic16: {
      const bool baseline = layout.programWordBits == 12;
      configWritten = baseline ? 2 : 5 * 2;  // 12-bit: the configuration word; 14-bit: IDs and the word
      configRead = layout.configWords * 2.0;
      const bool calibrated = entry.deviceClass == DeviceClass::Pic12F629 || entry.deviceClass == DeviceClass::Pic12F508;
      const std::uint32_t configCycles = baseline ? 1 : 5;
      std::uint32_t programCycles = nonBlankWords + (calibrated ? 1 : 0);  // the chip's own OSCCAL word
      if (entry.deviceClass == DeviceClass::Pic16F7x) programCycles = countCycles(2);
      if (entry.midRange.rowWords > 0) programCycles = countCycles(entry.midRange.rowWords);
      units = double(programCycles) * times->program.minimum + double(configCycles) * times->config.minimum +
              double(dataBytes) * times->data.minimum;
      break;
    }
    case Family::Pic18: {
      configWritten = configRead = 14;
      constexpr std::uint32_t kStatusWriteUnits = 50;  // a polled data EEPROM write, as the simulated chip takes it
      const std::uint32_t panels = std::max<std::uint32_t>(1, 2 * layout.programWords / 8192);
      std::uint32_t cycles = 0;
      if (entry.deviceClass == DeviceClass::Pic18F2550) {
        cycles = countCycles(16);
      } else if (entry.deviceClass == DeviceClass::Pic18F1220) {
        cycles = countCycles(4);
      } else {  // every panel's chunk at one offset in one cycle
        const std::uint32_t panelWords = layout.programWords / panels;
        for (std::uint32_t offset = 0; offset < panelWords; offset += 4) {
          bool data = false;
          for (std::uint32_t p = 0; p < panels; ++p)
            for (std::uint32_t i = 0; i < 4; ++i) data = data || !programBlank(p * panelWords + offset + i);
          cycles += data ? 1 : 0;
        }
      }
      const std::uint32_t dataUnits = times->data.wait > 0 ? times->data.minimum : kStatusWriteUnits;
      units = double(cycles) * times->program.minimum + 14.0 * times->config.minimum + double(dataBytes) * dataUnits;
      break;
    }
    case Family::DsPic30:
      configWritten = configRead = 7 * 2;
      units = 0;  // the simulated dsPIC30F's row and register writes take no time of their own
      break;
  }
  Limit limit;
  const double written = nonBlankWords * wordBytes + dataBytes + configWritten;
  const double read = programRead + (withData ? layout.dataSize : 0) + configRead;
  limit.payloadSeconds = (written + read) * kSecondsPerByte;
  limit.programmingSeconds = units * kSecondsPerWaitUnit;
  return limit;
}

// ---- running the programs ----

struct Result {
  std::string device;
  std::string className;
  bool full = false;
  std::uint32_t words = 0;
  bool ok = false;
  std::string failure;
  double wall = 0;
  double cpu = 0;
  double modelled = 0;  // the simulator's own count: bytes both ways and waits
  double line = 0;      // the bytes alone at 38400 baud
  double pauses = 0;    // the host's pauses as the simulator saw them
  Limit limit;
};

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

double JsonNumber(const std::string& text, const std::string& key) {
  const std::size_t at = text.find("\"" + key + "\"");
  if (at == std::string::npos) return 0;
  const std::size_t colon = text.find(':', at);
  return colon == std::string::npos ? 0 : std::strtod(text.c_str() + colon + 1, nullptr);
}

// Runs `args` with the run's own ports folder, where vorel-cli keeps its power-down stamps.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd, const std::string& portsFolder) {
  std::vector<std::string> environment{"VOREL_PORTS_DIR=" + portsFolder};
  for (char** variable = environ; *variable; ++variable)
    if (std::strncmp(*variable, "VOREL_PORTS_DIR=", 16) != 0) environment.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (stdoutFd >= 0) ::dup2(stdoutFd, STDOUT_FILENO);
  const int null = ::open("/dev/null", O_RDWR);
  if (stdoutFd < 0) ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDIN_FILENO);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// Reads the simulator's "ready PATH" line; false after the time-out.
bool AwaitReady(int fd, std::chrono::seconds timeout) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  return line.rfind("ready ", 0) == 0;
}

Result RunOne(const std::string& cli, const std::string& sim, const DeviceEntry& entry, bool full, bool timed) {
  Result result;
  result.device = std::string(entry.name);
  result.className = ClassName(entry.deviceClass);
  result.full = full;
  const MemoryLayout layout = CatalogueLayout(entry);
  const MemoryImage image = MakeImage(layout, full);
  const bool withData = full && layout.dataSize > 0;
  result.limit = LimitOf(entry, layout, image, withData);
  for (std::uint32_t i = 0; i < layout.programWords; ++i)
    result.words += (image.ProgramAt(i) & BlankValue(layout.programWordBits)) != BlankValue(layout.programWordBits);

  char pattern[] = "/tmp/vorel-bench-XXXXXX";
  if (!::mkdtemp(pattern)) {
    result.failure = "no temporary folder";
    return result;
  }
  const std::filesystem::path folder = pattern;
  const std::string program = (folder / "program.hex").string();
  const std::string data = (folder / "data.hex").string();
  const std::string link = (folder / "COM5").string();
  const std::string stats = (folder / "stats.json").string();
  CHexFileWriter writer;
  if (!writer.WriteImage(program, image) || (withData && !writer.WriteBuffer(data, image.Data(), layout.dataSize))) {
    result.failure = writer.Error();
    std::filesystem::remove_all(folder);
    return result;
  }

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    result.failure = "no pipe";
    return result;
  }
  std::vector<std::string> simArgs{sim, "--device", result.device, "--stats", stats, "--link", link};
  if (timed) simArgs.push_back("--timing");
  const pid_t simPid = Spawn(simArgs, pipeFds[1], folder.string());
  ::close(pipeFds[1]);
  if (!AwaitReady(pipeFds[0], std::chrono::seconds(10))) {
    result.failure = "the simulator did not get ready";
  } else {
    std::vector<std::string> args{cli, "--port", link, "--device", result.device, "--quiet", "write", program};
    if (withData) args.insert(args.end(), {"--data", data});
    args.insert(args.end(), {"--erase", "--verify"});
    const auto start = std::chrono::steady_clock::now();
    const pid_t cliPid = Spawn(args, -1, folder.string());
    int status = 0;
    rusage usage{};
    ::wait4(cliPid, &status, 0, &usage);
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ok) result.failure = "vorel-cli exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  ::close(pipeFds[0]);
  ::kill(simPid, SIGTERM);
  ::waitpid(simPid, nullptr, 0);
  const std::string counts = ReadFile(stats);
  result.modelled = JsonNumber(counts, "wireSeconds");
  result.line = (JsonNumber(counts, "hostBytes") + JsonNumber(counts, "programmerBytes")) * kSecondsPerByte;
  result.pauses = JsonNumber(counts, "hostPauseSeconds");
  std::filesystem::remove_all(folder);
  return result;
}

void PrintTable(const std::vector<Result>& results, unsigned cores, unsigned jobs, double total, bool timed) {
  std::printf("write --erase --verify, vorel-cli against zentrix-sim%s on a pseudo-terminal\n", timed ? " --timing" : "");
  std::printf("%u cores, %u runs at a time, %.0f s in all\n\n", cores, jobs, total);
  std::printf("%-13s %-8s %-5s %6s %8s %8s %7s %5s %8s %7s %8s %8s %8s %8s\n", "device", "class", "image", "words",
              "wall s", "limit s", "ratio", "goal", "model s", "model/", "line s", "pause s", "w-p/mod", "cpu/wall");
  for (const Result& r : results) {
    const double ratio = r.wall / r.limit.Seconds();
    const double goal = r.full ? 1.2 : 1.3;
    if (!r.ok) {
      std::printf("%-13s %-8s %-5s %6u   FAILED: %s\n", r.device.c_str(), r.className.c_str(), r.full ? "full" : "small",
                  r.words, r.failure.c_str());
      continue;
    }
    std::printf("%-13s %-8s %-5s %6u %8.2f %8.2f %7.2f %5s %8.2f %7.2f %8.2f %8.2f %8.2f %8.3f\n", r.device.c_str(),
                r.className.c_str(), r.full ? "full" : "small", r.words, r.wall, r.limit.Seconds(), ratio,
                !timed ? "-" : ratio <= goal ? "met" : "over", r.modelled, r.modelled / r.limit.Seconds(), r.line,
                r.pauses, (r.wall - r.pauses) / r.modelled, r.cpu / r.wall);
  }
  std::printf("\nwords:    program words holding data (small: the first %u; full: all, with every data byte)\n"
              "limit:    payload both ways at 38400 baud (written words, data and configuration; one full read\n"
              "          of the areas for the verify) + the programming waits of the cycles that carry data; no\n"
              "          erase, no host pauses\n"
              "ratio:    wall / limit; goal 1.3 for the small image, 1.2 for the full one (timed runs only)\n"
              "model s:  the simulator's count of the same run: bytes both ways + every wait (erase included)\n"
              "model/:   model s / limit: what the commands cost on the line\n"
              "line s:   the bytes alone, both ways at 38400 baud (no waits)\n"
              "pause s:  the host's own pauses (the 500 ms after a PIC18F power-down, the 1 s of the PIC18F2431\n"
              "          erase): the line quiet for 20 ms or more with no answer outstanding\n"
              "w-p/mod:  (wall - pause s) / model s: above 1.00 is the time each exchange waits on the\n"
              "          pseudo-terminal and the scheduler\n"
              "cpu/wall: vorel-cli's CPU seconds (user + system) per wall second\n",
              kSmallWords);
}

}  // namespace

int main(int argc, char** argv) {
  std::string cli, sim;
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  unsigned jobs = std::max(1u, cores / 2);
  std::vector<std::string> devices;
  bool timed = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cli" && i + 1 < argc) cli = argv[++i];
    else if (arg == "--sim" && i + 1 < argc) sim = argv[++i];
    else if (arg == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--untimed") timed = false;
    else devices.push_back(arg);
  }
  if (cli.empty() || sim.empty()) {
    std::fprintf(stderr, "usage: write_verify_bench --cli PATH --sim PATH [--jobs N] [--untimed] [DEVICE...]\n");
    return 2;
  }
  if (devices.empty()) devices.assign(std::begin(kDevices), std::end(kDevices));

  struct Job {
    const DeviceEntry* entry;
    bool full;
  };
  std::vector<Job> work;
  for (const std::string& name : devices) {
    const DeviceEntry* entry = FindDeviceEntry(FindDevice(name));
    if (!entry) {
      std::fprintf(stderr, "write_verify_bench: unknown device %s\n", name.c_str());
      return 2;
    }
    work.push_back({entry, false});
    work.push_back({entry, true});
  }
  std::vector<Result> results(work.size());
  std::atomic<std::size_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> runners;
  for (unsigned j = 0; j < std::min<std::size_t>(jobs, work.size()); ++j)
    runners.emplace_back([&] {
      for (std::size_t k; (k = next++) < work.size();) results[k] = RunOne(cli, sim, *work[k].entry, work[k].full, timed);
    });
  for (std::thread& runner : runners) runner.join();
  PrintTable(results, cores, jobs, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
             timed);
  return std::all_of(results.begin(), results.end(), [](const Result& r) { return r.ok; }) ? 0 : 1;
}
