#include "platform/terminal/tty/screen_shift.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qd::term {
namespace {

// A cell as one number, so that runs of cells compare quickly.
std::uint64_t packed(const Cell& c) {
  return static_cast<std::uint64_t>(c.byte) | static_cast<std::uint64_t>(c.fg) << 8 |
         static_cast<std::uint64_t>(c.bg) << 16 | static_cast<std::uint64_t>(c.character) << 24;
}

std::vector<std::uint64_t> packed_row(const Grid& g, int y) {
  std::vector<std::uint64_t> row(static_cast<std::size_t>(g.width()));
  for (int x = 0; x < g.width(); ++x) row[static_cast<std::size_t>(x)] = packed(g.at(x, y));
  return row;
}

}  // namespace

std::optional<CellShift> find_cell_shift(const Grid& wanted, const Grid& shown, int y, int min_saving) {
  const int width = wanted.width();
  const std::vector<std::uint64_t> want = packed_row(wanted, y);
  const std::vector<std::uint64_t> have = packed_row(shown, y);
  const auto w = [&](int x) { return want[static_cast<std::size_t>(x)]; };
  const auto h = [&](int x) { return have[static_cast<std::size_t>(x)]; };
  int first = 0;
  while (first < width && w(first) == h(first)) ++first;
  if (first == width) return std::nullopt;
  int last = width - 1;
  while (w(last) == h(last)) --last;
  int same = 0;
  for (int x = first; x <= last; ++x) same += w(x) == h(x) ? 1 : 0;
  std::optional<CellShift> best;
  int best_saving = min_saving - 1;
  // Farther moves leave little to keep.
  const int limit = std::min(width / 2, last - first);
  for (int n = 1; n <= limit; ++n) {
    // Content moved left: cell x comes from x + n. The first changed cell tells quickly.
    if (w(first) == h(first + n)) {
      int kept = 0;
      for (int x = first; x + n <= last; ++x) kept += w(x) == h(x + n) ? 1 : 0;
      if (kept - same > best_saving) {
        best_saving = kept - same;
        best = CellShift{first, last, -n};
      }
    }
    // Content moved right: cell x comes from x - n. The last changed cell tells quickly.
    if (w(last) == h(last - n)) {
      int kept = 0;
      for (int x = first + n; x <= last; ++x) kept += w(x) == h(x - n) ? 1 : 0;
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
