/*
 * Exercises a MultiLineTextBox inside a real form: editing, selection, scrolling, tab stops, mouse
 * input and the size limit. Keys are handed to the form directly and act at once, while mouse
 * input is queued on the terminal and takes effect in app.run(). Caret and selection values are
 * byte offsets into the whole text, line ends included; columns and screen positions count cells.
 * The screen is current only after a redraw or a run, so the checks on it do one of these first.
 */
#include "platform/tui/multi_line_text_box.hpp"

#include <gtest/gtest.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/command_button.hpp"
#include "support/locale_scope.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;
using term::Mods;

constexpr Mods kShift{true, false, false};
constexpr Mods kCtrl{false, true, false};

// A box of 27 x 5 text cells: the box stands at screen (1, 1), its first text cell at (2, 2),
// its vertical bar in column 29 and its horizontal bar in row 7.
class BoxForm : public Form {
 public:
  explicit BoxForm(Application& app) : Form(app, "BoxForm", "BOX", {0, 0, 40, 12}, 7, 0) {
    // Of the 30 x 8 cells, the border takes two each way and a scroll bar one, which leaves 27 x 5
    // for text.
    box = &tabbed(add<MultiLineTextBox>("Text1", Rect{0, 0, 30, 8}, "", 6, 0), 0);
    // Gives Tab a second stop, so that the box can lose the focus.
    tabbed(add<CommandButton>("Other", Rect{31, 0, 6, 3}, "X", 2), 1);
  }
  MultiLineTextBox* box;
};

class MultiLineTextBoxTest : public ::testing::Test {
 protected:
  // The order of these four members matters: the application is built on the terminal, the form is
  // shown by the application, and the box is reached through the form.
  term::VirtualTerminal vt;
  Application app{vt};
  BoxForm& form = app.show<BoxForm>();
  MultiLineTextBox& box = *form.box;

  void keys(std::initializer_list<KeyEvent> events) {
    for (const auto& e : events) form.handle(e);
  }
  // Sends one key event a byte, so it suits single-byte characters; a UTF-8 character would arrive
  // in pieces.
  void type(std::string_view bytes) {
    for (unsigned char c : bytes) form.handle(KeyEvent{Key::Char, c});
  }
  // `y` is a screen row, 2 to 6 for the text. The cut at byte 2 skips the form's and the box's
  // left borders, and its 27 bytes match 27 cells only while the text is single-byte.
  std::string text_row(int y) {
    app.redraw();
    return vt.row(y).substr(2, 27);
  }
};

TEST_F(MultiLineTextBoxTest, TypingEnterAndDeletionCountBytesOfTheWholeText) {
  type("ab");
  keys({{Key::Enter}});
  type("cd");
  EXPECT_EQ(box.text(), "ab\r\ncd");
  EXPECT_EQ(box.caret(), 6u);
  keys({{Key::Home}, {Key::Backspace}});
  EXPECT_EQ(box.text(), "abcd") << "Backspace after a CR LF takes both bytes";
  // Enter at byte 2 puts the caret at 4, Left goes back over the whole pair to 2, and Delete then
  // has the pair in front of it.
  keys({{Key::Enter}, {Key::Left}, {Key::Delete}});
  EXPECT_EQ(box.text(), "abcd") << "Delete before a CR LF takes both bytes";
  EXPECT_EQ(box.caret(), 2u);

  box.set_text("x\ny");
  keys({{Key::End, 0, kCtrl}, {Key::Enter}});
  EXPECT_EQ(box.text(), "x\ny\n") << "a text of lone LFs gets LF";
  box.set_text("");
  keys({{Key::Enter}});
  EXPECT_EQ(box.text(), "\n") << "a text without a line break keeps the line end it had";
}

TEST_F(MultiLineTextBoxTest, SelectionByShiftArrowsAndTypingReplacesIt) {
  box.set_text("one\r\ntwo\r\nthree");
  // The second line starts at byte 5. From byte 1, Down goes to column 1 of it, byte 6, and Right
  // to byte 7, so the selection runs from 1 to 7.
  keys({{Key::Right}, {Key::Down, 0, kShift}, {Key::Right, 0, kShift}});
  EXPECT_EQ(box.sel_start(), 1u);
  EXPECT_EQ(box.sel_length(), 6u);
  EXPECT_EQ(box.selected_text(), "ne\r\ntw");
  type("X");
  EXPECT_EQ(box.text(), "oXo\r\nthree");
  EXPECT_EQ(box.sel_length(), 0u);
  keys({{Key::Home, 0, kShift}, {Key::Left, 0, kShift}});
  EXPECT_EQ(box.selected_text(), "oX") << "Shift+Left from the start is a no-op";
  keys({{Key::Delete}});
  EXPECT_EQ(box.text(), "o\r\nthree");
}

