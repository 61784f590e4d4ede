#include "platform/terminal/terminal_style.hpp"

#include "platform/terminal/colour_contrast.hpp"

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
      // A folded background that would leave the text hard to read takes black or bright white.
      {0, 9, 8, {7, 4, true, false}},    // black on light blue: bright white on blue
      {0, 12, 8, {7, 1, true, false}},   // black on light red: bright white on red
      {0, 13, 8, {7, 5, true, false}},   // black on light magenta: bright white on magenta
      // Text of a colour of its own keeps the colour, as the background, where black or bright
      // white reads well enough on it.
      {4, 11, 8, {7, 1, true, false}},  // red on light cyan: bright white on red
      {0, 14, 8, {0, 3, false, false}},  // black on yellow reads well on brown: kept
      {0, 15, 8, {0, 6, false, false}},  // bright white would match the forms' grey: cyan
      {1, 9, 8, {7, 4, true, false}},    // blue on light blue would vanish on blue
      {2, 9, 8, {2, 4, false, false}},   // green on light blue reads no worse on blue: kept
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

TEST(ColourContrast, WcagRatiosInTheXtermPalette) {
  const struct {
    int a, b;
    double ratio;
  } cases[] = {{0, 15, 21.0}, {15, 0, 21.0}, {3, 3, 1.0}, {0, 7, 16.67}, {0, 4, 2.23}, {15, 12, 4.74}};
  for (const auto& c : cases) EXPECT_NEAR(xterm_contrast(c.a, c.b), c.ratio, 0.01) << c.a << " " << c.b;
}

}  // namespace
}  // namespace qd::term
