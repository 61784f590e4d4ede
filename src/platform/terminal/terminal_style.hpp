#pragma once

#include "platform/terminal/cell.hpp"

namespace qd::term {

// The ANSI colour number (0-15) of a DOS palette colour. DOS counts blue, green, cyan,
// red, ...; ANSI counts red, green, yellow, blue, ...: bits 0 and 2 trade places.
int ansi_colour(Colour dos);

// How a cell's colours are shown on a terminal that has `colours` colours.
struct TerminalStyle {
  int fg = -1;  // ANSI colours; -1 on a terminal without colour
  int bg = -1;
  bool bold = false;     // a bright foreground where the terminal has only eight colours (or none)
  bool reverse = false;  // a coloured background on a terminal without colour
  bool operator==(const TerminalStyle&) const = default;
};

// The ANSI colour a style shows as text: a bold dim colour shows bright, as xterm and the
// Linux console show it.
int shown_fg(const TerminalStyle& style);

// The contrast below which text is hard to read (WCAG 2, level AA, normal text).
inline constexpr double kReadableContrast = 4.5;

// Sixteen colours are shown as they are. With eight, a bright background falls back to its
// dim partner (bright white, which would match the forms' light grey, to cyan) and a bright
// foreground becomes bold. Where the folded background would leave the text less readable
// than kReadableContrast (or than it is with sixteen colours, when that is lower), text of a
// colour other than black, grey and white takes that colour (dim) as its background under
// black or bright white text, if that reads well enough; otherwise the text becomes black or
// bright white, whichever reads better on the folded background. Without colour, any
// background but black shows in reverse video.
TerminalStyle terminal_style(Colour fg, Colour bg, int colours);

}  // namespace qd::term
