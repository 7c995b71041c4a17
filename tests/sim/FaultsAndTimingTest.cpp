// Fault injection, the timing model and the byte counts.

#include <gtest/gtest.h>

#include "SimTestSupport.h"

namespace zentrix::test {
namespace {

constexpr std::uint8_t A5 = 0xA5;

FirmwareOptions WithFaults(Faults faults) {
  FirmwareOptions options;
  options.faults = std::move(faults);
  return options;
}

TEST(FaultTest, SilenceFromHostByteN) {
  Faults faults;
  faults.silenceAfterHostByte = 3;
  auto programmer = MakeProgrammer("PIC16F84A", WithFaults(faults));
  EXPECT_EQ(Exchange(*programmer, {0x00, 0x00}), (Bytes{A5, A5}));
  EXPECT_EQ(Exchange(*programmer, {0x00}), Bytes{});
  EXPECT_EQ(Exchange(*programmer, {0x02}), Bytes{});
  EXPECT_EQ(programmer->Stats().hostBytes, 4u);
  EXPECT_EQ(programmer->Stats().programmerBytes, 2u);

  // Plugged back in: without the fault it answers again; a later silence starts afresh.
  programmer->SetFaults({});
  EXPECT_EQ(Exchange(*programmer, {0x00}), Bytes{A5});
  faults.silenceAfterHostByte = programmer->Stats().hostBytes + 2;
  programmer->SetFaults(faults);
  EXPECT_EQ(Exchange(*programmer, {0x00, 0x00}), Bytes{A5});
}

TEST(FaultTest, AcknowledgeNumberNIsAnsweredZero) {
  Faults faults;
  faults.nakAcknowledge = 2;
  auto programmer = MakeProgrammer("PIC16F84A", WithFaults(faults));
  // SetOption: the command is accepted, its data refused; reply bytes are not acknowledges.
  EXPECT_EQ(Exchange(*programmer, {0x0A, 0x08}), (Bytes{A5, 0x00}));
  EXPECT_EQ(Exchange(*programmer, {0x02, 0x00}), (Bytes{A5, 0x00, 0x01, 0x05, 0x00, A5}));
}

TEST(FaultTest, HangUpAtHostByteN) {
  Faults faults;
  faults.hangUpAfterHostByte = 2;
  auto programmer = MakeProgrammer("PIC16F84A", WithFaults(faults));
  EXPECT_EQ(Exchange(*programmer, {0x00}), Bytes{A5});
  EXPECT_FALSE(programmer->HungUp());
  EXPECT_EQ(Exchange(*programmer, {0x00, 0x00}), Bytes{});
  EXPECT_TRUE(programmer->HungUp());
  EXPECT_EQ(programmer->Stats().hostBytes, 2u);
}

TEST(FaultTest, StuckCellFailsItsVerifyAndEndsTheBlock) {
  Faults faults;
  faults.stuckCells.push_back({1, 0x0004});
  auto programmer = MakeProgrammer("PIC16F84A", WithFaults(faults));
  Exchange(*programmer, {0x06, 0x0A, 0x08, 0x03, 0x17, 0x02, 0x18, 0x64, 0xFF, 0x04, 0x0A, 0x01});
  EXPECT_EQ(Exchange(*programmer, {0x18, 0x03, 0x00, 0x00, 0x00, 0x00}), (Bytes{A5, A5, A5, 0x00}));
  EXPECT_EQ(programmer->Target().Peek(Area::Program, 1), 0x0004u);
  EXPECT_EQ(programmer->Stats().waitUnits, (1u + 10u) * 0x64);
}

TEST(FaultTest, FaultsSetLaterCountFromTheStart) {
  auto programmer = MakeProgrammer("PIC16F84A");
  EXPECT_EQ(Exchange(*programmer, {0x00, 0x00}), (Bytes{A5, A5}));
  Faults faults;
  faults.nakAcknowledge = 4;
  programmer->SetFaults(faults);
  EXPECT_EQ(Exchange(*programmer, {0x00, 0x00}), (Bytes{A5, 0x00}));
}

TEST(FaultTest, AnEmptySocketStillAnswers) {
  Programmer programmer(nullptr);
  EXPECT_EQ(Exchange(programmer, {0x00, 0x03, 0x14, 0x04, 0x01}), (Bytes{A5, A5, A5, A5, 0x00, 0x00}));
}

TEST(FaultTest, ParsesTheCommandLineForms) {
  Faults faults;
  std::string error;
  EXPECT_TRUE(ParseFault("silence=12", faults, error));
  EXPECT_TRUE(ParseFault("nak=0x10", faults, error));
  EXPECT_TRUE(ParseFault("hangup=3", faults, error));
  EXPECT_TRUE(ParseFault("stuck=0x3FF", faults, error));
  EXPECT_TRUE(ParseFault("stuck=16:0x0001", faults, error));
  EXPECT_EQ(faults.silenceAfterHostByte, 12u);
  EXPECT_EQ(faults.nakAcknowledge, 16u);
  EXPECT_EQ(faults.hangUpAfterHostByte, 3u);
  ASSERT_EQ(faults.stuckCells.size(), 2u);
  EXPECT_EQ(faults.stuckCells[0].address, 0x3FFu);
  EXPECT_EQ(faults.stuckCells[0].mask, 0xFFFFu);
  EXPECT_EQ(faults.stuckCells[1].mask, 0x0001u);
  for (const char* bad : {"silence", "silence=", "silence=0", "nak=x", "hangup=-1", "loud=3", "stuck=",
                          "stuck=5:", "stuck=5:0", "silence=3junk"}) {
    error.clear();
    EXPECT_FALSE(ParseFault(bad, faults, error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(TimingTest, BytesArePacedAt38400BaudAndWaitsIn100MicrosecondUnits) {
  ManualClock clock;
  FirmwareOptions options;
  options.timing = true;
  options.clock = &clock;
  auto programmer = MakeProgrammer("PIC16F84A", options);
  constexpr std::uint64_t byte = 260'417;  // 10 bits at 38400 baud, in nanoseconds
  std::uint8_t out = 0;

  programmer->Receive(0x00);
  EXPECT_EQ(programmer->NextDueNanoseconds(), 2 * byte);
  clock.Advance(2 * byte - 1);
  EXPECT_FALSE(programmer->Transmit(out));
  EXPECT_EQ(programmer->Pending(), 0u);
  clock.Advance(1);
  EXPECT_EQ(programmer->Pending(), 1u);
  ASSERT_TRUE(programmer->Transmit(out));
  EXPECT_EQ(out, A5);

  // Wait 80 units (8 ms): the second acknowledge comes 8 ms after the data byte.
  const std::uint64_t start = clock.NowNanoseconds();
  programmer->Receive(0x01);
  programmer->Receive(0x50);
  clock.Advance(2 * byte);
  EXPECT_TRUE(programmer->Transmit(out));
  EXPECT_FALSE(programmer->Transmit(out));
  EXPECT_EQ(programmer->NextDueNanoseconds(), start + 3 * byte + 8'000'000);
}

// A host that stops inside a command, here a block of four words after the first byte of
// its first item. Until the idle timer runs out, a ping and a power-up are the block's data;
// after it they are commands again.
TEST(TimingTest, AnUnfinishedCommandIsAbandonedAfterTheLineHasBeenIdle) {
  constexpr std::uint64_t kMillisecond = 1'000'000;
  ManualClock clock;
  const struct {
    const char* name;
    const Clock* clock;
    std::uint64_t idle;
    Bytes answer;
    bool powered;
  } cases[] = {
      {"idle for less than the timer", &clock, kAbandonAfterNanoseconds - kMillisecond, {A5}, false},
      {"idle for the timer", &clock, kAbandonAfterNanoseconds, {A5, A5}, true},
      {"no clock: no time passes", nullptr, kAbandonAfterNanoseconds, {A5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FirmwareOptions options;
    options.clock = c.clock;
    auto programmer = MakeProgrammer("PIC16F84A", options);
    EXPECT_EQ(Exchange(*programmer, {0x19, 0x04, 0x34}), (Bytes{A5, A5}));
    clock.Advance(c.idle);
    EXPECT_EQ(Exchange(*programmer, {0x00, 0x03}), c.answer);
    EXPECT_EQ(programmer->InProgramMode(), c.powered);
  }
}

TEST(TimingTest, CountsAndModelledWireTimeWithTheModelOff) {
  auto programmer = MakeProgrammer("PIC16F84A");
  Exchange(*programmer, {0x00, 0x01, 0x50, 0x02});
  const TrafficStats& stats = programmer->Stats();
  EXPECT_EQ(stats.hostBytes, 4u);
  EXPECT_EQ(stats.programmerBytes, 8u);
  EXPECT_EQ(stats.waitUnits, 80u);
  EXPECT_DOUBLE_EQ(stats.WireSeconds(), 12 * 10 / 38400.0 + 0.008);
}

// The host's pauses: the line quiet for 20 ms or more once every answer has gone out. The
// time before the first byte, shorter gaps and time with an answer still queued are none.
TEST(TimingTest, CountsTheHostsPausesOnTheClock) {
  ManualClock clock;
  FirmwareOptions options;
  options.clock = &clock;
  auto programmer = MakeProgrammer("PIC16F84A", options);
  clock.Advance(900'000'000);
  Exchange(*programmer, {0x00});
  clock.Advance(19'000'000);
  Exchange(*programmer, {0x00});
  clock.Advance(500'000'000);
  Exchange(*programmer, {0x00});
  programmer->Receive(0x00);  // its answer stays queued
  clock.Advance(300'000'000);
  Exchange(*programmer, {0x00});
  clock.Advance(20'000'000);
  Exchange(*programmer, {0x00});
  EXPECT_EQ(programmer->Stats().hostPauseNanoseconds, 520'000'000u);
  EXPECT_EQ(programmer->ElapsedNanoseconds(), 6 * 2 * 260'417u);  // the chip's clock: bytes only
}

}  // namespace
}  // namespace zentrix::test
