#pragma once
// The Zentrix firmware with one chip in its socket: consumes the host's bytes
// one at a time and queues the programmer's answers. Synchronous: every answer
// a host byte causes is queued before Receive returns (with the timing model
// on, it becomes transmittable only once the clock reaches its time).
//
// Framing: the programmer answers 0xA5 to each command byte it knows and to each
// data group as the command defines; a command byte it does not know gets no
// answer and is otherwise ignored.
//
// A command the host leaves unfinished (a host that crashed or gave up on an answer) is
// abandoned once the line has been idle for FirmwareOptions::abandonAfter: the firmware
// restarts a timer at every byte it receives, and when it runs out mid-command it drops the
// bytes it has and takes the next one as a command byte. Nothing is sent when it gives up;
// the host finds the programmer again by leaving the line quiet for longer than that
// (its read time-out is 1000 ms) before it sends the next command. Without a clock no time
// passes, and nothing is abandoned.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/BusPart.h"
#include "sim/Chip.h"
#include "sim/Clock.h"

namespace zentrix {

inline constexpr std::uint8_t kAccepted = 0xA5;
inline constexpr std::uint8_t kRefused = 0x00;

// Serial line and time unit of the timing model.
inline constexpr double kBaud = 38400.0;
inline constexpr double kBitsPerByte = 10.0;
inline constexpr double kWaitUnitSeconds = 100e-6;

// Faults; 0 switches one off. Host bytes and acknowledges count from 1.
struct Faults {
  std::uint64_t silenceAfterHostByte = 0;  // from this host byte on, nothing more is sent
  std::uint64_t nakAcknowledge = 0;        // this acknowledge is sent as 0x00
  std::uint64_t hangUpAfterHostByte = 0;   // this host byte closes the line
  struct StuckCell {
    std::uint32_t address;  // program address
    std::uint32_t mask;     // bits stuck at one
  };
  std::vector<StuckCell> stuckCells;
};

// Parses one command-line fault: "silence=N", "nak=N", "hangup=N",
// "stuck=ADDRESS" or "stuck=ADDRESS:MASK" (numbers decimal or 0x-hex; a stuck
// cell without mask has every bit stuck). False with a message otherwise.
bool ParseFault(std::string_view text, Faults& faults, std::string& error);

inline constexpr std::uint64_t kAbandonAfterNanoseconds = 500'000'000;
// A quiet line shorter than this is an exchange's own turn-around, not a pause of the host.
inline constexpr std::uint64_t kHostPauseNanoseconds = 20'000'000;

struct FirmwareOptions {
  std::array<std::uint8_t, 4> version{0x00, 0x01, 0x05, 0x00};  // reply of 0x02
  bool timing = false;           // pace bytes and waits on the clock
  const Clock* clock = nullptr;  // required when timing is on; not owned
  // Idle time after which an unfinished command is dropped (needs the clock); 0: never.
  std::uint64_t abandonAfter = kAbandonAfterNanoseconds;
  Faults faults;
};

struct TrafficStats {
  std::uint64_t hostBytes = 0;
  std::uint64_t programmerBytes = 0;
  std::uint64_t acknowledges = 0;  // counted as Faults::nakAcknowledge counts them
  std::uint64_t waitUnits = 0;
  // Stretches of at least kHostPauseNanoseconds in which the line was quiet with no answer
  // outstanding: the host's own pauses (needs the clock; the first host byte starts the count).
  std::uint64_t hostPauseNanoseconds = 0;
  // bytes × 10 / 38400 s + wait units × 100 µs, both directions.
  double WireSeconds() const;
};

class Programmer {
 public:
  // A null chip is an empty socket: the firmware answers, the ICSP lines read zeros.
  explicit Programmer(std::unique_ptr<Chip> chip, FirmwareOptions options = {});
  ~Programmer();
  Programmer(const Programmer&) = delete;
  Programmer& operator=(const Programmer&) = delete;

  // A byte from the host. Ignored once the line is hung up.
  void Receive(std::uint8_t hostByte);
  // The next byte the programmer sends; false if none is due.
  bool Transmit(std::uint8_t& byte);
  // Bytes Transmit would deliver now.
  std::size_t Pending() const;
  // When the next queued byte becomes due (timing model); nullopt if none is queued.
  std::optional<std::uint64_t> NextDueNanoseconds() const;
  // Drops every queued answer (the host purged its input).
  void DiscardOutput();
  // Time passes with the lines quiet (a pause of the host): the chip's clock moves on.
  void Elapse(std::uint64_t nanoseconds);
  // The chip's clock: the time of every byte both ways, every wait and every Elapse so far.
  std::uint64_t ElapsedNanoseconds() const;
  bool HungUp() const;

  Chip& Target();
  const Chip& Target() const;
  const TrafficStats& Stats() const;
  const Faults& ActiveFaults() const;
  // Replaces the faults; counts stay those since the programmer started. A programmer that an
  // earlier silence fault silenced answers again unless the new faults silence it.
  void SetFaults(const Faults& faults);

  // The chip's state file (ChipState.h); false with a message on failure.
  bool SaveState(const std::string& path, std::string& error) const;
  bool LoadState(const std::string& path, std::string& error);

  // Parts on the bus lines; null detaches.
  void AttachI2c(std::unique_ptr<I2cPart> part);
  void AttachSpi(std::unique_ptr<SpiPart> part);

  // Block-programming parameters of 0x17, in wire order.
  struct BlockParams {
    std::uint8_t load = 0xFF, begin = 0xFF, wait = 0, end = 0xFF, read = 0xFF, retries = 0, kind = 1;
  };
  const BlockParams& BlockProgramParams() const;
  bool InProgramMode() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

}  // namespace zentrix
