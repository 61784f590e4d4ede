#pragma once

#include "platform/terminal/cell.hpp"

namespace qd::term {

// The colours of a focused control's caption, on a control of colour `bg`.
struct CaptionColours {
  Colour fg;
  Colour bg;
};

// Bright white on the control's colour, or, where that reads worse (a light control), the
// control's colour on black, judged in xterm's palette. Either way the focus shows without
// changing the caption's text.
CaptionColours focused_caption(Colour bg);

}  // namespace qd::term
