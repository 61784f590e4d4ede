#pragma once

#include <cstdint>
#include <optional>
#include <vector>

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

// The two frames, each cell packed into one number so that rows compare quickly.
class MovedContent {
 public:
  MovedContent(const Grid& wanted, const Grid& shown);

  // The scroll of a region that saves the most cells to write going from `shown` to
  // `wanted` (grids of one size), if it saves at least `min_saving` cells.
  std::optional<RowScroll> row_scroll(int min_saving) const;
  // The sideways move of part of row `y` that saves the most cells to write, if it saves at
  // least `min_saving`.
  std::optional<CellShift> cell_shift(int y, int min_saving) const;

 private:
  std::uint64_t wanted(int x, int y) const { return wanted_[static_cast<std::size_t>(y * width_ + x)]; }
  std::uint64_t shown(int x, int y) const { return shown_[static_cast<std::size_t>(y * width_ + x)]; }
  int row_differences(int wanted_y, int shown_y) const;

  int width_;
  int height_;
  std::vector<std::uint64_t> wanted_;
  std::vector<std::uint64_t> shown_;
};

// What the terminal shows after the shift: row `y` of `shown` with the cells moved, and
// kMovedInCell where blanks came in.
void apply(Grid& shown, int y, const CellShift& shift);

}  // namespace qd::term
