#include "cli/OutputStreams.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/RunInterrupt.h"
#include "messages/Messages.h"

namespace vorel {

void COutputFailure::Report(StandardStream stream, int error) {
  {
    std::lock_guard lock(mutex);
    int& kept = errors[stream == StandardStream::Out ? 0 : 1];
    if (kept != 0) return;
    kept = error;
  }
  if (error != EPIPE || !interrupt || interrupt->Raised()) return;
  interrupt->Raise(SIGPIPE);
  // Said where it can still be read: a closed standard output leaves the error output.
  const std::string notice =
      std::string("vorel-cli: ") +
      (stream == StandardStream::Out ? Tr("標準出力が閉じられました (EPIPE): 実行中のコマンドのあとで止まります\n")
                                     : Tr("標準エラー出力が閉じられました (EPIPE): 実行中のコマンドのあとで止まります\n"));
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, notice.data(), notice.size());
}

int COutputFailure::Error(StandardStream stream) const {
  std::lock_guard lock(mutex);
  return errors[stream == StandardStream::Out ? 0 : 1];
}

std::string COutputFailure::FailureText(StandardStream stream) const {
  const int error = Error(stream);
  if (error == 0 || error == EPIPE) return "";
  return stream == StandardStream::Out ? TrFormat("標準出力に書き込めません: %s", ErrorText(error).c_str())
                                       : TrFormat("標準エラー出力に書き込めません: %s", ErrorText(error).c_str());
}

CDescriptorBuffer::int_type CDescriptorBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return sync() == 0 ? traits_type::not_eof(c) : c;
  const char character = traits_type::to_char_type(c);
  return xsputn(&character, 1) == 1 ? c : traits_type::eof();
}

std::streamsize CDescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(mutex);
  if (failed) return 0;
  pending.append(text, static_cast<std::size_t>(count));
  const bool lineEnd = std::memchr(text, '\n', static_cast<std::size_t>(count)) != nullptr;
  if ((lineEnd || pending.size() >= kBufferBytes) && !WriteOut()) return 0;
  return count;
}

int CDescriptorBuffer::sync() {
  std::lock_guard lock(mutex);
  return !failed && WriteOut() ? 0 : -1;
}

bool CDescriptorBuffer::WriteOut() {
  std::size_t done = 0;
  while (done < pending.size()) {
    const ssize_t n = ::write(fd, pending.data() + done, pending.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      failed = true;
      pending.clear();
      failure.Report(stream, error);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  pending.clear();
  return true;
}

}  // namespace vorel
