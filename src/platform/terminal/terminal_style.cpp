#include "platform/terminal/terminal_style.hpp"

namespace qd::term {

int ansi_colour(Colour dos) {
  const int c = dos & 15;
  return (c & 0b1010) | ((c & 1) << 2) | ((c & 4) >> 2);
}

TerminalStyle terminal_style(Colour fg, Colour bg, int colours) {
  const bool bright_fg = (fg & 8) != 0;
  if (colours >= 16) return {ansi_colour(fg), ansi_colour(bg), false, false};
  if (colours >= 8) return {ansi_colour(fg & 7), ansi_colour(bg & 7), bright_fg, false};
  return {-1, -1, bright_fg, (bg & 15) != 0};
}

}  // namespace qd::term
