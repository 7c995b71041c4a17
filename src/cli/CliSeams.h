#pragma once
// The core's seams as a terminal program has them: the progress bar on stderr, the
// link's error boxes as lines on stderr, the HEX reader's prompt answered from a flag,
// and the traffic echo into a file.

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "device/OperationSeams.h"
#include "link/MessageSink.h"
#include "link/TrafficLog.h"

namespace vorel {

inline constexpr const char* kCliName = "vorel-cli";

// "vorel-cli: " before every line of `text`.
void PrintPrefixed(std::ostream& out, const std::string& text);

// One line: the operation text, a bar and the percentage, redrawn in place. Called on
// the worker while the calling thread waits, so nothing else writes to the stream then.
// Without `draw` it only keeps the text of the running operation (for an interrupt's report).
class CTerminalProgress : public IProgressView {
 public:
  explicit CTerminalProgress(std::ostream& out, bool draw = true) : out(out), draw(draw) {}
  // The text of the operation showing now, empty between operations. Any thread.
  std::string Current() const;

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
  bool draw;
  int maximum = 100;
  int position = 0;
  std::string text;
  bool shown = false;
  std::string lastDrawn;
  mutable std::mutex currentMutex;
  std::string current;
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
// thread of its own writes the buffer out, so a slow disk never holds up the link.
class CFileTrafficLog : public ITrafficLog {
 public:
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
};

}  // namespace vorel
