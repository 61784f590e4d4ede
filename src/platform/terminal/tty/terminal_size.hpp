#pragma once

#include "platform/terminal/cell.hpp"

namespace qd::term {

// The size of the terminal, as curses programs find it: the kernel's (TIOCGWINSZ), and for
// a side it reports as 0 (a serial line, some containers) LINES or COLUMNS, then terminfo's
// lines or cols, then 80 x 24. `terminfo` holds terminfo's figures, 0 where it has none.
Size terminal_size(int fd, Size terminfo);

// The same choice from figures already read; the environment's as text (null when unset).
Size choose_terminal_size(Size kernel, const char* columns, const char* lines, Size terminfo);

}  // namespace qd::term
