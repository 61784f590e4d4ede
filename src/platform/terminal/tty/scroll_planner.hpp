#pragma once

#include <optional>

#include "platform/terminal/cell.hpp"

namespace qd::term {

// Finding, between the frame a terminal shows and the next one, rows that the terminal shows
// already a few rows up or down (text scrolled by a line or a few), so that the terminal can
// move them itself and only the cells that differ from the moved rows are written.

// Rows [top, bottom] scrolled by `by` (positive: up, the rows below coming up); the `by`
// rows at the far end come in blank.
struct RowScroll {
  int top = 0;
  int bottom = 0;
  int by = 0;
  int blank_from() const { return by > 0 ? bottom - (by - 1) : top; }
  int blank_rows() const { return by > 0 ? by : -by; }
};

// The scroll that saves the most cells to write going from `shown` to `wanted` (grids of one
// size), if it saves more than `setup` cells (what its sequences cost) and more than
// `fewest_changed` rows changed. The shift chosen is the one most changed rows agree on; the rows it moves are the
// run where it saves the most cells.
std::optional<RowScroll> find_row_scroll(const Grid& wanted, const Grid& shown, int fewest_changed, int setup);

}  // namespace qd::term
