/*
 * Clips rectangles by their edges, and allocates and fills grids of cells.
 */
#include "platform/terminal/cell.hpp"

#include <algorithm>

namespace qd::term {

Rect Rect::intersect(const Rect& o) const {
  const int left = std::max(x, o.x);
  const int top = std::max(y, o.y);
  const int right = std::min(x + width, o.x + o.width);
  const int bottom = std::min(y + height, o.y + o.height);
  // Right and bottom edges are exclusive: x 0 width 5 against x 5 gives left 5, right 5, hence
  // empty.
  if (right <= left || bottom <= top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

Grid::Grid(int width, int height, Cell fill)
    : width_(width), height_(height), cells_(static_cast<std::size_t>(width * height), fill) {}

void Grid::fill(Cell c) { fill_cells(cells_.data(), cells_.size(), c); }

}  // namespace qd::term
