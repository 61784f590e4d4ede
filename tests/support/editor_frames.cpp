/*
 * Builds 80 by 25 character grids that imitate an editor's screen and compares what two screen
 * models show. editor_sample_lines() supplies the text, editor_frame() draws a window of it, and
 * editor_moves() pairs such frames as before and after states. expect_same_screen() then judges
 * two replayed screens cell by cell through looks_same().
 */
#include "support/editor_frames.hpp"

#include <gtest/gtest.h>

namespace qd::test {

using term::Cell;
using term::Grid;

std::vector<std::string> editor_sample_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    std::string line = "#declare Item" + std::to_string(i) + " = sphere { <" + std::to_string(i * 3) + ", 1, 2>, 0.5 }";
    if (i % 5 == 0) line += " // a comment long enough to pass the right edge of the box by far";
    if (i % 7 == 3) line.clear();
    lines.push_back(line);
  }
  return lines;
}

Grid editor_frame(const std::vector<std::string>& lines, EditorView v) {
  Grid g(80, 25, Cell{' ', 0, 7});
  const int top = 6, bottom = 21, left = 1, right = 77;
  for (int x = left; x <= right; ++x) g.at(x, top) = g.at(x, bottom) = Cell{0xC4, 0, 3};
  for (int y = top; y <= bottom; ++y) g.at(left, y) = g.at(right, y) = Cell{0xB3, 0, 3};
  for (int r = 0; r < 14; ++r) {
    // Rows past the last line draw as blanks, so a view may run beyond the text.
    const std::size_t line = static_cast<std::size_t>(v.top + r);
    const std::string text = line < lines.size() ? lines[line] : "";
    for (int c = 0; c < 72; ++c) {
      const std::size_t at = static_cast<std::size_t>(v.left + c);
      g.at(left + 1 + c, top + 1 + r) = Cell{static_cast<std::uint8_t>(at < text.size() ? text[at] : ' '), 0, 3};
    }
    // The end rows are tested first, so a thumb shows only for values 1 to 12.
    const std::uint8_t bar = r == 0 ? 0x18 : r == 13 ? 0x19 : r == v.thumb ? 0xDB : 0xB0;
    g.at(right - 1, top + 1 + r) = Cell{bar, 0, 3};
  }
  for (int x = 0; x < 9; ++x) g.at(2 + x, 2) = Cell{static_cast<std::uint8_t>("SAVE FILE"[x]), 15, 1};
  return g;
}

std::vector<EditorMove> editor_moves() {
  const std::vector<std::string> lines = editor_sample_lines();
  std::vector<std::string> typed = lines, deleted = lines;
  typed[2].insert(4, "x");
  deleted[2].erase(3, 1);
  const Grid start = editor_frame(lines, {0, 0, 1});
  const Grid scrolled = editor_frame(lines, {1, 0, 2});
  const Grid at_end = editor_frame(lines, {0, 22, 1});
  return {
      {"a typed letter", start, editor_frame(typed, {0, 0, 1})},
      {"Backspace", start, editor_frame(deleted, {0, 0, 1})},
      {"sideways scroll left (End)", start, at_end},
      {"sideways scroll right (Home)", at_end, start},
      {"rows scrolled up one (Down)", start, scrolled},
      {"rows scrolled down one (Up)", scrolled, start},
      {"rows scrolled and shifted", start, editor_frame(lines, {1, 5, 1})},
  };
}

bool looks_same(const ShownCell& a, const ShownCell& b) {
  const auto& x = a.attributes;
  const auto& y = b.attributes;
  if (a.ch != b.ch || a.line_drawing != b.line_drawing || x.bg != y.bg || x.reverse != y.reverse ||
      x.underline != y.underline || x.blink != y.blink)
    return false;
  return (a.ch == ' ' && !x.reverse && !x.underline) || (x.fg == y.fg && x.bold == y.bold);
}

void expect_same_screen(const ScreenModel& moved, const ScreenModel& whole, const std::string& what) {
  int differing = 0;
  for (int y = 0; y < moved.height(); ++y) {
    int first = -1;
    // Scanning from the right leaves the leftmost difference in first: with columns 5 and 9
    // differing it becomes 9, then 5. It stays -1 when the row matches.
    for (int x = moved.width() - 1; x >= 0; --x) first = looks_same(moved.at(x, y), whole.at(x, y)) ? first : x;
    // Counts each differing row but prints only the first three, which keeps a badly broken screen
    // readable.
    if (first >= 0 && ++differing <= 3) {
      ADD_FAILURE() << what << ": row " << y << " from column " << first << "\n  moved: " << moved.row_text(y)
                    << "\n  whole: " << whole.row_text(y);
    }
  }
  EXPECT_EQ(differing, 0) << what;
}

}  // namespace qd::test
