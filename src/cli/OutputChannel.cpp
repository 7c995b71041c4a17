#include "cli/OutputChannel.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorel {

COutputChannel::COutputChannel(int fd, std::string name)
    : fd(fd), name(std::move(name)), lineBuffered(::isatty(fd) == 1) {
  setp(buffer, buffer + sizeof buffer);
}

COutputChannel::~COutputChannel() { Flush(); }

COutputChannel::int_type COutputChannel::overflow(int_type c) {
  if (!Flush()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  if (lineBuffered && traits_type::to_char_type(c) == '\n' && !Flush()) return traits_type::eof();
  return c;
}

std::streamsize COutputChannel::xsputn(const char* text, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(count));
    // On a terminal each line shows when it is complete, in order with the other stream's.
    if (lineBuffered && std::memchr(text, '\n', size) && !Flush()) return 0;
    return count;
  }
  // Larger than what is left: what is buffered first, then the text straight through.
  return Flush() && WriteAll(text, size) ? count : 0;
}

int COutputChannel::sync() { return Flush() ? 0 : -1; }

bool COutputChannel::Flush() {
  const auto size = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer, buffer + sizeof buffer);
  return size == 0 || WriteAll(buffer, size);
}

bool COutputChannel::WriteAll(const char* data, std::size_t size) {
  // After the first failure nothing more is tried: the stream is broken, and a reader of a
  // half-written line would be misled by a later one.
  if (failure.load() != 0) return false;
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      failure.store(error);
      if (failureHook) failureHook(error);
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

std::string OutputFailureText(const COutputChannel& channel) {
  const int error = channel.Failure();
  if (error == 0 || error == EPIPE) return {};
  return "cannot write " + channel.Name() + ": " + std::strerror(error);
}

}  // namespace vorel
