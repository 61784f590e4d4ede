#include "platform/terminal/tty/screen_shift.hpp"

#include <string>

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

TEST(ScreenShift, FindsCharactersInsertedOrDeleted) {
  const std::vector<std::string> text = {"camera { location <0, 2, -3> }", "light_source { <2, 4, -3> }",
                                         "sphere { <0, 1, 2>, 2 texture { pigment { red 1 } } }",
                                         "plane { y, -1 pigment { checker } }", "box { <0,0,0>, <1,1,1> }"};
  const Grid shown = rows(text);
  std::vector<std::string> typed = text, deleted = text;
  typed[2].insert(3, "x");
  deleted[2].erase(3, 2);

  const auto insert = find_cell_shift(rows(typed), shown, 3, 8);
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert->first, 4);
  EXPECT_EQ(insert->by, 1);
  const auto remove = find_cell_shift(rows(deleted), shown, 3, 8);
  ASSERT_TRUE(remove);
  EXPECT_EQ(remove->by, -2);
  // Applied, the shift leaves only the new cells to write.
  Grid moved = shown;
  apply(moved, 3, *insert);
  int left = 0;
  for (int x = 0; x < 40; ++x) left += moved.at(x, 3) != rows(typed).at(x, 3) ? 1 : 0;
  EXPECT_EQ(left, 1);

  EXPECT_FALSE(find_cell_shift(shown, shown, 3, 8));
  EXPECT_FALSE(find_cell_shift(rows(typed), shown, 2, 8));  // a row that did not change
  // Rows of other text do not pass for a shift.
  EXPECT_FALSE(find_cell_shift(rows({text[1], text[0], text[3], text[2], text[4]}), shown, 1, 8));
}

}  // namespace
}  // namespace qd::term
