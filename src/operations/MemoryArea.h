#pragma once
// The three memory areas of a device, in the order their lists are shown.

namespace vorel {

enum class MemoryArea { Program = 0, Config = 1, Data = 2 };

// The memory areas an operation touches.
struct AreaSet {
  bool program = false;
  bool config = false;
  bool data = false;

  bool Any() const { return program || config || data; }
  bool ProgramFile() const { return program || config; }  // the areas a program file holds
  bool Has(MemoryArea area) const {
    return area == MemoryArea::Program ? program : area == MemoryArea::Config ? config : data;
  }
};

}  // namespace vorel
