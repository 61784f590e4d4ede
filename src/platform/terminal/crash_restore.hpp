#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>
#include <utility>
#include <vector>

namespace qd::term {

// Gives the terminal back when the program crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL): the handler sets the saved terminal modes and writes the prepared reset bytes
// (async-signal-safe calls only), then the signal takes its default action, so the
// process still dies by it. One at a time per process.
class CrashRestore {
 public:
  // `reset` is at most 256 bytes.
  CrashRestore(int tty_fd, const termios& saved, std::string_view reset);
  ~CrashRestore();  // puts the previous handlers back
  CrashRestore(const CrashRestore&) = delete;
  CrashRestore& operator=(const CrashRestore&) = delete;

 private:
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace qd::term
