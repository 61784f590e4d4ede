/*
 * Drives combo boxes directly with key and mouse events, without an application around them, and
 * checks the edit line, the chosen index and the popup. Three things change separately: the text,
 * the index and, in an open drop-down, a bar that chooses nothing until Enter or a click. Typed
 * letters go either to the edit line or to the list, depending on what was used last. Tests of
 * letter search replace the clock where the time between letters matters.
 */
#include "platform/tui/combo_box.hpp"

#include <gtest/gtest.h>

#include "support/type_ahead_clock.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;
using term::MouseEvent;
using term::MouseKind;

// A closed drop-down with three entries; its text at the start is no entry, so the index begins at
// -1.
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
  // The popup starts on the row below the edit line and has one row for each of the three entries.
  EXPECT_EQ(*c.popup(), (Rect{0, 1, 19, 3}));
  // With nothing chosen the list opens without a bar; Down puts it on the first entry.
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Enter});
  EXPECT_FALSE(c.popup());
  EXPECT_EQ(c.list_index(), 1);
  EXPECT_EQ(c.text(), "d Dump");
  // Alt+Down opens, Esc closes without choosing.
  c.on_key(KeyEvent{Key::Down, 0, {false, false, true}});
  // This moves the bar off the chosen entry, so the check after Esc proves that the move was
  // dropped.
  c.on_key(KeyEvent{Key::Down});
  c.on_key(KeyEvent{Key::Esc});
  EXPECT_EQ(c.list_index(), 1);
  // Clicking the arrow opens; clicking the third row picks it.
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 18, 0});
  // The popup begins on row 1, so row 3 is entry 2.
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
  // From entry 0, three presses would lead to 3; the index stops at 2, the last entry, and does
  // not wrap.
  c.on_key(KeyEvent{Key::Down});
  EXPECT_EQ(c.list_index(), 2);
  c.on_key(KeyEvent{Key::Up});
  EXPECT_EQ(c.text(), "d Dump");
  // Right after a choice a typed letter would replace the whole text. End leaves the text in place
  // and puts the caret behind it, so the x is appended.
  c.on_key(KeyEvent{Key::End});
  c.on_key(KeyEvent{Key::Char, 'x'});
  EXPECT_EQ(c.text(), "d Dumpx");
  EXPECT_EQ(c.list_index(), -1);
  // Clearing the index must not clear what the user has typed.
  c.set_list_index(-1);
  EXPECT_EQ(c.text(), "d Dumpx");
}

TEST(ComboBox, SimpleListRemovesByPositionAndKeepsTheSelectionRight) {
  ComboBox c("File_Cmb", Rect{0, 0, 19, 7}, "", 7, 0, ComboStyle::Simple);
  for (const char* item : {"A.POV", "B.POV", "C.POV"}) c.add_item(item);
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 2, 4});  // the list starts on row 2
  EXPECT_EQ(c.list_index(), 2);
  EXPECT_EQ(c.text(), "C.POV");
  // Removing an entry above the chosen one moves the index from 2 to 1, so that it still names
  // C.POV.
  c.remove_item(0);
  EXPECT_EQ(c.list_index(), 1);
  EXPECT_EQ(c.item(1), "C.POV");
  c.remove_item(1);
  EXPECT_EQ(c.list_index(), -1);
  EXPECT_EQ(c.text(), "C.POV") << "removing leaves the edit line";
  EXPECT_EQ(c.list_count(), 1);
  // A position past the end is ignored.
  c.remove_item(5);
  EXPECT_EQ(c.list_count(), 1);
}

TEST(ComboBox, AnOpenListMovesItsBarToATypedLetterAndEnterPicks) {
  ComboBox c{"Dis_Cmb", Rect{0, 0, 19, 1}, "Click Arrow", 15, 0, ComboStyle::DropDown};
  for (const char* item : {"0 Autodetect", "A AheadA SVGA", "B AheadB SVGA", "a lower", "O TIGA/HERC 16"})
    c.add_item(item);
  c.on_key(KeyEvent{Key::F4});
  // Nothing is chosen, so the first letter finds the first entry so named.
  for (const char key : {'a', 'A', 'a'}) EXPECT_TRUE(c.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(key)}));
  EXPECT_TRUE(c.is_open());
  EXPECT_EQ(c.text(), "Click Arrow") << "the bar moves, nothing is chosen yet";
  c.on_key(KeyEvent{Key::Enter});
  EXPECT_EQ(c.text(), "A AheadA SVGA") << "the third a wrapped round to the first entry so named";
  c.on_key(KeyEvent{Key::F4});
  c.on_key(KeyEvent{Key::Char, 'o'});
  c.on_key(KeyEvent{Key::Enter});
  EXPECT_EQ(c.list_index(), 4);
}

