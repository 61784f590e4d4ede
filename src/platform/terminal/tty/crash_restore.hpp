#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qd::term {

// The signals whose default action ends the process and that the event loop does not take
// itself: crashes (SIGSEGV, SIGABRT, ...), SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, the real-time
// signals and the rest. SIGINT, SIGTERM and SIGHUP are the loop's; SIGPIPE and SIGXFSZ are
// ignored, so that a write fails with an error instead.
std::vector<int> fatal_signals();

// A step the handler of a fatal signal takes first (async-signal-safe calls only), such as
// removing the program's temporary files.
void set_fatal_signal_step(void (*step)());

// Gives the terminal back when a fatal signal comes: the handler sets the saved terminal
// modes while the terminal's foreground is this job's (this process's group or a child's),
// and writes the prepared reset bytes while the program's screen is on the terminal
// (async-signal-safe calls only); then the signal takes its default action, so the process
// still dies by it. The handler runs on a stack of its own, so a stack overflow is restored
// too, and waits at most a second for a terminal that reads nothing. One at a time per
// process.
class CrashRestore {
 public:
  // The most reset bytes the handler holds: it has no heap to copy more to.
  static constexpr std::size_t kMostResetBytes = 1024;
  // The modes are set on `tty_fd`, `reset` is written to `output_fd` (non-blocking, for the
  // bounded wait); the program's screen is on the terminal. None, and why in `error`, while
  // another one lives or when `reset` is longer than kMostResetBytes: a reset cut short could
  // leave the terminal inside a sequence.
  static std::unique_ptr<CrashRestore> open(int tty_fd, int output_fd, const termios& saved, std::string_view reset,
                                            std::string& error);
  ~CrashRestore();  // puts the previous handlers and signal stack back
  // Whether the program's screen is on the terminal (not given back to the shell or lent to
  // a child).
  void on_screen(bool shown);
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;

 private:
  CrashRestore() = default;
  std::vector<std::pair<int, struct sigaction>> previous_;
  stack_t previous_stack_{};
};

}  // namespace qd::term
