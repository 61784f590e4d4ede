#include "platform/terminal/tty/signal_pipe.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace qd::term {
namespace {

TEST(SignalPipe, CaughtSignalsArriveAsBytesInOrder) {
  std::string error;
  auto pipe = SignalPipe::open({SIGUSR1, SIGWINCH}, error);
  ASSERT_TRUE(pipe) << error;
  raise(SIGUSR1);
  raise(SIGWINCH);
  raise(SIGUSR1);
  pollfd ready{pipe->fd(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 0), 1);
  EXPECT_EQ(pipe->take(), (std::vector<int>{SIGUSR1, SIGWINCH, SIGUSR1}));
  EXPECT_EQ(pipe->take(), std::vector<int>{});
}

TEST(SignalPipe, OneAtATimeAndPreviousHandlersComeBack) {
  signal(SIGUSR2, SIG_IGN);
  {
    std::string error;
    auto pipe = SignalPipe::open({SIGUSR2}, error);
    ASSERT_TRUE(pipe) << error;
    auto second = SignalPipe::open({SIGUSR1}, error);
    EXPECT_FALSE(second);
    EXPECT_FALSE(error.empty());
  }
  struct sigaction now {};
  sigaction(SIGUSR2, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  signal(SIGUSR2, SIG_DFL);
}

// SIGWINCH's default action is to do nothing, so it shows the signal is not caught while
// its default runs, and is caught again afterwards.
TEST(SignalPipe, RaiseDefaultBypassesThePipeOnce) {
  std::string error;
  auto pipe = SignalPipe::open({SIGWINCH}, error);
  ASSERT_TRUE(pipe) << error;
  pipe->raise_default(SIGWINCH);
  EXPECT_EQ(pipe->take(), std::vector<int>{});
  raise(SIGWINCH);
  EXPECT_EQ(pipe->take(), std::vector<int>{SIGWINCH});
}

}  // namespace
}  // namespace qd::term
