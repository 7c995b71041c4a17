#include "sim/Clock.h"

#include <chrono>

namespace zentrix {

std::uint64_t SteadyClock::NowNanoseconds() const {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace zentrix
