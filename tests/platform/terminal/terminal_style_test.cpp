#include "platform/terminal/terminal_style.hpp"

#include <gtest/gtest.h>

namespace qd::term {
namespace {

TEST(TerminalStyle, DosColoursInAnsiOrder) {
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int dos = 0; dos < 16; ++dos) EXPECT_EQ(ansi_colour(static_cast<Colour>(dos)), ansi[dos]) << dos;
}

TEST(TerminalStyle, FallsBackWithFewerColours) {
  struct Case {
    Colour fg;
    Colour bg;
    int colours;
    TerminalStyle want;
  };
  const Case cases[] = {
      {15, 1, 256, {15, 4, false, false}},  // bright white on blue
      {0, 11, 16, {0, 14, false, false}},   // black on bright cyan
      {14, 9, 8, {3, 4, true, false}},      // yellow on bright blue: bold brown on blue
      {4, 8, 8, {1, 0, false, false}},      // red on dark grey: on black
      {0, 7, 0, {-1, -1, false, true}},     // black on white: reverse
      {15, 1, 0, {-1, -1, true, true}},
      {7, 0, 0, {-1, -1, false, false}},
      {7, 0, 2, {-1, -1, false, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminal_style(c.fg, c.bg, c.colours), c.want)
        << "fg " << int(c.fg) << " bg " << int(c.bg) << " colours " << c.colours;
  }
}

}  // namespace
}  // namespace qd::term
