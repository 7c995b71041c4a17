#pragma once
// Serial numbers for a production run: where a number goes in the image (a table of
// RETLW instructions, raw program words or data EEPROM bytes, most significant byte
// first), and where the next number comes from (a counter file shared under a lock
// by every port and every process, or a counter of this run alone).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

#include "cli/CliArguments.h"
#include "cli/FileLock.h"
#include "device/DeviceCatalogue.h"
#include "device/MemoryImage.h"

namespace vorel {

// What a counter holds: the next number never handed out, and the numbers given back.
struct SerialCounter {
  std::uint64_t next = 0;
  std::set<std::uint64_t> givenBack;
};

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

// Hands out each number to one chip at a time. A number is taken when a chip's write begins;
// a chip whose write or verify fails gives it back, and the next chip takes the smallest
// number given back before the counter advances. So the counter moves only for chips that
// were written (and verified), and no number is ever handed to two chips at once.
class CSerialSource {
 public:
  // Without a file the numbers run from `start` for this run only.
  explicit CSerialSource(const SerialArguments& serial, std::chrono::milliseconds lockTimeout = kFileLockTimeout)
      : serial(serial), lockTimeout(lockTimeout), counter{serial.start, {}} {}

  // The next number; false with a reason and an exit code (4: the counter file, 2: the
  // number no longer fits the width) when there is none, and then nothing is taken.
  bool Take(std::uint64_t& number, int& code, std::string& error);

  // Whether `chips` numbers can be had now (each port of a command takes one), taking none:
  // false with the reason and the code Take would give (2: they do not fit the width, 4: the
  // counter file cannot be read or written). A missing file is not made.
  bool CheckNumbersLeft(std::size_t chips, int& code, std::string& error);

  // Gives back a number whose chip failed; false with the reason when the counter cannot
  // take it (the number then stays out of use).
  bool GiveBack(std::uint64_t number, std::string& error);

 private:
  // Runs `change` on the counter under the locks (this process's and the file's) and, with
  // `keep`, keeps what it made of it when it returns kExitOk; else `code` is what it returned.
  template <class Change>
  bool Update(Change change, bool keep, int& code, std::string& error);

  const SerialArguments serial;
  const std::chrono::milliseconds lockTimeout;
  std::mutex mutex;       // ports of this process; the file lock covers other processes
  SerialCounter counter;  // without a file
};

// Reads what a counter file holds: the next number on the first line ("1004\n"), then the
// numbers given back, one a line. False when the text is not that.
bool ParseSerialFile(const std::string& text, SerialCounter& counter);
std::string SerialFileText(const SerialCounter& counter);

}  // namespace vorel
