#pragma once

#include <string>

#include <gtest/gtest.h>

namespace qd::test {

// Why no pseudo-terminal can be opened here (a build chroot without /dev/pts, a container
// without devpts), or empty when one can.
std::string no_pseudo_terminal();

// Opens a pseudo-terminal: `user`, the side a user types on, and `program`, the terminal a
// program reads and writes (neither the caller's controlling terminal). False, with both
// left at -1, when it cannot.
bool open_pseudo_terminal(int& user, int& program);

}  // namespace qd::test

// Skips the running test, saying why, where no pseudo-terminal can be opened. In a test body
// or a fixture's SetUp().
#define SKIP_WITHOUT_PSEUDO_TERMINAL()                                                  \
  if (const std::string no_pty_reason = ::qd::test::no_pseudo_terminal(); !no_pty_reason.empty()) \
  GTEST_SKIP() << no_pty_reason
