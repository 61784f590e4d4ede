#include "platform/terminal/tty/erase_look.hpp"

#include <array>
#include <cstddef>
#include <span>

namespace qd::term {

std::optional<int> erase_look(const Grid& wanted, int first, int count, const LookEncoder& looks, int skip_run) {
  // What each look's blanks would save: runs long enough to move over, and a run that ends
  // the row, which needs no move after it.
  std::array<int, 256> saved{};
  const int w = wanted.width();
  for (int y = first; y < first + count; ++y) {
    const Cell* row = &wanted.at(0, y);
    for (int x = 0; x < w;) {
      int end = x + 1;
      while (end < w && row[end] == row[x]) ++end;
      if (LookEncoder::is_blank(row[x]) && (end == w || end - x > skip_run)) {
        saved[static_cast<std::size_t>(LookEncoder::look_of(row[x]))] += end - x;
      }
      x = end;
    }
  }
  // A look's blanks are also those of every look that shows the same blank; another look
  // than the present one costs a change of colours first, about a move's bytes.
  std::array<int, 256> seen{};
  std::size_t looks_seen = 0;
  for (int look = 0; look < 256; ++look) {
    if (saved[static_cast<std::size_t>(look)] > 0) seen[looks_seen++] = look;
  }
  const std::span<const int> found(seen.data(), looks_seen);
  const int present = looks.current();
  const auto worth = [&](int look) {
    int sum = 0;
    for (const int other : found) {
      if (looks.same_blank(look, other)) sum += saved[static_cast<std::size_t>(other)];
    }
    return sum - (look == present ? 0 : skip_run);
  };
  int most = present >= 0 ? present : 0;
  int most_worth = worth(most);
  for (const int look : found) {
    if (const int value = worth(look); value > most_worth) most = look, most_worth = value;
  }
  if (looks.erasable(most) && (most_worth > 0 || most == present)) return most;
  return std::nullopt;
}

}  // namespace qd::term
