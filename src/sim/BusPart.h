#pragma once
// Parts on the programmer's I2C and SPI lines (serial EEPROMs and the like).
// The firmware calls these hooks for commands 0x40-0x43 and 0x48-0x4C. With no
// part attached the lines float high: nobody acknowledges, reads give ones.

#include <cstdint>

namespace zentrix {

class I2cPart {
 public:
  virtual ~I2cPart() = default;
  virtual void Start() {}                                     // 0x40
  virtual void Stop() {}                                      // 0x41
  // 0x42: one byte from the programmer; true if the part acknowledged it.
  virtual bool Send(std::uint8_t /*byte*/) { return false; }
  // 0x43: one byte from the part.
  virtual std::uint8_t Receive() { return 0xFF; }
};

class SpiPart {
 public:
  virtual ~SpiPart() = default;
  virtual void Select() {}                                    // 0x48, chip select active
  virtual void Deselect() {}                                  // 0x49
  // 0x4A: the top `bits` bits of `data`, most significant first.
  virtual void SendBits(std::uint8_t /*data*/, int /*bits*/) {}
  // 0x4B: `bits` bits clocked in, most significant first, right-aligned.
  virtual std::uint8_t ReceiveBits(int bits) {
    return static_cast<std::uint8_t>(bits >= 8 ? 0xFF : (1u << bits) - 1);
  }
  // 0x4C: level of the data-in line.
  virtual bool DataIn() { return true; }
};

}  // namespace zentrix
