#pragma once
// The core's seams as a terminal program has them: the progress bar on stderr, the
// link's error boxes as lines on stderr, the HEX reader's prompt answered from a flag,
// and the traffic echo into a file.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "device/OperationSeams.h"
#include "link/MessageSink.h"
#include "link/TrafficLog.h"

namespace vorel {

inline constexpr const char* kCliName = "vorel-cli";

// "vorel-cli: " before every line of `text`, control characters shown escaped.
void PrintPrefixed(std::ostream& out, const std::string& text);

// A column of FormatColumns: at least `minWidth` terminal columns wide, as wide as its widest
// cell otherwise, `gap` blanks before it; the last column's cells are not padded.
struct TextColumn {
  std::size_t minWidth = 0;
  bool right = false;
  std::size_t gap = 2;
};
// Rows of cells lined up in columns by their width on a terminal (a Japanese character takes
// two), one line a row, no blanks at the ends of the lines.
std::string FormatColumns(const std::vector<std::vector<std::string>>& rows, const std::vector<TextColumn>& columns);

// `text` with what a terminal would act on instead of show (C0 controls but the tab, DEL,
// C1 controls, bytes that are not UTF-8) written as \x1B. A HEX line or a port name comes
// from outside and must not move the cursor, retitle the window or answer back.
std::string EscapeControls(std::string_view text);

// One line: the operation text, a bar and the percentage, redrawn in place. Called on
// the worker while the calling thread waits, so nothing else writes to the stream then.
class CTerminalProgress : public IProgressView {
 public:
  explicit CTerminalProgress(std::ostream& out) : out(out) {}

  void SetRange(int maximum) override;
  bool Open() override;
  void SetPos(int position) override;
  void SetText(const std::string& text) override;
  // Clears the line, as the dialog disappears.
  void Close() override;
  void Pump() override {}

 private:
  void Draw();

  std::ostream& out;
  int maximum = 100;
  int position = 0;
  std::string text;
  bool shown = false;
  std::string lastDrawn;
};

// The link's error boxes ("Cannot open /dev/ttyS4.") as lines on the error stream.
class CStreamMessageSink : public IMessageSink {
 public:
  explicit CStreamMessageSink(std::ostream& out) : out(out) {}
  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;

 private:
  std::ostream& out;
};

// The link's error boxes handed to a function, as every other error of a run: the text
// only; Ok where that is the only button, Cancel otherwise.
class CCallbackMessageSink : public IMessageSink {
 public:
  explicit CCallbackMessageSink(std::function<void(const std::string&)> report) : report(std::move(report)) {}
  MessageResult ShowMessage(const std::string& text, const std::string&, MessageIcon, MessageButtons buttons) override {
    report(text);
    return buttons == MessageButtons::Ok ? MessageResult::Ok : MessageResult::Cancel;
  }

 private:
  std::function<void(const std::string&)> report;
};

// The HEX reader's three-way prompt without a person: "はい" (ignore this and every later
// error) with --ignore-hex-errors, else Cancel, which stops the load. Keeps what it was asked.
class CHexErrorAnswer : public IMessageSink {
 public:
  explicit CHexErrorAnswer(bool ignoreErrors) : ignoreErrors(ignoreErrors) {}
  MessageResult ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                            MessageButtons buttons) override;

  // The error text and the line, one entry per prompt, without the question.
  std::vector<std::string> errors;

 private:
  bool ignoreErrors;
};

// The traffic echo into a file. Post only appends to a buffer under a short lock; a
// thread of its own writes the buffer out, so a slow disk never holds up the link. The
// writer takes the traffic in batches, not byte by byte: every kBatchDelay while it flows,
// sooner when kBatchBytes are waiting. Close writes the rest.
class CFileTrafficLog : public ITrafficLog {
 public:
  static constexpr std::size_t kBatchBytes = 16 * 1024;
  static constexpr std::chrono::milliseconds kBatchDelay{10};

  CFileTrafficLog() = default;
  ~CFileTrafficLog() override;
  CFileTrafficLog(const CFileTrafficLog&) = delete;
  CFileTrafficLog& operator=(const CFileTrafficLog&) = delete;

  bool Open(const std::string& path, std::string& error);
  void Post(std::string_view text) override;
  // Writes what is left and closes the file; false with a message if any write failed.
  bool Close(std::string& error);

 private:
  void Drain();

  std::string path;
  std::FILE* file = nullptr;
  std::thread writer;
  std::mutex mutex;
  std::condition_variable posted;
  std::string pending;
  bool closing = false;
  bool failed = false;
  bool idle = false;  // the writer waits for the first byte of a batch
};

}  // namespace vorel
