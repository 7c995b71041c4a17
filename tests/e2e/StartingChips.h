#pragma once
// The images and starting chips of the tests that run two ways of writing against each other:
// a sparse program and data image, and the four chips a write may meet.

#include <cstdint>

#include "device/MemoryImage.h"

namespace vorel::test {

inline std::uint32_t BlankProgramWord(const MemoryLayout& layout) { return BlankValue(layout.programWordBits); }

// A small program at the start, a word near the end, blank stretches of every length between
// (one word, a pair, a row, whole panels), 0xFFFF words, and data with blank bytes and rows.
inline MemoryImage SparseImage(const MemoryLayout& layout) {
  MemoryImage image(&layout);
  const std::uint32_t blank = BlankProgramWord(layout);
  const auto value = [&](std::uint32_t i) {
    const std::uint32_t v = (i * 0x2F1Du + 0x135) & blank;
    return v == blank ? v ^ 1 : v;
  };
  for (std::uint32_t i = 0; i < 300 && i < layout.programWords; ++i) {
    const bool gap = i % 37 == 5 || (i % 53 >= 20 && i % 53 < 22) || (i >= 100 && i < 140);
    image.SetProgramAt(i, gap ? blank : value(i));
  }
  image.SetProgramAt(17, layout.programWordBits == 24 ? 0xFFFFFF : 0xFFFF);
  image.SetProgramAt(layout.programWords - 5, value(layout.programWords - 5));
  for (std::uint32_t i = 0; i < layout.dataSize; ++i)
    image.SetDataAt(i, i % 5 == 1 || (i >= 64 && i < 128) ? 0xFF : (i * 29 + 3) & 0xFF);
  return image;
}

// What the chip held before: nearly every word and byte programmed; with `under`, its
// programmed words and bytes, and others wherever it is blank.
inline MemoryImage FullImage(const MemoryLayout& layout, const MemoryImage* under = nullptr) {
  MemoryImage image(&layout);
  const std::uint32_t blank = BlankProgramWord(layout);
  for (std::uint32_t i = 0; i < layout.programWords; ++i) {
    const std::uint32_t kept = under ? under->ProgramAt(i) & blank : blank;
    image.SetProgramAt(i, kept != blank ? kept : (i * 0x1D3u + 0x0A5A) & blank & ~4u);
  }
  for (std::uint32_t i = 0; i < layout.dataSize; ++i) {
    const std::uint32_t kept = under ? under->DataAt(i) : 0xFF;
    image.SetDataAt(i, kept != 0xFF ? kept : (i * 37 + 11) & 0xFE);
  }
  return image;
}

// A factory-fresh chip, a programmed one, one that holds the new program plus more where it is
// blank, and a programmed one erased in the same command as the write.
enum class Start { Fresh, Programmed, HoldsTheProgramAndMore, ProgrammedThenErased };
inline constexpr Start kStarts[] = {Start::Fresh, Start::Programmed, Start::HoldsTheProgramAndMore,
                                    Start::ProgrammedThenErased};

inline const char* StartName(Start start) {
  switch (start) {
    case Start::Fresh: return "fresh chip";
    case Start::Programmed: return "programmed chip";
    case Start::HoldsTheProgramAndMore: return "holds the program and more";
    case Start::ProgrammedThenErased: return "erased first";
  }
  return "?";
}

// The image the chip holds before the write, if any.
inline bool HoldsBefore(Start start) { return start != Start::Fresh; }
inline MemoryImage BeforeImage(Start start, const MemoryLayout& layout, const MemoryImage& written) {
  return FullImage(layout, start == Start::HoldsTheProgramAndMore ? &written : nullptr);
}

}  // namespace vorel::test
