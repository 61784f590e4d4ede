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
// repeat; a program that only claims the type (mosh, PuTTY) may drop the repeat. A glyph of
// several bytes is repeated only by xterm itself, with no multiplexer in between.
TEST(KeepRepeatWhereSure, KeepsXtermsRepeatOnlyWhereTheEmulatorIsNamed) {
  const struct {
    const char* term;
    EmulatorSigns signs;
    bool kept;
    bool any_glyph;
  } cases[] = {
      {"xterm-256color", {}, false, false},
      {"xterm-256color", {.xterm_version = ""}, false, false},
      {"xterm-256color", {.xterm_version = "XTerm(379)"}, true, true},
      {"xterm-256color", {.xterm_version = "XTerm(379)", .in_tmux = true}, true, false},
      {"xterm-256color", {.xterm_version = "XTerm(379)", .in_screen = true}, true, false},
      {"xterm-256color", {.xterm_version = "XTerm(379)", .vte_version = "7200"}, true, false},
      {"xterm", {.vte_version = "7200"}, true, false},
      {"xterm-kitty", {}, true, false},
      {"xterm-kitty", {.xterm_version = "XTerm(379)"}, true, false},
  };
  for (const auto& c : cases) {
    TerminalCapabilities caps;
    caps.repeat = "%p1%c\x1b[%p2%{1}%-%db";
    keep_repeat_where_sure(caps, c.term, c.signs);
    const std::string what = std::string(c.term) + " " + (c.signs.xterm_version ? c.signs.xterm_version : "-") + " " +
                             (c.signs.vte_version ? c.signs.vte_version : "-") + (c.signs.in_tmux ? " tmux" : "") + (c.signs.in_screen ? " screen" : "");
    EXPECT_EQ(!caps.repeat.empty(), c.kept) << what;
    EXPECT_EQ(caps.repeat_any_glyph, c.any_glyph) << what;
  }
}

// GNU screen erases in colour only with defbce, which its screen-bce type says; a type of
// another emulator set inside it does not make it, and tmux erases in colour as it is told.
TEST(KeepEraseInColourWhereSure, DropsBceUnderAnotherTypeInsideGnuScreen) {
  const struct {
    const char* term;
    EmulatorSigns signs;
    bool kept;
  } cases[] = {
      {"xterm-256color", {}, true},
      {"xterm-256color", {.in_screen = true}, false},
      {"screen-bce", {.in_screen = true}, true},
      {"xterm-256color", {.in_tmux = true}, true},
  };
  for (const auto& c : cases) {
    TerminalCapabilities caps;
    caps.erase_in_colour = true;
    keep_erase_in_colour_where_sure(caps, c.term, c.signs);
    EXPECT_EQ(caps.erase_in_colour, c.kept) << c.term << (c.signs.in_screen ? " in screen" : "")
                                            << (c.signs.in_tmux ? " in tmux" : "");
  }
}

}  // namespace
}  // namespace qd::term
