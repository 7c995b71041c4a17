// The serial EEPROMs on the programmer's I2C and SPI lines, driven by the
// firmware's bus commands as the developer console sends them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SimTestSupport.h"
#include "sim/BusPartsState.h"
#include "sim/I2cEeprom.h"
#include "sim/SpiEeprom.h"

namespace zentrix::test {
namespace {

constexpr std::uint8_t A5 = kAccepted, Nak = kRefused;

class BusPartsTest : public ::testing::Test {
 protected:
  BusPartsTest() : programmer(MakeProgrammer("PIC18F452")) {
    auto i2cPart = std::make_unique<I2cEeprom>();
    auto spiPart = std::make_unique<SpiEeprom>();
    i2c = i2cPart.get();
    spi = spiPart.get();
    programmer->AttachI2c(std::move(i2cPart));
    programmer->AttachSpi(std::move(spiPart));
  }
  Bytes Send(const Bytes& bytes) { return Exchange(*programmer, bytes); }
  std::uint8_t SpiRead(std::uint8_t address) {
    const Bytes out = Send({0x48, 0x4A, 0xC0, 0x03, 0x4A, static_cast<std::uint8_t>(address << 1), 0x07, 0x4B, 0x08, 0x49});
    return out.at(6);
  }
  void SpiInstruction(std::uint32_t bits, int count) {  // start bit first, right-aligned in `bits`
    Send({0x48});
    for (int done = 0; done < count;) {
      const int n = std::min(8, count - done);
      const std::uint8_t chunk = static_cast<std::uint8_t>((bits >> (count - done - n)) << (8 - n));
      Send({0x4A, chunk, static_cast<std::uint8_t>(n)});
      done += n;
    }
    Send({0x49});
  }

