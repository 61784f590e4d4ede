#pragma once

#include "platform/terminal/tty/terminfo.hpp"
#include "support/vt_screen.hpp"

namespace qd::term {

// The capabilities of terminal type `term`, read once.
const TerminalCapabilities& capabilities(const char* term);

// The tests' model screen of `width` x `height`, behaving as `term`'s entry says.
test::VtScreen model_of(const char* term, bool utf8, int width, int height);

}  // namespace qd::term
