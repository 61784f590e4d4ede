#include "platform/terminal/focus_colours.hpp"

#include <gtest/gtest.h>

#include "platform/terminal/colour_contrast.hpp"
#include "platform/terminal/terminal_style.hpp"

namespace qd::term {
namespace {

// On a control of any colour, the focused caption reads well in xterm's palette and looks
// unlike the unfocused one (black on the control's colour).
TEST(FocusedCaption, ReadsWellOnEveryColour) {
  for (int c = 0; c < 16; ++c) {
    const Colour bg = static_cast<Colour>(c);
    const CaptionColours focused = focused_caption(bg);
    EXPECT_GE(xterm_contrast(ansi_colour(focused.fg), ansi_colour(focused.bg)), kReadableContrast) << c;
    EXPECT_FALSE(focused.fg == 0 && focused.bg == bg) << c;
  }
}

}  // namespace
}  // namespace qd::term
