#pragma once
// vorel-cli's standard output and standard error as stream buffers over their descriptors,
// so that a write that fails is noticed: a full disk (ENOSPC), an I/O error (EIO), a reader
// that has gone (EPIPE). std::cout only sets a flag nobody reads, and a job would exit 0
// with an empty file. Each channel keeps the errno of its first failed write and tells its
// failure hook, the one place that hears of a failed write as it happens.

#include <atomic>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace vorel {

class COutputChannel : public std::streambuf {
 public:
  // `name` as messages say it: "standard output".
  COutputChannel(int fd, std::string name);
  ~COutputChannel() override;
  COutputChannel(const COutputChannel&) = delete;
  COutputChannel& operator=(const COutputChannel&) = delete;

  // The errno of the first failed write; 0 while none has failed. Any thread.
  int Failure() const { return failure.load(); }
  const std::string& Name() const { return name; }
  // Called once, on the writing thread, with the errno of the first failed write. The
  // closed pipe (EPIPE) reaches it too: what a run does about a reader that has gone is the
  // hook's to decide; FinishOutput leaves it alone.
  void SetFailureHook(std::function<void(int error)> hook) { failureHook = std::move(hook); }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool Flush();
  bool WriteAll(const char* data, std::size_t size);

  int fd;
  std::string name;
  bool lineBuffered;  // a terminal: written at each line end
  char buffer[4096];
  std::atomic<int> failure{0};
  std::function<void(int)> failureHook;
};

// "cannot write standard output: No space left on device", or empty when the channel's
// writes all went through or it failed only because its reader went away (EPIPE).
std::string OutputFailureText(const COutputChannel& channel);

}  // namespace vorel
