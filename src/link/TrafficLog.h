#pragma once
// The seam for the hex echo of the serial traffic. Post must never block the
// sender: implementations append to a buffer and let their own thread drain it.

#include <string_view>

namespace vorel {

class ITrafficLog {
 public:
  virtual ~ITrafficLog() = default;
  virtual void Post(std::string_view text) = 0;
};

}  // namespace vorel
