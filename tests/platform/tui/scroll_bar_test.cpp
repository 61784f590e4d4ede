/*
 * Pins down how a horizontal scroll bar turns calls, keys and mouse events into a value. Each test
 * builds its own Fixture, a 12-cell bar over 0 to 9 with steps of 1 and 3, and carries the value
 * from one step to the next, so the order of the steps matters.
 */
#include "platform/tui/scroll_bar.hpp"

#include <gtest/gtest.h>

namespace qd::tui {
namespace {

using term::Key;
using term::MouseEvent;
using term::MouseKind;

struct Fixture {
  HScrollBar bar{"Bar", Rect{0, 0, 12, 1}, 0, 9, 1, 3};
  int changes = 0;
  Fixture() {
    bar.on_change = [this] { ++changes; };
  }
};

TEST(HScrollBar, ChangeIsRaisedOnlyWhenTheValueDiffers) {
  Fixture f;
  f.bar.set_value(0);
  EXPECT_EQ(f.changes, 0);
  f.bar.set_value(4);
  f.bar.set_value(4);
  EXPECT_EQ(f.changes, 1);
  // Clamped to 9, which is the second change; -5 then gives 0, the third.
  f.bar.set_value(99);
  EXPECT_EQ(f.bar.value(), 9);
  f.bar.set_value(-5);
  EXPECT_EQ(f.bar.value(), 0);
  EXPECT_EQ(f.changes, 3);
}

TEST(HScrollBar, KeysMoveBySmallAndLargeChangeWithinTheRange) {
  Fixture f;
  const std::pair<Key, int> steps[] = {{Key::Right, 1}, {Key::PageDown, 4}, {Key::End, 9}, {Key::Right, 9},
                                       {Key::Left, 8},  {Key::PageUp, 5},   {Key::Home, 0}, {Key::Left, 0}};
  for (auto [key, expected] : steps) {
    f.bar.on_key(term::KeyEvent{key});
    EXPECT_EQ(f.bar.value(), expected);
  }
}

TEST(HScrollBar, MouseArrowsTroughAndThumbDrag) {
  Fixture f;
  f.bar.on_mouse(MouseEvent{MouseKind::Press, 0, 11, 0});  // right arrow
  EXPECT_EQ(f.bar.value(), 1);
  // With value 1 the thumb is on cell 2, so cell 8 lies beyond it and adds the large step: 1 + 3 =
  // 4.
  f.bar.on_mouse(MouseEvent{MouseKind::Press, 0, 8, 0});  // trough right of the thumb
  EXPECT_EQ(f.bar.value(), 4);
  f.bar.on_mouse(MouseEvent{MouseKind::Press, 0, 0, 0});  // left arrow
  EXPECT_EQ(f.bar.value(), 3);
  f.bar.on_mouse(MouseEvent{MouseKind::Press, 0, 4, 0});  // the thumb: cell 1 + value
  f.bar.on_mouse(MouseEvent{MouseKind::Drag, 0, 10, 0});
  f.bar.on_mouse(MouseEvent{MouseKind::Release, 0, 10, 0});
  EXPECT_EQ(f.bar.value(), 9);
}

}  // namespace
}  // namespace qd::tui
