#include "platform/terminal/terminal_style.hpp"

#include <algorithm>

#include "platform/terminal/colour_contrast.hpp"

namespace qd::term {

int ansi_colour(Colour dos) {
  const int c = dos & 15;
  return (c & 0b1010) | ((c & 1) << 2) | ((c & 4) >> 2);
}

int shown_fg(const TerminalStyle& style) { return style.fg < 0 ? style.fg : style.fg | (style.bold ? 8 : 0); }

TerminalStyle terminal_style(Colour fg, Colour bg, int colours) {
  const bool bright_fg = (fg & 8) != 0;
  if (colours >= 16) return {ansi_colour(fg), ansi_colour(bg), false, false};
  if (colours < 8) return {-1, -1, bright_fg, (bg & 15) != 0};
  int text = ansi_colour(fg);
  const int back = ansi_colour(bg & 7);
  if ((bg & 8) != 0) {
    const double wanted = std::min(kReadableContrast, xterm_contrast(ansi_colour(fg), ansi_colour(bg)));
    if (xterm_contrast(text, back) < wanted) text = xterm_contrast(0, back) >= xterm_contrast(15, back) ? 0 : 15;
  }
  return {text & 7, back, text >= 8, false};
}

}  // namespace qd::term
