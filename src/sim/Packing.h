#pragma once
// The dsPIC30F packed form: four 24-bit instructions in 12 bytes, used in both
// directions: I0 bits 0-7, 8-15, 16-23; I1 bits 16-23, 0-7, 8-15; I2 bits 0-7,
// 8-15, 16-23; I3 bits 16-23, 0-7, 8-15.

#include <cstdint>

namespace zentrix {

inline void PackInstructions(const std::uint32_t in[4], std::uint8_t out[12]) {
  const auto byte = [](std::uint32_t value, int shift) { return static_cast<std::uint8_t>(value >> shift); };
  for (int pair = 0; pair < 2; ++pair) {
    const std::uint32_t first = in[2 * pair], second = in[2 * pair + 1];
    std::uint8_t* o = out + 6 * pair;
    o[0] = byte(first, 0);
    o[1] = byte(first, 8);
    o[2] = byte(first, 16);
    o[3] = byte(second, 16);
    o[4] = byte(second, 0);
    o[5] = byte(second, 8);
  }
}

inline void UnpackInstructions(const std::uint8_t in[12], std::uint32_t out[4]) {
  for (int pair = 0; pair < 2; ++pair) {
    const std::uint8_t* i = in + 6 * pair;
    out[2 * pair] = i[0] | (i[1] << 8) | (static_cast<std::uint32_t>(i[2]) << 16);
    out[2 * pair + 1] = i[4] | (i[5] << 8) | (static_cast<std::uint32_t>(i[3]) << 16);
  }
}

}  // namespace zentrix
