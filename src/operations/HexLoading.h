#pragma once
// Opening the HEX files as every front end opens them: each file into a fresh blank image
// of the device's layout, of which the program file gives the program and configuration
// areas, and the data area when it carries data EEPROM records, and the data file the data
// area. The image the user has changes only on success.

#include <cstdint>
#include <string>
#include <vector>

#include "device/MemoryImage.h"
#include "link/MessageSink.h"

namespace vorel {

enum class HexLoadStatus {
  Loaded,
  CannotOpen,  // see openError
  Failed,      // a record the reader refused, its prompt answered Cancel, or a conflict
  // Neither a data record nor an end record: an empty file, or none of HEX. A file of the
  // end record alone is a blank image.
  NoRecords,
};

struct HexLoadResult {
  HexLoadStatus status = HexLoadStatus::Failed;
  std::string openError;         // why the file could not be opened
  std::int64_t dataRecords = 0;  // data records the file held
  bool endRecord = false;        // it ended at an end-of-file record
  bool carriesData = false;      // a program file with data EEPROM records: the data area came from it
  std::vector<bool> dataStored;  // the data bytes the file gave
  std::string conflict;          // a data byte that the program file and the data file give differently

  bool Loaded() const { return status == HexLoadStatus::Loaded; }
};

// `prompt` answers the reader's three-way question on a bad record.
HexLoadResult LoadProgramFile(const std::string& path, IMessageSink& prompt, MemoryImage& image);
// With `programFile` (the load of the program file into `image` just before), the data file
// joins the EEPROM bytes that program file carried: a byte both give with different values
// fails the load, and `conflict` names it.
HexLoadResult LoadDataFile(const std::string& path, IMessageSink& prompt, MemoryImage& image,
                           const HexLoadResult* programFile = nullptr);

}  // namespace vorel
