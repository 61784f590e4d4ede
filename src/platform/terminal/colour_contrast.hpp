#pragma once

namespace qd::term {

struct Rgb {
  int r, g, b;
};

// xterm's default palette for the sixteen ANSI colours (its XTerm-col resources).
Rgb xterm_rgb(int ansi);

// The WCAG 2 contrast ratio of two colours: (L1 + 0.05) / (L2 + 0.05) of their relative
// luminances, the lighter first; from 1 (the same) to 21 (black and white).
double contrast_ratio(Rgb a, Rgb b);

// The contrast ratio of two ANSI colours in xterm's default palette.
double xterm_contrast(int ansi_a, int ansi_b);

}  // namespace qd::term
