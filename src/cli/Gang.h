#pragma once
// Gang programming: one command on several programmers at once, each port on its own
// thread with its own port, device, progress and streams. A port that fails never
// stops the others. Each port's line is printed as it ends, a table once all have.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/OperationSeams.h"

namespace vorel {

// What one port's run reports back.
struct PortOutcome {
  int code = 0;
  std::string firstError;  // on one line
  std::string note;        // what the port's line adds: "serial 1000", the firmware version
  std::chrono::milliseconds duration{0};
};

// The streams and the progress view a port's run writes to.
struct PortIo {
  std::ostream& out;
  std::ostream& err;
  IProgressView* progress;  // null: no progress shown
};

using PortRunner = std::function<PortOutcome(std::size_t index, PortIo& io)>;

// Runs `runner` for every port at once and returns the gang's exit code. `out` gets the
// port lines and the table, `err` each port's messages with the port's name in front
// (and the bars, when `showProgress`; the progress as lines after the port's name, when
// `progressLines`).
int RunGang(const std::vector<std::string>& ports, const PortRunner& runner, std::ostream& out, std::ostream& err,
            bool showProgress, bool progressLines = false);

// 0 when every code is 0, else the worst: 2, then 5, 1, 4, 3.
int WorstExitCode(const std::vector<int>& codes);

// "failed (1)"-style words of a port's result.
std::string PortResultText(int code);

}  // namespace vorel
