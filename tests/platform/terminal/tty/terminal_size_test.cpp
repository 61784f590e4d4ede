/*
 * Checks how a terminal size is chosen from several sources and that the last of them, terminfo,
 * is independent of the environment. The first test passes every source in as an argument, so it
 * needs no real terminal; the second sets real variables around a load.
 */
#include "platform/terminal/tty/terminal_size.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {
namespace {

TEST(TerminalSize, EachSideFromTheKernelThenTheEnvironmentThenTerminfoThen80By24) {
  struct Case {
    Size kernel;
    const char* columns;
    const char* lines;
    Size terminfo;
    Size expected;
  } cases[] = {
      {{100, 30}, "80", "25", {80, 24}, {100, 30}},  // the kernel knows: nothing else counts
      {{0, 0}, "80", "25", {132, 43}, {80, 25}},
      {{0, 0}, nullptr, nullptr, {132, 43}, {132, 43}},
      {{0, 0}, nullptr, nullptr, {0, 0}, {80, 24}},
      {{120, 0}, nullptr, "40", {0, 0}, {120, 40}},      // one side unknown
      {{0, 0}, "", "0", {90, 30}, {90, 30}},             // empty and zero are unset
      {{0, 0}, "80x", " 25", {0, 0}, {80, 24}},          // not a number
      {{0, 0}, "-80", "99999999999", {0, 0}, {80, 24}},  // negative, too large
  };
  for (const Case& c : cases) {
    // Width and height are settled separately: kernel {120, 0} with LINES "40" keeps 120 and takes
    // only the height from the environment.
    const Size got = choose_terminal_size(c.kernel, c.columns, c.lines, c.terminfo);
    EXPECT_EQ(got, c.expected) << c.kernel.width << "x" << c.kernel.height << " COLUMNS="
                               << (c.columns ? c.columns : "(unset)") << " LINES=" << (c.lines ? c.lines : "(unset)");
  }
}

TEST(TerminalSize, TerminfoGivesTheDatabasesSizeNotTheWindowsOrTheEnvironments) {
  // Both values differ from the entry's 80 x 24, so one leaking into the load would show.
  setenv("LINES", "50", 1);
  setenv("COLUMNS", "132", 1);
  std::string error;
  const auto vt100 = load_capabilities("vt100", error);
  // Cleared before the assertion, which can leave the test early and would otherwise pass the
  // variables on to later tests.
  unsetenv("LINES");
  unsetenv("COLUMNS");
  ASSERT_TRUE(vt100) << error;
  EXPECT_EQ(vt100->screen_width, 80);
  EXPECT_EQ(vt100->screen_height, 24);
}

}  // namespace
}  // namespace qd::term
