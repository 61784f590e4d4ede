#include "platform/terminal/ncurses_terminal_type.hpp"

#include <curses.h>
#include <term.h>

namespace qd::term {

std::optional<std::string> terminal_type_problem(const char* term, int fd) {
  const std::string name = std::string("the terminal type \"") + term + "\" (TERM)";
  int found = 0;
  if (setupterm(term, fd, &found) != OK) return name + " is unknown or cannot run a full-screen program";
  // tigetstr gives -1 for a name that is not a string capability, and null for one the
  // terminal lacks.
  const char* place_cursor = tigetstr("cup");
  const bool can_place_cursor = place_cursor != nullptr && place_cursor != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!can_place_cursor) return name + " cannot run a full-screen program";
  return std::nullopt;
}

}  // namespace qd::term