TEST(ComboBox, TypingAfterAChoiceOrTabReplacesTheWholeText) {
  const auto type = [](ComboBox& c, const char* text) {
    for (const char* p = text; *p; ++p) c.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(*p)});
  };
  // Each way ends on entry 1 with its whole text due to be replaced, so the first typed letter
  // wipes "d Dump" and the second is added after it.
  const struct {
    const char* how;
    void (*choose)(ComboBox&);
  } ways[] = {
      {"Enter in the open list",
       [](ComboBox& c) {
         c.on_key(KeyEvent{Key::F4});
         c.on_key(KeyEvent{Key::Down});
         c.on_key(KeyEvent{Key::Down});
         c.on_key(KeyEvent{Key::Enter});
       }},
      {"a click in the open list",
       [](ComboBox& c) {
         c.on_mouse(MouseEvent{MouseKind::Press, 0, 18, 0});
         c.on_mouse(MouseEvent{MouseKind::Press, 0, 3, 2});
       }},
      {"Down while closed", [](ComboBox& c) { c.on_key(KeyEvent{Key::Down}); c.on_key(KeyEvent{Key::Down}); }},
      {"the focus by Tab", [](ComboBox& c) { c.set_list_index(1); c.on_focus_by_tab(); }},
  };
  for (const auto& way : ways) {
    DropDown d;
    way.choose(d.c);
    EXPECT_EQ(d.c.text(), "d Dump") << way.how;
    type(d.c, "x5");
    EXPECT_EQ(d.c.text(), "x5") << way.how;
    EXPECT_EQ(d.c.list_index(), -1) << way.how;
  }
}

TEST(ComboBox, SimpleListTakesTypedLettersAfterUpDownOrAClickOnIt) {
  const test::TypeAheadClock paused(2 * TypeAhead::kPauseMs);  // each letter after a pause
  ComboBox c("File_Cmb", Rect{0, 0, 19, 7}, "", 7, 0, ComboStyle::Simple);
  for (const char* item : {"glass.pov", "CHESS.POV", "gears.pov", "chess2.pov"}) c.add_item(item);
  c.on_key(KeyEvent{Key::Char, 'g'});
  EXPECT_EQ(c.text(), "g") << "typing edits the edit line first";
  EXPECT_EQ(c.list_index(), -1);
  // Down chooses entry 0 and hands the letters to the list, so the steps below start from
  // glass.pov.
  c.on_key(KeyEvent{Key::Down});
  const struct {
    char key;
    int index;
  } steps[] = {{'g', 2}, {'G', 0}, {'c', 1}, {'C', 3}, {'c', 1}, {'z', 1}};
  // The search starts behind the current entry and wraps: g goes from 0 to 2, G back to 0, c to 1,
  // C to 3 and c round to 1. No entry starts with z, so the index stays at 1.
  for (const auto& s : steps) {
    c.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(s.key)});
    EXPECT_EQ(c.list_index(), s.index) << s.key;
    EXPECT_EQ(c.text(), c.item(s.index)) << s.key;
  }
  // Any other editing key goes back to the edit line.
  c.on_key(KeyEvent{Key::End});
  c.on_key(KeyEvent{Key::Char, 'x'});
  EXPECT_EQ(c.text(), "CHESS.POVx");
  // A click on the list hands the letters to it again, a click on the edit line takes them back.
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 2, 4});
  c.on_key(KeyEvent{Key::Char, 'g'});
  EXPECT_EQ(c.list_index(), 0);
  // The click also puts the caret at column 0, which is why the q lands in front of the name.
  c.on_mouse(MouseEvent{MouseKind::Press, 0, 0, 0});
  c.on_key(KeyEvent{Key::Char, 'q'});
  EXPECT_EQ(c.text(), "qglass.pov");
}

// Letters typed quickly make one prefix in the simple combo's list and in an open drop-down
// list alike; after a pause a letter starts again.
TEST(ComboBox, LettersTypedQuicklyMakeOnePrefixInEitherList) {
  const char* const items[] = {"chess.pov", "CHESS2.POV", "chrome.pov", "crater.pov", "cube.pov"};
  test::TypeAheadClock clock(100);
  ComboBox simple("File_Cmb", Rect{0, 0, 19, 7}, "", 7, 0, ComboStyle::Simple);
  ComboBox drop("Cmb", Rect{0, 0, 19, 1}, "", 15, 0, ComboStyle::DropDown);
  for (const char* item : items) {
    simple.add_item(item);
    drop.add_item(item);
  }
  // Down also chooses chess.pov, so the first c moves on to CHESS2.POV. That entry still fits
  // "ch", but "chr" needs chrome.pov.
  simple.on_key(KeyEvent{Key::Down});  // the letters now go to the list
  drop.on_key(KeyEvent{Key::F4});
  const struct {
    char key;
    std::uint64_t pause;
    const char* entry;
  } steps[] = {{'c', 0, "CHESS2.POV"}, {'h', 0, "CHESS2.POV"}, {'r', 0, "chrome.pov"},
               {'c', 2000, "crater.pov"}, {'U', 0, "cube.pov"}};
  for (const auto& s : steps) {
    clock.wait(s.pause);
    simple.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(s.key)});
    EXPECT_EQ(simple.text(), s.entry) << s.key;
    // The open list only moves its bar, so its text can be compared only once Enter has picked the
    // entry.
    drop.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(s.key)});
  }
  drop.on_key(KeyEvent{Key::Enter});
  EXPECT_EQ(drop.text(), "cube.pov");
}

}  // namespace
}  // namespace qd::tui