TEST_F(MultiLineTextBoxTest, CaretMovesByLinesKeepingItsColumn) {
  // The lines start at bytes 0, 8, 12 and 22. Column 6 is byte 6 in the first line and 12 + 6 = 18
  // in the third; the second ends at column 2, byte 10.
  box.set_text("abcdef\r\nxy\r\n123456789\nlast");
  keys({{Key::End}});
  EXPECT_EQ(box.caret(), 6u);
  keys({{Key::Down}});
  EXPECT_EQ(box.caret(), 10u) << "end of the short line";
  keys({{Key::Down}});
  EXPECT_EQ(box.caret(), 18u) << "back at column 6";
  keys({{Key::Up}, {Key::Up}});
  EXPECT_EQ(box.caret(), 6u);
  keys({{Key::End, 0, kCtrl}});
  EXPECT_EQ(box.caret(), box.text().size());
  // Also sets the goal column back to 0, so that the page down ends at the start of the last line.
  keys({{Key::Home, 0, kCtrl}});
  EXPECT_EQ(box.caret(), 0u);
  keys({{Key::PageDown}});
  EXPECT_EQ(box.caret(), 22u) << "a page is the rows shown less one: four lines, clamped to the last";
}

TEST_F(MultiLineTextBoxTest, SetSelStartPutsTheCaretThereAndNeverInsideAPair) {
  box.set_text("ab\r\ncd");
  box.set_sel_start(5);
  EXPECT_EQ(box.sel_start(), 5u);
  EXPECT_EQ(box.sel_length(), 0u);
  // Byte 3 lies between the CR at 2 and the LF at 3, so the start moves back before the pair. The
  // 99 below is clamped to the text's size, 6.
  box.set_sel_start(3);
  EXPECT_EQ(box.sel_start(), 2u);
  box.set_sel_start(99);
  EXPECT_EQ(box.sel_start(), 6u);
}

TEST_F(MultiLineTextBoxTest, LoneLfAndLoneCrBreakLinesAsCrLfDoes) {
  // The lines start at bytes 0, 6, 9 and 12. The blank expected after each word shows that no line
  // end byte is drawn as a character.
  box.set_text("crlf\r\nlf\ncr\rend");
  EXPECT_EQ(text_row(2).substr(0, 5), "crlf ");
  EXPECT_EQ(text_row(3).substr(0, 3), "lf ");
  EXPECT_EQ(text_row(4).substr(0, 3), "cr ");
  EXPECT_EQ(text_row(5).substr(0, 4), "end ");
  EXPECT_EQ(vt.screen().at(2, 2).bg, 6);
  keys({{Key::Down}, {Key::End}, {Key::Right}});
  EXPECT_EQ(box.caret(), 9u) << "over the lone LF";
  keys({{Key::End}, {Key::Right}});
  EXPECT_EQ(box.caret(), 12u) << "over the lone CR";
}

TEST_F(MultiLineTextBoxTest, Utf8ColumnsCountCharacters) {
  const test::LocaleScope utf8(true);
  std::string umlauts;
  for (int i = 0; i < 40; ++i) umlauts += "\xC3\xA4";
  box.set_text(umlauts + "\r\nb");
  keys({{Key::End}});
  EXPECT_EQ(box.caret(), 80u);
  // The caret stands in the last cell of the view: 40 - 27 + 1 = 14. Columns 14 to 39 then show 26
  // letters, followed by the caret's blank.
  EXPECT_EQ(box.left_column(), 14u) << "40 characters, 27 cells";
  std::string shown;
  for (int i = 0; i < 26; ++i) shown += "\xC3\xA4";
  app.redraw();
  EXPECT_EQ(vt.row(2).substr(2, shown.size() + 1), shown + " ");
  EXPECT_EQ(vt.cursor(), (term::Point{28, 2}));
  // The caret goes from byte 4, column 2, to the end of the one-letter line and back. A goal kept
  // in bytes would return it to column 4.
  keys({{Key::Home}, {Key::Right}, {Key::Right}, {Key::Down}, {Key::Up}});
  EXPECT_EQ(box.caret(), 4u) << "Up keeps the goal column in characters, past the short line";
}

