/*
 * Maps grid rows to terminal rows and back; fold and to_grid share grid_row, so drawing and clicks
 * agree.
 */
#include "platform/terminal/row_fold.hpp"

namespace qd::term {

Grid RowFold::fold(const Grid& grid) const {
  Grid shown(grid.width(), grid.height() - 1);
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < grid.width(); ++x) shown.at(x, y) = grid.at(x, grid_row(y));
  return shown;
}

std::optional<Point> RowFold::cursor(std::optional<Point> at) const {
  if (!at || at->y == spare_row_) return std::nullopt;
  // With spare row 5, a caret on row 7 shows on row 6.
  return Point{at->x, at->y > spare_row_ ? at->y - 1 : at->y};
}

void RowFold::to_grid(Event& e) const {
  if (auto* m = std::get_if<MouseEvent>(&e)) m->y = grid_row(m->y);
}

}  // namespace qd::term
