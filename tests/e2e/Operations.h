#pragma once
// The ten entry points of a device as values, so one test can run them all.

#include "device/MemoryImage.h"
#include "device/TargetDevice.h"

namespace vorel::test {

enum class Operation { Erase, WriteProgram, ReadProgram, CompareProgram, WriteConfig, ReadConfig, CompareConfig,
                       WriteData, ReadData, CompareData };

inline bool IsCompare(Operation operation) {
  return operation == Operation::CompareProgram || operation == Operation::CompareConfig ||
         operation == Operation::CompareData;
}

// Runs one entry point on the image's areas; the compares fill `compare`.
inline bool RunOperation(CTargetDevice& d, MemoryImage& image, Operation operation, CompareResult& compare) {
  switch (operation) {
    case Operation::Erase: return d.Erase();
    case Operation::WriteProgram: return d.WriteProgram(image.Program());
    case Operation::ReadProgram: return d.ReadProgram(image.Program());
    case Operation::CompareProgram: return d.CompareProgram(image.Program(), &compare);
    case Operation::WriteConfig: return d.WriteConfig(image.Config());
    case Operation::ReadConfig: return d.ReadConfig(image.Config());
    case Operation::CompareConfig: return d.CompareConfig(image.Config(), &compare);
    case Operation::WriteData: return d.WriteData(image.Data());
    case Operation::ReadData: return d.ReadData(image.Data());
    case Operation::CompareData: return d.CompareData(image.Data(), &compare);
  }
  return false;
}

}  // namespace vorel::test
