#pragma once

namespace qd::term {

// The WCAG 2 contrast ratio of two ANSI colours in xterm's default palette: (L1 + 0.05) /
// (L2 + 0.05) of their relative luminances, the lighter first; from 1 (the same) to 21
// (black and white).
double xterm_contrast(int ansi_a, int ansi_b);

}  // namespace qd::term
