/*
 * Picks one vertical scroll in stages: count the changed rows, let row hashes vote on a single
 * shift, then find the run of rows where that shift gains the most matching cells. Hashes only
 * propose the shift; gains are counted on the cells themselves, so a collision can skew the choice
 * but not the saving it is judged by.
 */
#include "platform/terminal/tty/scroll_planner.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace qd::term {
namespace {

int equal_cells(const Cell* a, const Cell* b, int width) {
  int n = 0;
  for (int x = 0; x < width; ++x) n += a[x] == b[x];
  return n;
}

std::uint64_t row_hash(const Cell* row, int width) {
  std::uint64_t h = 14695981039346656037ULL;
  for (int x = 0; x < width; ++x) h = (h ^ std::bit_cast<std::uint64_t>(row[x])) * 1099511628211ULL;
  return h;
}

}  // namespace

std::optional<RowScroll> find_row_scroll(const Grid& wanted, const Grid& shown, int fewest_changed, int setup) {
  const int w = wanted.width();
  const int h = wanted.height();
  std::vector<std::uint64_t> wanted_hash(static_cast<std::size_t>(h));
  std::vector<std::uint64_t> shown_hash(static_cast<std::size_t>(h));
  int changed = 0;
  for (int y = 0; y < h; ++y) {
    const Cell* want = &wanted.at(0, y);
    if (!std::equal(want, want + w, &shown.at(0, y))) ++changed;
  }
  if (changed <= fewest_changed) return std::nullopt;
  for (int y = 0; y < h; ++y) {
    wanted_hash[static_cast<std::size_t>(y)] = row_hash(&wanted.at(0, y), w);
    shown_hash[static_cast<std::size_t>(y)] = row_hash(&shown.at(0, y), w);
  }
  // votes[by + h]: changed rows that the terminal shows `by` rows further down.
  std::vector<int> votes(static_cast<std::size_t>(2 * h));
  for (int y = 0; y < h; ++y) {
    const std::uint64_t want = wanted_hash[static_cast<std::size_t>(y)];
    if (want == shown_hash[static_cast<std::size_t>(y)]) continue;
    for (int from = 0; from < h; ++from) {
      // With 24 rows, wanted row 5 found at shown row 8 votes in slot 27. A row that repeats on
      // the screen votes for several shifts.
      if (from != y && shown_hash[static_cast<std::size_t>(from)] == want) ++votes[static_cast<std::size_t>(from - y + h)];
    }
  }
  int by = 0;
  for (int d = 1; d < h; ++d) {
    for (int s : {d, -d}) {
      // The strict comparison settles ties for the shorter distance, and for up before down.
      if (votes[static_cast<std::size_t>(s + h)] > (by == 0 ? 0 : votes[static_cast<std::size_t>(by + h)])) by = s;
    }
  }
  if (by == 0) return std::nullopt;
  // The run of rows [first, last] whose cells the move makes right, less those it spoils.
  int best = 0, first = 0, last = -1;
  int sum = 0, start = 0;
  for (int y = std::max(0, -by); y < std::min(h, h - by); ++y) {
    const Cell* want = &wanted.at(0, y);
    const int gain = equal_cells(want, &shown.at(0, y + by), w) - equal_cells(want, &shown.at(0, y), w);
    // A run that sums to zero or less cannot help the rows after it: gains 5, -7, 9 restart at the
    // third row, and best becomes 9.
    if (sum <= 0) {
      sum = 0;
      start = y;
    }
    sum += gain;
    if (sum > best) best = sum, first = start, last = y;
  }
  if (last < first) return std::nullopt;
  // The rows the move leaves blank lose what they showed.
  const int n = std::abs(by);
  // A run of rows 4 to 10 with by 3 scrolls 4 to 13; with by -3 it scrolls 1 to 10.
  const RowScroll scroll{.top = by > 0 ? first : first - n, .bottom = by > 0 ? last + n : last, .by = by};
  for (int y = scroll.blank_from(); y < scroll.blank_from() + n; ++y) {
    best -= equal_cells(&wanted.at(0, y), &shown.at(0, y), w);
  }
  if (best <= setup) return std::nullopt;
  return scroll;
}

}  // namespace qd::term
