#pragma once
// Serial numbers for a production run: where a number goes in the image (a table of
// RETLW instructions, raw program words or data EEPROM bytes, most significant byte
// first), and where the next number comes from (a counter file shared under a lock
// by every port and every process, or a counter of this run alone).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "cli/CliArguments.h"
#include "cli/FileLock.h"
#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"

namespace vorel {

// The program words or data bytes a number of `width` bytes takes in `format`.
std::uint32_t SerialCells(const MemoryLayout& layout, const SerialArguments& serial);

// Whether the number can go where --serial-at says: inside the area, not on a calibration
// word, not over anything the loaded files put there (a cell that is not the erased value),
// and in a form the family has. False with the reason (a usage error).
bool CheckSerialPlacement(const DeviceEntry& entry, const MemoryImage& loaded, const SerialArguments& serial,
                          std::string& error);

// Puts `number` into the image at the placement CheckSerialPlacement accepted.
void PlaceSerial(MemoryImage& image, const SerialArguments& serial, std::uint64_t number);

// Whether `number` fits in `width` bytes.
bool SerialFits(std::uint64_t number, int width);

// Hands out each number once. A number is taken when a chip's write begins and is never
// handed out again, whatever becomes of that chip: a chip that failed may still hold it.
class CSerialSource {
 public:
  // Without a file the numbers run from `start` for this run only.
  explicit CSerialSource(const SerialArguments& serial, std::chrono::milliseconds lockTimeout = kFileLockTimeout)
      : serial(serial), lockTimeout(lockTimeout), next(serial.start) {}

  // The next number; false with a reason and an exit code (4: the counter file, 2: the
  // number no longer fits the width) when there is none, and then nothing is taken.
  bool Take(std::uint64_t& number, int& code, std::string& error);

 private:
  bool TakeFromFile(std::uint64_t& number, int& code, std::string& error);

  const SerialArguments serial;
  const std::chrono::milliseconds lockTimeout;
  std::mutex mutex;  // ports of this process; the file lock covers other processes
  std::uint64_t next;
};

// Reads the number a counter file holds ("1004\n"); false when the text is not one.
bool ParseSerialFile(const std::string& text, std::uint64_t& number);

}  // namespace vorel
