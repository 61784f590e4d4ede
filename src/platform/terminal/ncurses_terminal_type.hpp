#pragma once

#include <optional>
#include <string>

namespace qd::term {

// Why the terminal type `term` cannot run a full-screen program: terminfo does not know it,
// or it cannot place the cursor (dumb, hard-copy). None when it can. Looked up by itself,
// before curses starts, because a newterm() that fails keeps memory it never gives back.
std::optional<std::string> terminal_type_problem(const char* term, int fd);

}  // namespace qd::term