  std::unique_ptr<Programmer> programmer;
  I2cEeprom* i2c = nullptr;
  SpiEeprom* spi = nullptr;
};

TEST_F(BusPartsTest, I2cByteWritesAndRandomAndSequentialReads) {
  EXPECT_EQ(Send({0x40, 0x42, 0xA0, 0x42, 0x10, 0x42, 0x5A, 0x42, 0x5B, 0x41}), Bytes(10, A5));
  EXPECT_EQ(i2c->Peek(0x10), 0x5A);
  EXPECT_EQ(i2c->Peek(0x11), 0x5B);
  // Random read: the address by a dummy write, a repeated start, then reads on.
  EXPECT_EQ(Send({0x40, 0x42, 0xA0, 0x42, 0x10, 0x40, 0x42, 0xA1, 0x43, 0x43, 0x43, 0x41}),
            (Bytes{A5, A5, A5, A5, A5, A5, A5, A5, A5, 0x5A, A5, 0x5B, A5, 0xFF, A5}));
  // Current-address read continues where the last read ended.
  EXPECT_EQ(Send({0x40, 0x42, 0xA1, 0x43, 0x41}), (Bytes{A5, A5, A5, A5, 0xFF, A5}));
  EXPECT_EQ(i2c->AddressCounter(), 0x14);
}

TEST_F(BusPartsTest, I2cPageWritesWrapAndUnexpectedBytesGoUnacknowledged) {
  Bytes page = {0x40, 0x42, 0xA0, 0x42, 0x06};
  for (std::uint8_t v = 1; v <= 4; ++v) page.insert(page.end(), {0x42, v});
  page.push_back(0x41);
  Send(page);
  EXPECT_EQ(i2c->Peek(0x06), 1);
  EXPECT_EQ(i2c->Peek(0x07), 2);
  EXPECT_EQ(i2c->Peek(0x00), 3);  // wrapped within the 8-byte page
  EXPECT_EQ(i2c->Peek(0x08), 0xFF);

  EXPECT_EQ(Send({0x42, 0xA0}), (Bytes{A5, Nak}));                    // no start
  EXPECT_EQ(Send({0x40, 0x42, 0xA2, 0x42, 0x00}), (Bytes{A5, A5, Nak, A5, Nak}));  // another device
  EXPECT_EQ(Send({0x40, 0x42, 0xA1, 0x42, 0x00}), (Bytes{A5, A5, A5, A5, Nak}));   // it is sending
  // A repeated start abandons an uncommitted write.
  Send({0x40, 0x42, 0xA0, 0x42, 0x20, 0x42, 0x99, 0x40, 0x41});
  EXPECT_EQ(i2c->Peek(0x20), 0xFF);
}

TEST_F(BusPartsTest, SpiReadOfAddressZeroAsTheConsoleButtonDoesIt) {
  spi->Poke(0, 0x5A);
  spi->Poke(1, 0xC3);
  EXPECT_EQ(Send({0x48, 0x4A, 0xC0, 0x03, 0x4A, 0x00, 0x07}), Bytes(5, A5));
  EXPECT_EQ(Send({0x4C}), (Bytes{A5, 0x00}));  // the dummy zero
  EXPECT_EQ(Send({0x4B, 0x08}), (Bytes{A5, 0x5A}));
  EXPECT_EQ(Send({0x4B, 0x04, 0x4B, 0x04}), (Bytes{A5, 0x0C, A5, 0x03}));  // on into the next byte
  Send({0x49});
  EXPECT_EQ(Send({0x4C}), (Bytes{A5, 0x01}));  // deselected: the line floats high
}

TEST_F(BusPartsTest, SpiWritesNeedTheEnableAndEraseToOnes) {
  SpiInstruction(0b1'01'0000011'10100101, 18);  // WRITE 0x03, 0xA5: still disabled
  EXPECT_EQ(spi->Peek(3), 0xFF);
  SpiInstruction(0b1'00'1100000, 10);  // EWEN
  EXPECT_TRUE(spi->WriteEnabled());
  SpiInstruction(0b1'01'0000011'10100101, 18);
  EXPECT_EQ(SpiRead(3), 0xA5);
  // A write deselected before its last data bit does nothing.
  SpiInstruction(0b1'01'0000100'1010, 14);
  EXPECT_EQ(spi->Peek(4), 0xFF);
  SpiInstruction(0b1'11'0000011, 10);  // ERASE 0x03
  EXPECT_EQ(SpiRead(3), 0xFF);
  SpiInstruction(0b1'00'0100000'00111100, 18);  // WRAL 0x3C
  EXPECT_EQ(SpiRead(0x7F), 0x3C);
  SpiInstruction(0b1'00'0000000, 10);  // EWDS
  SpiInstruction(0b1'00'1000000, 10);  // ERAL, disabled
  EXPECT_EQ(spi->Peek(0), 0x3C);
  EXPECT_EQ(Send({0x48, 0x4C, 0x49}), (Bytes{A5, A5, 0x01, A5}));  // ready
}

TEST(BusStateTest, ContentsRoundTripAndBadArraysAreRefused) {
  I2cEeprom i2c;
  SpiEeprom spi;
  i2c.Poke(0xFF, 0x12);
  spi.Poke(0x7F, 0x34);
  nlohmann::json state = nlohmann::json::object();
  SaveBusParts(&i2c, &spi, state);
  I2cEeprom i2cCopy;
  SpiEeprom spiCopy;
  std::string error;
  ASSERT_TRUE(LoadBusParts(&i2cCopy, &spiCopy, state, error)) << error;
  EXPECT_EQ(i2cCopy.Peek(0xFF), 0x12);
  EXPECT_EQ(spiCopy.Peek(0x7F), 0x34);
  EXPECT_TRUE(LoadBusParts(&i2cCopy, &spiCopy, nlohmann::json::object(), error));  // no "bus": unchanged
  EXPECT_EQ(i2cCopy.Peek(0xFF), 0x12);

  state["bus"]["spiEeprom"][3] = 256;
  EXPECT_FALSE(LoadBusParts(&i2cCopy, &spiCopy, state, error));
  EXPECT_NE(error.find("SPI EEPROM byte 3"), std::string::npos);
  state["bus"]["i2cEeprom"] = nlohmann::json::array({1, 2});
  EXPECT_FALSE(LoadBusParts(&i2cCopy, &spiCopy, state, error));
  EXPECT_NE(error.find("256"), std::string::npos);
}

}  // namespace
}  // namespace zentrix::test
