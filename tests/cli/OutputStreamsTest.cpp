// vorel-cli's two streams on their descriptors: a reader that went away stops the run as a
// signal does, any other failed write is kept for the exit code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>

#include "cli/OutputStreams.h"
#include "cli/RunInterrupt.h"
#include "cli/VorelCli.h"

namespace vorel::test {
namespace {

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST(OutputStreamsTest, AClosedReaderRaisesTheInterruptAndOtherFailuresAreKept) {
  // vorel-cli's main ignores SIGPIPE; so does this test while it writes into a closed pipe.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);

  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  CRunInterrupt interrupt;
  COutputFailure failure(&interrupt);
  {
    CDescriptorBuffer buffer(fds[1], StandardStream::Out, failure);
    std::ostream out(&buffer);
    out << "half a line";
    EXPECT_FALSE(Readable(fds[0])) << "a line goes out whole";
    out << ", the rest\n";
    char text[64] = {};
    ASSERT_TRUE(Readable(fds[0]));
    EXPECT_EQ(::read(fds[0], text, sizeof text), 22);
    EXPECT_STREQ(text, "half a line, the rest\n");

    ::close(fds[0]);
    out << "nobody reads this\n";
    EXPECT_TRUE(out.bad());
  }
  ::close(fds[1]);
  EXPECT_EQ(interrupt.Signal(), SIGPIPE);
  EXPECT_EQ(interrupt.ExitCode(), kExitOutputClosed);
  EXPECT_TRUE(interrupt.StopFlag().load());
  EXPECT_EQ(failure.FailureText(StandardStream::Out), "") << "a closed reader is no failure to report";

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  {
    CDescriptorBuffer buffer(full, StandardStream::Err, failure);
    std::ostream out(&buffer);
    out << "no room\n" << std::flush;
    EXPECT_TRUE(out.bad());
  }
  ::close(full);
  EXPECT_EQ(failure.Error(StandardStream::Err), ENOSPC);
  EXPECT_EQ(failure.FailureText(StandardStream::Err), "cannot write standard error: No space left on device");
  ::sigaction(SIGPIPE, &old, nullptr);
}

}  // namespace
}  // namespace vorel::test
