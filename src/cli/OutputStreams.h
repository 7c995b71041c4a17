#pragma once
// vorel-cli's standard output and error output as stream buffers over their descriptors, and
// the one place that decides what a failed write to either means (std::cout would only set a
// flag nobody reads, and a job would exit 0 with an empty file). SIGPIPE is ignored, so a
// reader that went away (`| head -1`) shows as EPIPE here instead of killing the program
// mid-write: the run then stops as on SIGINT, at its safe point with the target off, and exits
// 141. Any other failure (a full disk behind `> file`, a terminal whose other side is gone) is
// kept: a run that otherwise succeeded ends with 4 and says why on the other stream.

#include <mutex>
#include <streambuf>
#include <string>

namespace vorel {

class CRunInterrupt;

enum class StandardStream { Out, Err };

// The hook every failed write of the two streams reaches.
class COutputFailure {
 public:
  // `interrupt` may be null: an EPIPE is then only kept.
  explicit COutputFailure(CRunInterrupt* interrupt) : interrupt(interrupt) {}

  // A write to `stream` failed with `error` (errno). Any thread.
  void Report(StandardStream stream, int error);
  // The errno of the stream's first failed write, EPIPE included; 0 while none has failed.
  int Error(StandardStream stream) const;
  // "cannot write standard output: No space left on device"; empty while the stream's writes
  // went through, and when only its reader went away (EPIPE is the interrupt's business).
  std::string FailureText(StandardStream stream) const;

 private:
  CRunInterrupt* interrupt;
  mutable std::mutex mutex;
  int errors[2] = {0, 0};
};

// A stream buffer on a file descriptor that writes out at every line end (so a line goes out
// whole, in order with the other stream's, and a closed reader is noticed at once), at a flush
// and when full, and hands a failed write to the hook. Several threads may write through it.
class CDescriptorBuffer : public std::streambuf {
 public:
  CDescriptorBuffer(int fd, StandardStream stream, COutputFailure& failure)
      : fd(fd), stream(stream), failure(failure) {}
  ~CDescriptorBuffer() override { sync(); }
  CDescriptorBuffer(const CDescriptorBuffer&) = delete;
  CDescriptorBuffer& operator=(const CDescriptorBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes out what is pending; false when the write failed (the rest is dropped).
  bool WriteOut();

  static constexpr std::size_t kBufferBytes = 4096;
  const int fd;
  const StandardStream stream;
  COutputFailure& failure;
  std::mutex mutex;
  std::string pending;
  // Once a write failed nothing more is tried: the output is gone, and a reader of a
  // half-written line would be misled by a later one.
  bool failed = false;
};

}  // namespace vorel
