#include "platform/terminal/screen_shift.hpp"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qd::term {
namespace {

std::uint64_t packed(const Cell& c) {
  return static_cast<std::uint64_t>(c.byte) | static_cast<std::uint64_t>(c.fg) << 8 |
         static_cast<std::uint64_t>(c.bg) << 16 | static_cast<std::uint64_t>(c.character) << 24;
}

std::vector<std::uint64_t> packed(const Grid& g) {
  std::vector<std::uint64_t> cells;
  cells.reserve(static_cast<std::size_t>(g.width() * g.height()));
  for (int y = 0; y < g.height(); ++y)
    for (int x = 0; x < g.width(); ++x) cells.push_back(packed(g.at(x, y)));
  return cells;
}

}  // namespace

MovedContent::MovedContent(const Grid& wanted, const Grid& shown)
    : width_(wanted.width()), height_(wanted.height()), wanted_(packed(wanted)), shown_(packed(shown)) {}

int MovedContent::row_differences(int wy, int sy) const {
  const std::uint64_t* a = &wanted_[static_cast<std::size_t>(wy * width_)];
  const std::uint64_t* b = &shown_[static_cast<std::size_t>(sy * width_)];
  int count = 0;
  for (int x = 0; x < width_; ++x) count += a[x] != b[x] ? 1 : 0;
  return count;
}

std::optional<RowScroll> MovedContent::row_scroll(int min_saving) const {
  const int height = height_;
  const int width = width_;
  // Farther moves are rarer than a page and leave little to keep.
  const int max_move = height / 2;
  std::vector<int> direct(static_cast<std::size_t>(height));
  bool changed = false;
  for (int y = 0; y < height; ++y) {
    direct[static_cast<std::size_t>(y)] = row_differences(y, y);
    changed = changed || direct[static_cast<std::size_t>(y)] != 0;
  }
  if (!changed) return std::nullopt;
  std::optional<RowScroll> best;
  int best_saving = min_saving - 1;
  for (int by = -max_move; by <= max_move; ++by) {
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
        const int moved = row_differences(y, y + by);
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

std::optional<CellShift> MovedContent::cell_shift(int y, int min_saving) const {
  const int width = width_;
  const std::uint64_t* want = &wanted_[static_cast<std::size_t>(y * width)];
  const std::uint64_t* have = &shown_[static_cast<std::size_t>(y * width)];
  int first = 0;
  while (first < width && want[first] == have[first]) ++first;
  if (first == width) return std::nullopt;
  int last = width - 1;
  while (want[last] == have[last]) --last;
  int same = 0;
  for (int x = first; x <= last; ++x) same += want[x] == have[x] ? 1 : 0;
  std::optional<CellShift> best;
  int best_saving = min_saving - 1;
  const int limit = std::min(width / 2, last - first);
  for (int n = 1; n <= limit; ++n) {
    // Content moved left: cell x comes from x + n. The first changed cell tells quickly.
    if (want[first] == have[first + n]) {
      int kept = 0;
      for (int x = first; x + n <= last; ++x) kept += want[x] == have[x + n] ? 1 : 0;
      if (kept - same > best_saving) {
        best_saving = kept - same;
        best = CellShift{first, last, -n};
      }
    }
    // Content moved right: cell x comes from x - n. The last changed cell tells quickly.
    if (want[last] == have[last - n]) {
      int kept = 0;
      for (int x = first + n; x <= last; ++x) kept += want[x] == have[x - n] ? 1 : 0;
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
