#pragma once
// vorel-cli's standard output and error output, and the one place that decides what a failed
// write to either means. SIGPIPE is ignored, so a reader that went away (`| head -1`) shows
// as EPIPE here instead of killing the program mid-write: the run then stops as on SIGINT, at
// its safe point with the target off, and exits 141. Any other failure (a full disk behind
// `> file`) is kept for the exit code.

#include <mutex>
#include <streambuf>
#include <string>

namespace vorel {

class CRunInterrupt;

// The hook every failed write of the two streams reaches.
class COutputFailure {
 public:
  // `interrupt` may be null: an EPIPE is then only kept.
  explicit COutputFailure(CRunInterrupt* interrupt) : interrupt(interrupt) {}

  // A write to `fd` failed with `error` (errno). Any thread.
  void Report(int fd, int error);
  // The first failure that was not EPIPE, 0 while none; and the stream it hit.
  int OtherError() const;
  std::string OtherErrorText() const;

 private:
  CRunInterrupt* interrupt;
  mutable std::mutex mutex;
  int otherError = 0;
  int otherFd = -1;
};

// A stream buffer on a file descriptor that writes out at every line end, at a flush and
// when full, and hands a failed write to the hook. Several threads may write through it.
class CDescriptorBuffer : public std::streambuf {
 public:
  CDescriptorBuffer(int fd, COutputFailure& failure) : fd(fd), failure(failure) {}
  ~CDescriptorBuffer() override { sync(); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Writes out what is pending; false when the write failed (the rest is dropped).
  bool WriteOut();

  static constexpr std::size_t kBufferBytes = 4096;
  const int fd;
  COutputFailure& failure;
  std::mutex mutex;
  std::string pending;
  bool failed = false;  // once a write failed, nothing more is tried: the output is gone
};

}  // namespace vorel
