// The block engine (0x17, 0x18) must drive the chip exactly as a host that sends each step
// itself: load (0x12), begin-wait-end (0x16), single-word read (0x13), and after the word
// verifies one increment (0x10 0x06). Both ways run against a chip that records every pin
// level step and answers reads from a script.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "sim/Programmer.h"
#include "SimTestSupport.h"

namespace zentrix {
namespace {

using test::Bytes;
using test::Exchange;

class RecordingChip : public Chip {
 public:
  explicit RecordingChip(std::deque<std::uint16_t> reads) : reads(std::move(reads)) {}
  std::string_view Name() const override { return "RECORDER"; }
  std::size_t Size(Area) const override { return 0; }
  std::uint32_t Peek(Area, std::size_t) const override { return 0; }
  std::uint32_t Blank(Area) const override { return 0x3FFF; }
  void Poke(Area, std::size_t, std::uint32_t) override {}
  void IcspCommand(std::uint8_t code) override { steps.push_back("command " + std::to_string(code)); }
  void IcspLoad(std::uint8_t code, std::uint16_t data) override {
    steps.push_back("load " + std::to_string(code) + " " + std::to_string(data));
  }
  std::uint16_t IcspRead(std::uint8_t code) override {
    steps.push_back("read " + std::to_string(code));
    const std::uint16_t word = reads.empty() ? 0 : reads.front();
    if (!reads.empty()) reads.pop_front();
    return word;
  }

  std::vector<std::string> steps;

 private:
  std::deque<std::uint16_t> reads;
};

struct Way {
  std::vector<std::string> steps;
  std::uint64_t waitUnits;
  bool verified;
};

struct Cycle {
  const char* chip;
  std::uint8_t load, begin, wait, end, read;
  std::uint16_t mask;  // the bits the host compares
};

// The host's own loop, as the calibration-word and baseline single-word steps run it.
Way HostDriven(const Cycle& c, std::uint16_t word, const std::deque<std::uint16_t>& reads, int retries) {
  auto owned = std::make_unique<RecordingChip>(reads);
  RecordingChip& chip = *owned;
  Programmer programmer(std::move(owned));
  bool verified = false;
  for (int attempt = 0; attempt < retries && !verified; ++attempt) {
    Exchange(programmer, {0x12, c.load, static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
    Exchange(programmer, {0x16, c.begin, c.end, c.wait});
    const Bytes reply = Exchange(programmer, {0x13, c.read});
    const auto read = static_cast<std::uint16_t>(reply.at(1) | reply.at(2) << 8);
    verified = ((read ^ word) & c.mask) == 0;
  }
  if (verified) Exchange(programmer, {0x10, 0x06});
  return {chip.steps, programmer.Stats().waitUnits, verified};
}

Way BlockEngine(const Cycle& c, std::uint16_t word, const std::deque<std::uint16_t>& reads, int retries) {
  auto owned = std::make_unique<RecordingChip>(reads);
  RecordingChip& chip = *owned;
  Programmer programmer(std::move(owned));
  Exchange(programmer, {0x17, c.load, c.begin, c.wait, c.end, c.read, static_cast<std::uint8_t>(retries), 1});
  const Bytes reply =
      Exchange(programmer, {0x18, 0x01, static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8)});
  return {chip.steps, programmer.Stats().waitUnits, reply == Bytes{0xA5, 0xA5, 0xA5}};
}

TEST(BlockEngineTest, ProgramsAWordExactlyAsTheHostDrivenSteps) {
  // The PIC12F629 group's cycle (0x18 ended by 0x0A) and the 12-bit chips' (0x08 ended by 0x0E);
  // the 12-bit host compares 12 bits of a 12-bit word, the engine 14: the same verdicts.
  const Cycle cycles[] = {{"PIC12F629", 0x02, 0x18, 20, 0x0A, 0x04, 0x3FFF},
                          {"PIC12F508", 0x02, 0x08, 20, 0x0E, 0x04, 0x0FFF}};
  struct Reads {
    const char* what;
    std::deque<std::uint16_t> reads;
  };
  const Reads scripts[] = {{"verifies at once", {0x0123}},
                           {"verifies at the third attempt", {0x0000, 0x0103, 0x0123}},
                           {"never verifies", std::deque<std::uint16_t>(10, 0x0000)}};
  for (const Cycle& c : cycles) {
    for (const Reads& s : scripts) {
      SCOPED_TRACE(std::string(c.chip) + ": " + s.what);
      const Way host = HostDriven(c, 0x0123, s.reads, 10);
      const Way engine = BlockEngine(c, 0x0123, s.reads, 10);
      ASSERT_GE(host.steps.size(), 4u);
      EXPECT_EQ(engine.steps, host.steps);
      EXPECT_EQ(engine.waitUnits, host.waitUnits);
      EXPECT_EQ(engine.verified, host.verified);
    }
  }
}

}  // namespace
}  // namespace zentrix
