#include "platform/terminal/tty/crash_restore.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include "support/pseudo_terminal.hpp"

namespace qd::term {
namespace {

// A pseudo-terminal stands in for the user's terminal: the child puts it in raw mode,
// crashes, and the parent finds the modes restored and the reset bytes written.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // What the program wrote to the terminal, waiting at most a second for the first byte.
  std::string output() const {
    std::string out;
    pollfd ready{master_, POLLIN, 0};
    char bytes[256];
    while (poll(&ready, 1, out.empty() ? 1000 : 50) == 1) {
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n <= 0) break;
      out.append(bytes, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Each call keeps a page of its own on the stack, so the recursion overflows it long before
// the depth it stops at (read from a volatile, so that the compiler cannot see it never comes).
volatile int g_deepest = 1 << 30;

int overflow_the_stack(int depth) {
  volatile char page[4096];
  page[0] = static_cast<char>(depth);
  if (depth == g_deepest) return 0;
  return overflow_the_stack(depth + 1) + page[0];
}

// Raises `signal`, or with -1 overflows the stack.
[[noreturn]] void crash_in_raw_mode(int tty, const termios& saved, int signal, bool on_screen = true) {
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(tty, TCSANOW, &raw);
  std::string error;
  const auto restore = CrashRestore::open(tty, tty, saved, "<reset>", error);
  if (!restore) _exit(1);
  restore->on_screen(on_screen);
  if (signal == -1) overflow_the_stack(0);
  else raise(signal);
  _exit(0);
}

TEST(CrashRestoreDeathTest, AStackOverflowStillRestoresTheTerminal) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  termios saved{};
  ASSERT_EQ(tcgetattr(tty.slave(), &saved), 0);
  EXPECT_EXIT(crash_in_raw_mode(tty.slave(), saved, -1), testing::KilledBySignal(SIGSEGV), "");
  termios after{};
  ASSERT_EQ(tcgetattr(tty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, saved.c_lflag);
  EXPECT_EQ(tty.output(), "<reset>");
}

TEST(CrashRestoreDeathTest, RestoresTheTerminalAndDiesByTheSignal) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  for (const int signal : fatal_signals()) {
    // Off its screen (the terminal lent to POV-Ray, or given back on Ctrl+Z), the program
    // has nothing of its screen to leave.
    for (const bool on_screen : {true, false}) {
      if (!on_screen && signal != SIGQUIT) continue;
      PseudoTerminal tty;
      ASSERT_TRUE(tty.ok());
      termios saved{};
      ASSERT_EQ(tcgetattr(tty.slave(), &saved), 0);
      EXPECT_EXIT(crash_in_raw_mode(tty.slave(), saved, signal, on_screen), testing::KilledBySignal(signal), "")
          << "signal " << signal;
      termios after{};
      ASSERT_EQ(tcgetattr(tty.slave(), &after), 0);
      EXPECT_EQ(after.c_lflag, saved.c_lflag) << "signal " << signal;
      EXPECT_EQ(after.c_iflag, saved.c_iflag) << "signal " << signal;
      EXPECT_EQ(after.c_oflag, saved.c_oflag) << "signal " << signal;
      EXPECT_EQ(tty.output(), on_screen ? "<reset>" : "") << "signal " << signal;
    }
  }
}

TEST(CrashRestoreTest, RefusesASecondOneAndAResetItCannotHoldWhole) {
  PseudoTerminal tty;
  ASSERT_TRUE(tty.ok());
  termios saved{};
  ASSERT_EQ(tcgetattr(tty.slave(), &saved), 0);
  std::string error;
  EXPECT_FALSE(CrashRestore::open(tty.slave(), tty.slave(), saved, std::string(CrashRestore::kMostResetBytes + 1, 'r'),
                                  error));
  EXPECT_EQ(error, "the terminal's reset takes 1025 bytes, more than the 1024 a crash restore holds");
  {
    const auto first = CrashRestore::open(tty.slave(), tty.slave(), saved, std::string(CrashRestore::kMostResetBytes, 'r'), error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(CrashRestore::open(tty.slave(), tty.slave(), saved, "<reset>", error));
    EXPECT_EQ(error, "the terminal's crash restore is already in place");
  }
  EXPECT_TRUE(CrashRestore::open(tty.slave(), tty.slave(), saved, "<reset>", error)) << "not free again after the first";
}

}  // namespace
}  // namespace qd::term
