#include "platform/terminal/terminal_style.hpp"

#include <algorithm>

#include "platform/terminal/colour_contrast.hpp"

namespace qd::term {

int ansi_colour(Colour dos) {
  const int c = dos & 15;
  return (c & 0b1010) | ((c & 1) << 2) | ((c & 4) >> 2);
}

namespace {

constexpr int kAnsiCyan = 6;

// Black or bright white, whichever reads better on `back`.
int readable_text_on(int back) { return xterm_contrast(0, back) >= xterm_contrast(15, back) ? 0 : 15; }

}  // namespace

int shown_fg(const TerminalStyle& style) { return style.fg < 0 ? style.fg : style.fg | (style.bold ? 8 : 0); }

TerminalStyle terminal_style(Colour fg, Colour bg, int colours) {
  const bool bright_fg = (fg & 8) != 0;
  if (colours >= 16) return {ansi_colour(fg), ansi_colour(bg), false, false};
  if (colours < 8) return {-1, -1, bright_fg, (bg & 15) != 0};
  int text = ansi_colour(fg);
  // Bright white would fold into the light grey of the forms, and a field drawn in it would
  // vanish into its form: it shows as cyan, which black text reads as well on.
  const int back = (bg & 15) == 15 ? kAnsiCyan : ansi_colour(bg & 7);
  if ((bg & 8) != 0) {
    const double wanted = std::min(kReadableContrast, xterm_contrast(ansi_colour(fg), ansi_colour(bg)));
    if (xterm_contrast(text, back) < wanted) {
      // Text in a colour of its own keeps it as the background, where black or bright white
      // text on it reads well enough: the colour still tells what it told.
      const int hue = text & 7;
      const int on_hue = readable_text_on(hue);
      if (hue != 0 && hue != 7 && xterm_contrast(on_hue, hue) >= wanted) return {on_hue & 7, hue, on_hue >= 8, false};
      text = readable_text_on(back);
    }
  }
  return {text & 7, back, text >= 8, false};
}

}  // namespace qd::term
