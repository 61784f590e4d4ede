#include "platform/terminal/screen_shift.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qd::term {
namespace {

// Farther moves are rarer than a page and leave little to keep.
int max_row_move(const Grid& g) { return g.height() / 2; }
int max_cell_move(const Grid& g) { return g.width() / 2; }

// Cells of row `wy` of `wanted` that differ from row `sy` of `shown`.
int row_differences(const Grid& wanted, int wy, const Grid& shown, int sy) {
  int count = 0;
  for (int x = 0; x < wanted.width(); ++x) count += wanted.at(x, wy) != shown.at(x, sy) ? 1 : 0;
  return count;
}

}  // namespace

std::optional<RowScroll> find_row_scroll(const Grid& wanted, const Grid& shown, int min_saving) {
  const int height = wanted.height();
  const int width = wanted.width();
  std::vector<int> direct(static_cast<std::size_t>(height));
  bool changed = false;
  for (int y = 0; y < height; ++y) {
    direct[static_cast<std::size_t>(y)] = row_differences(wanted, y, shown, y);
    changed = changed || direct[static_cast<std::size_t>(y)] != 0;
  }
  if (!changed) return std::nullopt;
  std::optional<RowScroll> best;
  int best_saving = min_saving - 1;
  for (int by = -max_row_move(wanted); by <= max_row_move(wanted); ++by) {
    if (by == 0) continue;
    const int end = std::min(height, height - by);
    int y = std::max(0, -by);
    while (y < end) {
      // A run starts at a changed row that matches the row `by` below (or above) it better
      // than its own, and goes on over rows that do, or that move as well as they stay (a
      // blank line among others).
      if (direct[static_cast<std::size_t>(y)] == 0) {
        ++y;
        continue;
      }
      const int top = y;
      int bottom = y - 1;
      int saving = 0;
      while (y < end) {
        const int d = direct[static_cast<std::size_t>(y)];
        const int moved = row_differences(wanted, y, shown, y + by);
        if (moved > d || moved > width / 4 || (d != 0 && moved == d)) break;
        saving += d - moved;
        if (d != 0) bottom = y;
        ++y;
      }
      if (bottom < top) {
        y = top + 1;
        continue;
      }
      y = bottom + 1;
      // The region also holds the rows the content came from; those left behind come in
      // blank and are written whole.
      const int first = by > 0 ? bottom + 1 : top + by;
      for (int r = first; r < first + std::abs(by); ++r) saving -= width - direct[static_cast<std::size_t>(r)];
      if (saving > best_saving) {
        best_saving = saving;
        best = RowScroll{std::min(top, top + by), std::max(bottom, bottom + by), by};
      }
    }
  }
  return best;
}

std::optional<CellShift> find_cell_shift(const Grid& wanted, const Grid& shown, int y, int min_saving) {
  const int width = wanted.width();
  int first = 0;
  while (first < width && wanted.at(first, y) == shown.at(first, y)) ++first;
  if (first == width) return std::nullopt;
  int last = width - 1;
  while (wanted.at(last, y) == shown.at(last, y)) --last;
  int same = 0;
  for (int x = first; x <= last; ++x) same += wanted.at(x, y) == shown.at(x, y) ? 1 : 0;
  std::optional<CellShift> best;
  int best_saving = min_saving - 1;
  const int limit = std::min(max_cell_move(wanted), last - first);
  for (int n = 1; n <= limit; ++n) {
    // Content moved left: cell x comes from x + n. The first changed cell tells quickly.
    if (wanted.at(first, y) == shown.at(first + n, y)) {
      int kept = 0;
      for (int x = first; x + n <= last; ++x) kept += wanted.at(x, y) == shown.at(x + n, y) ? 1 : 0;
      if (kept - same > best_saving) {
        best_saving = kept - same;
        best = CellShift{first, last, -n};
      }
    }
    // Content moved right: cell x comes from x - n. The last changed cell tells quickly.
    if (wanted.at(last, y) == shown.at(last - n, y)) {
      int kept = 0;
      for (int x = first + n; x <= last; ++x) kept += wanted.at(x, y) == shown.at(x - n, y) ? 1 : 0;
      if (kept - same > best_saving) {
        best_saving = kept - same;
        best = CellShift{first, last, n};
      }
    }
  }
  return best;
}

void apply(Grid& shown, int y, const CellShift& s) {
  if (s.by < 0) {
    for (int x = s.first; x <= s.last + s.by; ++x) shown.at(x, y) = shown.at(x - s.by, y);
    for (int x = s.last + s.by + 1; x <= s.last; ++x) shown.at(x, y) = kMovedInCell;
  } else {
    for (int x = s.last; x >= s.first + s.by; --x) shown.at(x, y) = shown.at(x - s.by, y);
    for (int x = s.first; x < s.first + s.by; ++x) shown.at(x, y) = kMovedInCell;
  }
}

}  // namespace qd::term
