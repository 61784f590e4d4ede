#pragma once

#include <optional>

#include "platform/terminal/cell.hpp"

namespace qd::term {

// Finding, between the frame a terminal shows and the next one, cells that only moved
// sideways within a row (an insert or a delete), so that the terminal can move them itself
// and only the few cells that differ after the move are written.

// A cell no frame holds: what a terminal shows where a move brought in blank cells.
inline constexpr Cell kMovedInCell{.byte = ' ', .fg = 0xFF, .bg = 0xFF};

// Cells [first, last] of one row moved by `by` columns (positive: right, as after an insert);
// the cells that came in at the near end are blank.
struct CellShift {
  int first = 0;
  int last = 0;
  int by = 0;
};

// The sideways move of part of row `y` that saves the most cells to write going from `shown`
// to `wanted` (grids of one size), if it saves at least `min_saving`.
std::optional<CellShift> find_cell_shift(const Grid& wanted, const Grid& shown, int y, int min_saving);

// What the terminal shows after the shift: row `y` of `shown` with the cells moved, and
// kMovedInCell where blanks came in.
void apply(Grid& shown, int y, const CellShift& shift);

}  // namespace qd::term
