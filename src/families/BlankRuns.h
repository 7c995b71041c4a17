#pragma once
// Splits the elements of a write into runs to send and runs to pass over. Without skipping,
// every element is sent in runs of maxRun from the first on, as the plain loops did.

#include <cstdint>

namespace vorel {

// Walks elements [first, end). Runs of at most maxRun elements to send go to
// write(start, count); when `skip` is on, blank elements are collected and handed to
// pass(start, count) just before the next run that is sent. The blank elements left at the end
// are not passed: `tail` receives their count. False at the first failing call.
template <typename IsBlank, typename Write, typename Pass>
bool WriteInRuns(std::uint32_t first, std::uint32_t end, std::uint32_t maxRun, bool skip, IsBlank isBlank,
                 Write write, Pass pass, std::uint32_t& tail) {
  std::uint32_t blank = 0;
  for (std::uint32_t i = first; i < end;) {
    if (skip && isBlank(i)) {
      ++blank;
      ++i;
      continue;
    }
    if (blank > 0 && !pass(i - blank, blank)) return false;
    blank = 0;
    std::uint32_t count = 1;
    while (i + count < end && count < maxRun && !(skip && isBlank(i + count))) ++count;
    if (!write(i, count)) return false;
    i += count;
  }
  tail = blank;
  return true;
}

}  // namespace vorel