TEST_F(MultiLineTextBoxTest, ScrollBarsAndTheViewFollowTheCaret) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "line " + std::to_string(i) + "\r\n";
  text += std::string(40, 'w');
  box.set_text(text);
  app.redraw();
  // The bar covers rows 2 to 6: an arrow at either end and a trough of three rows between them.
  EXPECT_EQ(vt.screen().at(29, 2).byte, 0x18);  // up arrow, then the thumb at the top
  EXPECT_EQ(vt.screen().at(29, 3).byte, 0xDB);
  EXPECT_EQ(vt.screen().at(29, 6).byte, 0x19);
  EXPECT_EQ(vt.screen().at(2, 7).byte, 0x1B);
  keys({{Key::End, 0, kCtrl}});
  EXPECT_EQ(box.top_line(), 16u);
  EXPECT_EQ(box.left_column(), 14u);
  EXPECT_EQ(text_row(6), std::string(26, 'w') + " ");
  EXPECT_EQ(vt.screen().at(29, 5).byte, 0xDB) << "thumb at the bottom of the trough";
  EXPECT_EQ(vt.cursor(), (term::Point{28, 6}));
}

TEST_F(MultiLineTextBoxTest, MouseClickPlacesTheCaretDragSelectsWheelScrolls) {
  box.set_text("hello\r\nworld\r\n");
  // That line starts at byte 7, so column 2 is byte 9.
  vt.click(4, 3);  // line 1, column 2
  app.run();
  EXPECT_EQ(box.caret(), 9u);
  vt.drag(4, 3, 20, 2);  // back to the end of line 0
  app.run();
  // The drag ran backwards from byte 9 to byte 5, past the end of "hello"; the start is still the
  // lower end.
  EXPECT_EQ(box.sel_start(), 5u);
  EXPECT_EQ(box.selected_text(), "\r\nwo");

  std::string text;
  for (int i = 0; i < 30; ++i) text += "x\r\n";
  box.set_text(text);
  vt.wheel(5, 3, false);
  app.run();
  EXPECT_EQ(box.top_line(), 3u);
  EXPECT_EQ(box.caret(), 0u) << "the wheel moves the view, not the caret";
  vt.click(29, 6);  // the down arrow of the vertical bar
  app.run();
  EXPECT_EQ(box.top_line(), 4u);
}

// A tab-indented block as POV-Ray scenes have it: each tab shows as blanks, in the text's
// colours, up to the next multiple of 8 columns; the bytes stay tabs.
TEST_F(MultiLineTextBoxTest, TabsShowAsBlanksToTheNextTabStop) {
  box.set_text("julia {\r\n\ttexture {\r\n\t\t   finish\r\nab\tc\td\r\n}");
  box.on_focus_lost();
  const char* const golden[] = {"julia {                    ", "        texture {          ",
                                "                   finish  ", "ab      c       d          ",
                                "}                          "};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(text_row(2 + y), golden[y]) << y;
  // The two tabs reach column 16 and three blanks follow, so the 19 cells before "finish" must all
  // carry the box's colours.
  for (int x = 2; x < 2 + 19; ++x) {
    const term::Cell cell = vt.screen().at(x, 4);
    EXPECT_EQ(cell.bg, 6) << x;
    EXPECT_EQ(cell.fg, 0) << x;
  }
  EXPECT_EQ(box.text(), "julia {\r\n\ttexture {\r\n\t\t   finish\r\nab\tc\td\r\n}");
}

// The caret steps over a tab as one character and stands at the tab's first cell; a click in
// a tab's blanks puts it before the tab; Backspace takes the tab; a selection and Up / Down
// count the cells a tab takes.
TEST_F(MultiLineTextBoxTest, TheCaretSelectionAndClicksCountATabsCells) {
  // The lines start at bytes 0, 10 and 16. Column 8 is byte 1 in the first, 10 + 3 = 13 in the
  // second and 16 + 8 = 24 in the third.
  box.set_text("\ttexture\r\nab\tc\r\n0123456789");
  keys({{Key::Right}});
  EXPECT_EQ(box.caret(), 1u);
  app.redraw();
  EXPECT_EQ(vt.cursor(), (term::Point{2 + 8, 2}));
  keys({{Key::Down}});
  EXPECT_EQ(box.caret(), 13u) << "column 8: after the tab of 'ab\tc'";
  keys({{Key::Down}});
  EXPECT_EQ(box.caret(), 24u) << "column 8 of the digits";
  keys({{Key::Up}, {Key::Left, 0, kShift}});
  EXPECT_EQ(box.selected_text(), "\t");
  EXPECT_EQ(text_row(3), "ab      c                  ");
  // The tab after "ab" fills columns 2 to 7, screen columns 4 to 9; the c at 10 is outside the
  // selection.
  for (int x = 4; x < 10; ++x) EXPECT_EQ(vt.screen().at(x, 3).bg, 0) << "the tab's blanks show selected, " << x;
  EXPECT_EQ(vt.screen().at(10, 3).bg, 6);
  keys({{Key::End}, {Key::Left}, {Key::Backspace}});
  EXPECT_EQ(box.text(), "\ttexture\r\nabc\r\n0123456789");
  for (const auto& [x, caret] : {std::pair{2 + 5, 0u}, std::pair{2 + 7, 0u}, std::pair{2 + 8, 1u}, std::pair{2 + 9, 2u}}) {
    vt.click(x, 2);
    app.run();
    EXPECT_EQ(box.caret(), caret) << "a click at column " << x - 2;
  }
}

