#pragma once

#include <optional>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/event.hpp"

namespace qd::term {

// A grid shown on a terminal one row shorter than it (the 80 x 25 screen in the 80 x 24 most
// terminals open with): the grid's spare row, one that carries nothing, is left out, and the
// rows below it show one row higher. Mouse reports from the terminal are turned back into
// the grid's rows, so a click hits the cell it hits on a terminal of the grid's height.
class RowFold {
 public:
  // Whether a grid of `grid_rows` is folded on a terminal of `terminal_rows`.
  static bool applies(int grid_rows, int terminal_rows) { return terminal_rows == grid_rows - 1; }

  explicit RowFold(int spare_row) : spare_row_(spare_row) {}

  // The grid without its spare row.
  Grid fold(const Grid& grid) const;
  // Where the caret shows; none while it stands on the spare row.
  std::optional<Point> cursor(std::optional<Point> at) const;
  // A terminal row as the grid's row.
  int grid_row(int terminal_row) const { return terminal_row >= spare_row_ ? terminal_row + 1 : terminal_row; }
  // A mouse report in terminal rows, made one in grid rows; any other event as it is.
  void to_grid(Event& e) const;

 private:
  int spare_row_;
};

}  // namespace qd::term
