/*
 * Feeds key and mouse events straight to a LineEditor, with no form or application around it, in a
 * UTF-8 locale. Caret and selection values are byte offsets into the text, while the view and
 * clicks count cells, so multi-byte letters make the two differ. Drawing goes to a small grid,
 * which is read back as text to see which part of a long line is in view.
 */
#include "platform/tui/line_editor.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/characters.hpp"
#include "support/locale_scope.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

constexpr term::Mods kShift{true, false, false};

// A one-line field of `width` cells: what it shows, one UTF-8 character a cell.
class LineEditorTest : public ::testing::Test {
 protected:
  test::LocaleScope utf8{true};
  LineEditor editor;
  term::Grid grid{8, 1};
  std::optional<Point> cursor;

  // Draws with the focus and reads the row back; `width` must not exceed the grid's 8 cells.
  // Drawing also settles the view and the cursor, so some calls matter even when the result is
  // dropped.
  std::string shown(int width) {
    Canvas canvas(grid, cursor);
    editor.draw(canvas, 0, 0, width, 0, 7, true);
    std::string cells;
    for (int x = 0; x < width; ++x) {
      const term::Cell& c = grid.at(x, 0);
      cells += c.character != 0 ? text::encode_utf8(c.character) : std::string(1, static_cast<char>(c.byte));
    }
    return cells;
  }
  void keys(std::initializer_list<KeyEvent> events) {
    for (const auto& e : events) editor.on_key(e);
  }
};

TEST_F(LineEditorTest, CaretAndEditsStepOverWholeCharacters) {
  // The literal is split because b is a hex digit and would join the escape before it.
  editor.set_text("a\xC3\xB6" "b");
  keys({{Key::Right}, {Key::Right}});
  EXPECT_EQ(editor.caret(), 3u);
  keys({{Key::Backspace}});
  EXPECT_EQ(editor.text(), "ab");
  keys({{Key::Char, 0xE2, {}, {0x82, 0xAC, 0}}});
  EXPECT_EQ(editor.text(), "a\xE2\x82\xAC" "b") << "a typed character is its UTF-8 bytes";
  keys({{Key::Left}, {Key::Delete}});
  EXPECT_EQ(editor.text(), "ab");
  editor.set_text("\xC3\xA4\xC3\xB6");
  keys({{Key::Right, 0, kShift}});
  EXPECT_EQ(editor.selected_text(), "\xC3\xA4");
  editor.set_sel_start(3);
  EXPECT_EQ(editor.caret(), 2u) << "a start inside a character goes to its start";
}

TEST_F(LineEditorTest, ANarrowFieldShowsWholeCharactersAndClicksFindThem) {
  editor.set_text("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC");  // nine letters
  EXPECT_EQ(shown(5), "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6");
  keys({{Key::End}});
  EXPECT_EQ(shown(5), "\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC ") << "the last four letters and the caret's cell";
  EXPECT_EQ(cursor, (Point{4, 0}));
  editor.on_mouse({term::MouseKind::Press, 0, 1, 0});
  EXPECT_EQ(editor.caret(), 12u) << "the second cell shown is the seventh letter";
  editor.set_text("abcdefghijk");
  keys({{Key::End}});
  shown(5);  // the view starts at byte 7
  keys({{Key::Home, 0, kShift}});
  // Seven letters of two bytes replace all 11 bytes. The old view start, byte 7, now falls inside
  // the fourth letter, so the view has to begin at byte 6.
  editor.insert("\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6");
  EXPECT_EQ(shown(5), "\xC3\xB6\xC3\xB6\xC3\xB6\xC3\xB6 ") << "an insertion before the view shows whole characters";
  editor.set_text(std::string(kMaxText - 1, 'x') + "\xC3\xB6");
  EXPECT_EQ(editor.text().size(), kMaxText - 1) << "a character that would cross the limit is left out whole";
}

}  // namespace
}  // namespace qd::tui
