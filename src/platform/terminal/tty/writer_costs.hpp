#pragma once

#include <optional>

#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {

// What the writer's ways of sparing bytes cost on one terminal, worked out once from its
// terminfo strings as curses' optimiser does: each string filled in with a typical count or
// place (23) and measured. A way is taken only where the cells it spares writing are more
// than the bytes of its sequences.
struct WriterCosts {
  // A run of blanks longer than this is erased (ech) and moved over rather than written.
  int erase_run = 0;
  // Blanks in a run longer than this are moved over rather than written.
  int skip_run = 0;
  // Shifting a row's cells sideways (ich, dch) must spare writing more cells than this.
  int shift_setup = 0;
  // Scrolling rows must spare writing more cells than this, by the way the writer scrolls.
  int scroll_setup = 0;
  // What repeating a glyph (rep) costs beyond the glyph itself; none without rep, or with a
  // rep that does not take the glyph as written (its UTF-8 bytes).
  std::optional<int> repeat;
};

// The costs on a terminal with `caps`, scrolling rows by insert and delete line
// (`scroll_by_lines`) or by a scroll region.
WriterCosts writer_costs(const TerminalCapabilities& caps, bool scroll_by_lines);

// The repeat that follows a glyph to show it `count` times in all (rep without its glyph);
// only where WriterCosts::repeat is known.
void append_repeat(std::string& out, const std::string& repeat, int count);

}  // namespace qd::term