// Sideways scrolling counts cells: a line of tabs scrolls as far as its cells reach, and a
// tab that starts left of the view shows its blanks that lie in it.
TEST_F(MultiLineTextBoxTest, SidewaysScrollingCountsATabsCells) {
  // Four tabs reach column 32, where the x stands, so the caret after it is at 33 and the view
  // starts at 7.
  box.set_text("\t\t\t\tx\r\nabcdefghijklmnopqrstuvwxyz0123456789");
  keys({{Key::End}});
  EXPECT_EQ(box.caret(), 5u);
  EXPECT_EQ(box.left_column(), 33u - 27u + 1) << "the caret after the x, at column 33, stands in the last cell";
  EXPECT_EQ(text_row(2), std::string(25, ' ') + "x ");
  EXPECT_EQ(text_row(3), "hijklmnopqrstuvwxyz01234567");
  // Four steps back lead to byte 1, column 8, which the view from column 7 still holds, so nothing
  // scrolls; the next step to column 0 does scroll.
  keys({{Key::Left}, {Key::Left}, {Key::Left}, {Key::Left}});
  EXPECT_EQ(box.caret(), 1u);
  EXPECT_EQ(text_row(2), std::string(25, ' ') + "x ") << "the caret on a tab that starts at column 8 is in view";
  keys({{Key::Left}});
  EXPECT_EQ(box.left_column(), 0u);
}

TEST_F(MultiLineTextBoxTest, TextStopsAtTheLimitWithABeep) {
  box.set_text(std::string(kMaxText - 1, 'a'));
  // One byte of room is left and the line end needs two, so neither goes in. Below, 'b' takes the
  // last byte and 'c' causes the second beep.
  keys({{Key::End, 0, kCtrl}, {Key::Enter}});
  EXPECT_EQ(box.text().size(), kMaxText - 1) << "a CR LF does not fit";
  EXPECT_EQ(vt.beeps(), 1);
  type("bc");
  EXPECT_EQ(box.text().size(), kMaxText);
  EXPECT_EQ(box.text().back(), 'b');
  EXPECT_EQ(vt.beeps(), 2);
  keys({{Key::Left, 0, kShift}});
  type("z");
  EXPECT_EQ(box.text().back(), 'z') << "replacing a selection at the limit fits";
  EXPECT_EQ(vt.beeps(), 2);
}

TEST_F(MultiLineTextBoxTest, SelectionSurvivesLosingTheFocus) {
  box.set_text("abc");
  keys({{Key::End, 0, kShift}, {Key::Tab}});
  EXPECT_EQ(form.focused()->name(), "Other");
  EXPECT_EQ(box.selected_text(), "abc");
}

TEST_F(MultiLineTextBoxTest, GoToLineStartsThereWithTheLinesBeforeInView) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
  box.set_text(text);
  // Puts the caret off 0 so that the first case has to move it.
  box.set_sel_start(3);
  const struct {
    std::size_t line, caret, top;
  } cases[] = {
      {0, 0, 0},
      {20, 10 * 8 + 10 * 9, 19},  // five rows: the line stands on the second
      {40, text.size(), 36},      // the empty line after the last line end
      {1000, text.size(), 36},
  };
  // The cases share one box, so each starts from the caret and view the last one left. With 41
  // lines and five rows, 36 is the furthest the view can go.
  for (const auto& c : cases) {
    box.go_to_line(c.line);
    EXPECT_EQ(box.caret(), c.caret) << c.line;
    EXPECT_EQ(box.sel_length(), 0u) << c.line;
    EXPECT_EQ(box.top_line(), c.top) << c.line;
  }
}

}  // namespace
}  // namespace qd::tui
