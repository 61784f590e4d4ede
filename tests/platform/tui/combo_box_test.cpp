#include "platform/tui/combo_box.hpp"

#include <gtest/gtest.h>

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;
using term::MouseEvent;
using term::MouseKind;

struct DropDown {
  ComboBox c{"Cmb", Rect{0, 0, 19, 1}, "Click Arrow", 15, 0, ComboStyle::DropDown};
  DropDown() {
    for (const char* item : {"t Targa", "d Dump", "r Raw"}) c.add_item(item);
  }
};

TEST(ComboBox, DropDownOpensPicksAndCloses) {
  DropDown d;
  auto& c = d.c;
  EXPECT_EQ(c.list_index(), -1);
  EXPECT_EQ(c.text(), "Click Arrow");
  c.on_key(KeyEvent{Key::F4});
  ASSERT_TRUE(c.popup());
  EXPECT_EQ(*c.popup(), (Rect{0, 1, 19, 3}));
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Enter});
  EXPECT_FALSE(c.popup());
  EXPECT_EQ(c.list_index(), 1);
  EXPECT_EQ(c.text(), "d Dump");
  // Alt+Down opens, Esc closes without choosing.
  c.on_key(KeyEvent{Key::Down, 0, {false, false, true}});
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Esc});
  EXPECT_EQ(c.list_index(), 1);
  // Clicking the arrow opens; clicking the third row picks it.
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 18, 0});
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 3, 3});
  EXPECT_EQ(c.text(), "r Raw");
  EXPECT_FALSE(c.is_open());
}

TEST(ComboBox, UpDownWhileClosedChooseNeighboursAndTypingClearsTheIndex) {
  DropDown d;
  auto& c = d.c;
  c.on_key(KeyEvent{Key::Down});
  EXPECT_EQ(c.list_index(), 0);
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Down});
  EXPECT_EQ(c.list_index(), 2);
  c.on_key(KeyEvent{Key::Up});
  EXPECT_EQ(c.text(), "d Dump");
  c.on_key(KeyEvent{Key::End});
  c.on_key(KeyEvent{Key::Char, 'x'});
  EXPECT_EQ(c.text(), "d Dumpx");
  EXPECT_EQ(c.list_index(), -1);
  c.set_list_index(-1);
  EXPECT_EQ(c.text(), "d Dumpx");
}

TEST(ComboBox, SimpleListRemovesByPositionAndKeepsTheSelectionRight) {
  ComboBox c("File_Cmb", Rect{0, 0, 19, 7}, "", 7, 0, ComboStyle::Simple);
  for (const char* item : {"A.POV", "B.POV", "C.POV"}) c.add_item(item);
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 2, 4});  // the list starts on row 2
  EXPECT_EQ(c.list_index(), 2);
  EXPECT_EQ(c.text(), "C.POV");
  c.remove_item(0);
  EXPECT_EQ(c.list_index(), 1);
  EXPECT_EQ(c.item(1), "C.POV");
  c.remove_item(1);
  EXPECT_EQ(c.list_index(), -1);
  EXPECT_EQ(c.text(), "C.POV") << "removing leaves the edit line";
  EXPECT_EQ(c.list_count(), 1);
  c.remove_item(5);
  EXPECT_EQ(c.list_count(), 1);
}

}  // namespace
}  // namespace qd::tui
