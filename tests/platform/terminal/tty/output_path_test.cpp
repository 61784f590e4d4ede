// The way out to the terminal, on a pseudo-terminal whose reader pauses: nothing lost, nothing
// cut, no flag reaching the descriptors others share, and a bounded backlog.
#include "platform/terminal/tty/output_path.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/os/child_process.hpp"
#include "support/pseudo_terminal.hpp"

namespace qd::term {
namespace {

class PausedReader : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PSEUDO_TERMINAL();
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  std::unique_ptr<OutputPath> open_path() {
    std::string error;
    auto path = OutputPath::open(slave_, error);
    EXPECT_TRUE(path) << error;
    return path;
  }

  // Reads what the terminal holds now.
  std::string read_now() {
    std::string out;
    char bytes[4096];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 0) == 1) {
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n <= 0) break;
      out.append(bytes, static_cast<std::size_t>(n));
    }
    return out;
  }

  // The reader reads again: everything that waits, until the path has nothing left.
  std::string read_until_sent(OutputPath& path) {
    std::string out = read_now();
    for (int round = 0; round < 10000 && path.waiting(); ++round) {
      pollfd writable{path.fd(), POLLOUT, 0};
      poll(&writable, 1, 100);
      path.flush();
      out += read_now();
    }
    return out + read_now();
  }

  int master_ = -1;
  int slave_ = -1;
};

// Far more than a pseudo-terminal holds, in pieces that tell where they belong.
std::string numbered_piece(int n, std::size_t size) {
  std::string piece = "<" + std::to_string(n) + ">";
  piece.resize(size, static_cast<char>('a' + n % 26));
  return piece;
}

TEST_F(PausedReader, EverythingArrivesInOrderAndTheSharedFlagsStayAsTheyWere) {
  for (const bool shared_nonblocking : {false, true}) {
    const int flags = fcntl(slave_, F_GETFL);
    ASSERT_EQ(fcntl(slave_, F_SETFL, shared_nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK), 0);
    const int shared_flags = fcntl(slave_, F_GETFL);
    auto path = open_path();
    ASSERT_TRUE(path);
    EXPECT_NE(fcntl(path->fd(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(path->fd(), F_GETFD) & FD_CLOEXEC, 0);
    path->set_limit(1 << 30);
    std::string sent;
    for (int n = 0; n < 64; ++n) {
      const std::string piece = numbered_piece(n, 4000);
      if (n % 2 == 0) path->send_frame(piece);
      else path->send_kept(piece);
      sent += piece;
    }
    EXPECT_TRUE(path->waiting()) << "the pseudo-terminal took it all: the test shows nothing";
    EXPECT_FALSE(path->take_dropped());
    EXPECT_EQ(read_until_sent(*path), sent) << "shared descriptor non-blocking: " << shared_nonblocking;
    EXPECT_EQ(fcntl(slave_, F_GETFL), shared_flags);
  }
}

TEST_F(PausedReader, ABacklogBeyondTheLimitDropsWholeFramesAndKeepsTheModes) {
  auto path = open_path();
  ASSERT_TRUE(path);
  path->set_limit(8000);
  std::string frames;
  path->send_kept("<modes on>");
  for (int n = 0; n < 100; ++n) {
    const std::string frame = numbered_piece(n, 1000) + "\x1b[0m";
    path->send_frame(frame);
    frames += frame;
  }
  path->send_kept("<modes off>");
  EXPECT_TRUE(path->take_dropped());
  path->send_frame("<not dropped>");
  EXPECT_FALSE(path->take_dropped()) << "told once";
  const std::string got = read_until_sent(*path);

  ASSERT_EQ(got.substr(0, 10), "<modes on>");
  ASSERT_GE(got.size(), 34u);
  EXPECT_EQ(got.substr(got.size() - 24), "<modes off><not dropped>");
  // In between: whole frames in their order, some left out, none cut.
  std::string middle = got.substr(10, got.size() - 34);
  int last = -1;
  while (!middle.empty()) {
    ASSERT_EQ(middle[0], '<') << "a frame was cut";
    const int n = std::stoi(middle.substr(1));
    ASSERT_GT(n, last);
    const std::string frame = numbered_piece(n, 1000) + "\x1b[0m";
    ASSERT_EQ(middle.substr(0, frame.size()), frame) << "frame " << n << " is not whole";
    middle.erase(0, frame.size());
    last = n;
  }
  EXPECT_LT(got.size(), frames.size()) << "nothing was dropped";
}

TEST_F(PausedReader, DrainingWaitsForNoTerminalThatReadsNothing) {
  auto path = open_path();
  ASSERT_TRUE(path);
  path->set_limit(1 << 30);
  // Far more than the pseudo-terminal holds, even once it has moved what it took on.
  for (int n = 0; n < 64; ++n) path->send_kept(numbered_piece(n, 4000));
  ASSERT_TRUE(path->waiting());
  EXPECT_FALSE(path->drain(50)) << "a bounded wait";
  path->drop_frames();
  EXPECT_TRUE(path->waiting()) << "only frames are dropped";
  int wake[2];
  ASSERT_EQ(pipe(wake), 0);
  ASSERT_EQ(write(wake[1], "x", 1), 1);
  EXPECT_FALSE(path->drain(-1, wake[0])) << "a readable descriptor ends an unbounded wait";
  close(wake[0]);
  close(wake[1]);
}

TEST_F(PausedReader, AHungUpTerminalTakesNothingMore) {
  auto path = open_path();
  ASSERT_TRUE(path);
  close(master_);
  master_ = -1;
  path->send_kept("lost");
  EXPECT_TRUE(path->gone());
  EXPECT_FALSE(path->waiting());
  EXPECT_TRUE(path->drain(-1));
}

// After su or setpriv the terminal still belongs to the user before, so the new user cannot
// open it by its name; it is still the controlling terminal, and /dev/tty reaches it.
TEST(OutputPathOpen, AControllingTerminalClosedToTheUserIsReachedThroughDevTty) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to become a user the terminal is closed to";
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  const test::ChildRun run = test::run_in_child([]() -> std::string {
    int master = -1;
    int slave = -1;
    if (setsid() < 0 || openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no terminal of its own";
    if (ioctl(slave, TIOCSCTTY, 0) != 0 || fchmod(slave, 0600) != 0) return "cannot make it the controlling terminal";
    if (!test::drop_privileges()) return "cannot drop privileges";
    std::string error;
    const auto path = OutputPath::open(slave, error);
    if (!path) return error;
    path->send_kept("reached");
    char bytes[16] = {};
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) return "nothing arrived";
    return std::string(bytes, static_cast<std::size_t>(std::max<ssize_t>(read(master, bytes, sizeof bytes), 0)));
  });
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.output, "reached");
}

}  // namespace
}  // namespace qd::term
