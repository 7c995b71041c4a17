#pragma once
// Time source of the timing model. Injected so that in-process use and tests
// never sleep: ManualClock only moves when told to.

#include <cstdint>

namespace zentrix {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t NowNanoseconds() const = 0;
};

class ManualClock : public Clock {
 public:
  std::uint64_t NowNanoseconds() const override { return now; }
  void Advance(std::uint64_t nanoseconds) { now += nanoseconds; }

 private:
  std::uint64_t now = 0;
};

// The process's monotonic clock (the pseudo-terminal front end).
class SteadyClock : public Clock {
 public:
  std::uint64_t NowNanoseconds() const override;
};

}  // namespace zentrix
