/*
 * Picks a focused caption's colours by comparing two contrast ratios; a tie goes to bright white.
 */
#include "platform/terminal/focus_colours.hpp"

#include "platform/terminal/colour_contrast.hpp"
#include "platform/terminal/terminal_style.hpp"

namespace qd::term {

CaptionColours focused_caption(Colour bg) {
  constexpr Colour kBrightWhite = 15;
  constexpr Colour kBlack = 0;
  // Converted first because Colour follows the DOS order, while xterm_contrast() takes ANSI
  // numbers.
  const int back = ansi_colour(bg);
  const double white = xterm_contrast(ansi_colour(kBrightWhite), back);
  const double reversed = xterm_contrast(back, ansi_colour(kBlack));
  return white >= reversed ? CaptionColours{kBrightWhite, bg} : CaptionColours{bg, kBlack};
}

}  // namespace qd::term
