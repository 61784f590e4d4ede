#pragma once

#include <optional>

#include "platform/terminal/cell.hpp"

namespace qd::term {

// Finding, between the frame a terminal shows and the next one, content that only moved, so
// that the terminal can move it itself (scroll a region of rows, insert or delete characters
// in a row) and only the few cells that differ after the move are written.

// A cell no frame holds: what a terminal shows where a move brought in blank cells.
inline constexpr Cell kMovedInCell{' ', 0xFF, 0xFF, 0};

// Rows [top, bottom] of the screen moved by `by` rows (positive: up, as when text scrolls
// forward); the rows that came in at the far end are blank.
struct RowScroll {
  int top = 0;
  int bottom = 0;
  int by = 0;
};

// Cells [first, last] of one row moved by `by` columns (positive: right, as after an insert);
// the cells that came in at the near end are blank.
struct CellShift {
  int first = 0;
  int last = 0;
  int by = 0;
};

// The scroll of a region that saves the most cells to write going from `shown` to `wanted`
// (grids of one size), if it saves at least `min_saving` cells.
std::optional<RowScroll> find_row_scroll(const Grid& wanted, const Grid& shown, int min_saving);

// The sideways move of part of row `y` that saves the most cells to write, if it saves at
// least `min_saving`.
std::optional<CellShift> find_cell_shift(const Grid& wanted, const Grid& shown, int y, int min_saving);

// What the terminal shows after the shift: row `y` of `shown` with the cells moved, and
// kMovedInCell where blanks came in.
void apply(Grid& shown, int y, const CellShift& shift);

}  // namespace qd::term
