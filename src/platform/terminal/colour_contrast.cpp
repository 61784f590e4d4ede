#include "platform/terminal/colour_contrast.hpp"

#include <algorithm>

namespace qd::term {

namespace {

// The WCAG 2 relative luminance of each colour of xterm's default palette (its XTerm-col
// resources: 000000 cd0000 00cd00 cdcd00 0000ee cd00cd 00cdcd e5e5e5 7f7f7f ff0000 00ff00
// ffff00 5c5cff ff00ff 00ffff ffffff), worked out once so that the program needs no maths
// library at run time: 0.2126 R + 0.7152 G + 0.0722 B of the linear-light components, where
// a component c of 0 to 1 is c / 12.92 up to 0.03928 and ((c + 0.055) / 1.055)^2.4 above.
constexpr double kLuminance[16] = {
    0.0,          0.1297913584, 0.4366264322, 0.5664177906, 0.06173046631, 0.1738691386,
    0.4807042125, 0.7835377915, 0.2122307574, 0.2126,       0.7152,        0.9278,
    0.1714960349, 0.2848,       0.7874,       1.0,
};

}  // namespace

double xterm_contrast(int ansi_a, int ansi_b) {
  const double la = kLuminance[ansi_a & 15];
  const double lb = kLuminance[ansi_b & 15];
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace qd::term
