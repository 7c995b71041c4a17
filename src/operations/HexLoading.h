#pragma once
// Opening the HEX files as every front end opens them: each file into a fresh blank image
// of the device's layout, of which the program file gives the program and configuration
// areas and the data file the data area. The image the user has changes only on success.

#include <cstdint>
#include <string>

#include "device/MemoryImage.h"
#include "link/MessageSink.h"

namespace vorel {

enum class HexLoadStatus {
  Loaded,
  CannotOpen,  // see openError
  Failed,      // a record the reader refused, or its prompt was answered Cancel
};

struct HexLoadResult {
  HexLoadStatus status = HexLoadStatus::Failed;
  std::string openError;         // why the file could not be opened
  std::int64_t dataRecords = 0;  // data records the file held

  bool Loaded() const { return status == HexLoadStatus::Loaded; }
};

// `prompt` answers the reader's three-way question on a bad record.
HexLoadResult LoadProgramFile(const std::string& path, IMessageSink& prompt, MemoryImage& image);
HexLoadResult LoadDataFile(const std::string& path, IMessageSink& prompt, MemoryImage& image);

}  // namespace vorel
