#include "platform/terminal/tty/screen_shift.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qd::term {
namespace {

// Rows of text in a frame: '|' borders at both ends, as a text box draws them.
Grid rows(const std::vector<std::string>& lines) {
  Grid g(40, static_cast<int>(lines.size()) + 2, Cell{'-', 0, 3});
  for (std::size_t r = 0; r < lines.size(); ++r) {
    const int y = static_cast<int>(r) + 1;
    g.at(0, y) = g.at(39, y) = Cell{'|', 0, 3};
    for (int x = 1; x < 39; ++x) {
      const std::size_t i = static_cast<std::size_t>(x - 1);
      g.at(x, y) = Cell{static_cast<std::uint8_t>(i < lines[r].size() ? lines[r][i] : ' '), 0, 3};
    }
  }
  return g;
}

int cells_to_write(const Grid& shown, const Grid& wanted, int y) {
  int n = 0;
  for (int x = 0; x < wanted.width(); ++x) n += shown.at(x, y) != wanted.at(x, y) ? 1 : 0;
  return n;
}

// Characters typed or deleted anywhere in a row of a text box: the shift found, applied as
// the terminal applies it, leaves only the typed characters (or the blanks a delete brings
// in) to write, where a redraw of the row's rest would send dozens; the box's borders stay
// where they are.
TEST(ScreenShift, AnEditLeavesOnlyItsOwnCellsToWrite) {
  const std::vector<std::string> text = {"camera { location <0, 2, -3> }", "light_source { <2, 4, -3> }",
                                         "sphere { <0, 1, 2>, 2 texture { pigment { red 1 } } }",
                                         "plane { y, -1 pigment { checker } }", "box { <0,0,0>, <1,1,1> }"};
  const Grid shown = rows(text);
  const struct {
    std::size_t at;
    int typed;    // characters typed at `at` ...
    int deleted;  // ... or deleted there
  } edits[] = {{0, 1, 0}, {3, 1, 0}, {3, 3, 0}, {20, 1, 0}, {0, 0, 1}, {3, 0, 2}, {20, 0, 3}};
  for (const auto& e : edits) {
    std::vector<std::string> edited = text;
    if (e.typed > 0) edited[2].insert(e.at, static_cast<std::size_t>(e.typed), 'x');
    if (e.deleted > 0) edited[2].erase(e.at, static_cast<std::size_t>(e.deleted));
    const Grid wanted = rows(edited);
    const auto shift = find_cell_shift(wanted, shown, 3, 8);
    ASSERT_TRUE(shift) << e.at << " +" << e.typed << " -" << e.deleted;
    Grid moved = shown;
    apply(moved, 3, *shift);
    EXPECT_LE(cells_to_write(moved, wanted, 3), e.typed + e.deleted) << e.at << " +" << e.typed << " -" << e.deleted;
    EXPECT_EQ(moved.at(0, 3), shown.at(0, 3));
    EXPECT_EQ(moved.at(39, 3), shown.at(39, 3));
  }
  EXPECT_FALSE(find_cell_shift(shown, shown, 3, 8));
  // Rows of other text do not pass for a shift.
  EXPECT_FALSE(find_cell_shift(rows({text[1], text[0], text[3], text[2], text[4]}), shown, 1, 8));
}

}  // namespace
}  // namespace qd::term
