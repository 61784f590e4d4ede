#include "platform/terminal/tty/terminfo.hpp"

#include <string>

#include <gtest/gtest.h>

namespace qd::term {
namespace {

// A count of 1 in an ANSI form goes out without the number (ECMA-48 defaults it); other
// counts and other forms go out as terminfo fills them in.
TEST(AppendCounted, LeavesOutACountOfOneInAnsiForms) {
  const struct {
    const char* capability;
    const char* single;
    int count;
    const char* bytes;
  } cases[] = {
      {"\x1b[%p1%d@", "", 1, "\x1b[@"},       {"\x1b[%p1%d@", "", 12, "\x1b[12@"},
      {"\x1b[%p1%dP", "\x1b[P", 1, "\x1b[P"}, {"\x1b[%p1%dC", "", 1, "\x1b[C"},
      {"\x1b[%p1%dL", "", 10, "\x1b[10L"},    {"", "\x1b[M", 3, "\x1b[M\x1b[M\x1b[M"},
      {"\x1b&a%p1%dC", "", 1, "\x1b&a1C"},
  };
  for (const auto& c : cases) {
    std::string out;
    append_counted(out, c.capability, c.single, c.count);
    EXPECT_EQ(out, c.bytes) << c.capability << " x " << c.count;
  }
}

// Under an xterm* type, rep is used only where the emulator says it is xterm or VTE, which
// repeat; a program that only claims the type (mosh, PuTTY) may drop the repeat.
TEST(KeepRepeatWhereSure, KeepsXtermsRepeatOnlyWhereTheEmulatorIsNamed) {
  const struct {
    const char* term;
    const char* xterm_version;
    const char* vte_version;
    bool kept;
  } cases[] = {
      {"xterm-256color", nullptr, nullptr, false}, {"xterm-256color", "", nullptr, false},
      {"xterm-256color", "XTerm(379)", nullptr, true}, {"xterm", nullptr, "7200", true},
      {"xterm-kitty", nullptr, nullptr, true},
  };
  for (const auto& c : cases) {
    TerminalCapabilities caps;
    caps.repeat = "%p1%c\x1b[%p2%{1}%-%db";
    keep_repeat_where_sure(caps, c.term, c.xterm_version, c.vte_version);
    EXPECT_EQ(!caps.repeat.empty(), c.kept) << c.term << " " << (c.xterm_version ? c.xterm_version : "-") << " "
                                            << (c.vte_version ? c.vte_version : "-");
  }
}

}  // namespace
}  // namespace qd::term
