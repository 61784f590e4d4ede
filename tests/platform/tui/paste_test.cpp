// Pasted text: what each kind of box takes of it, and that it never acts as keys.
#include <gtest/gtest.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/combo_box.hpp"
#include "platform/tui/command_button.hpp"
#include "platform/tui/multi_line_text_box.hpp"
#include "platform/tui/paste_text.hpp"
#include "platform/tui/text_box.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

TEST(PasteText, SingleLineBoxesTakeTheFirstLine) {
  // The text is cut at the first CR or LF, which leaves nothing of "\nafter". Control bytes and
  // 0x7F are dropped but a tab stays, and a stray 0x82 passes unchanged. The NUL is appended as a
  // string of its own because one inside the literal would end it there.
  const struct {
    std::string pasted;
    std::string want;
  } cases[] = {
      {"plain", "plain"},
      {"one\ttab", "one\ttab"},
      {"first\r\nsecond", "first"},
      {"first\nsecond", "first"},
      {"first\rsecond", "first"},
      {"line\n", "line"},
      {"\nafter", ""},
      {"bell\a esc\x1b del\x7f nul" + std::string(1, '\0') + ".", "bell esc del nul."},
      {"\xc3\xa9\x82", "\xc3\xa9\x82"},
  };
  for (const auto& c : cases) EXPECT_EQ(single_line_paste(c.pasted), c.want) << c.pasted;
}

TEST(PasteText, MultiLineTextsGetTheirOwnLineEnd) {
  // A CR LF counts as one line end and a lone CR or LF as one too, so "\r\r\n\n" holds three. Of
  // an escape sequence just the ESC byte goes; its "[B" stays as text.
  const struct {
    std::string pasted;
    std::string line_end;
    std::string want;
  } cases[] = {
      {"a\r\nb\nc\rd", "\r\n", "a\r\nb\r\nc\r\nd"},
      {"a\r\nb\nc\rd", "\n", "a\nb\nc\nd"},
      {"\r\r\n\n", "\n", "\n\n\n"},
      {"\tindented\r\n\t\tmore\r\n", "\r\n", "\tindented\r\n\t\tmore\r\n"},
      {"x\x1b[B\x03y", "\r\n", "x[By"},
  };
  for (const auto& c : cases) EXPECT_EQ(multi_line_paste(c.pasted, c.line_end), c.want) << c.pasted;
}

// A text box, an editor box, a drop-down list and a button whose clicks are counted.
class PasteForm : public Form {
 public:
  explicit PasteForm(Application& app) : Form(app, "PasteForm", "PASTE", {0, 0, 60, 20}, 7, 0) {
    // First in the tab order, so it has the focus when the form is shown; one test pastes into it
    // without focusing it.
    line = &tabbed(add<TextBox>("Line", Rect{0, 0, 20, 3}, "ab", 7, 0), 0);
    // Its lone LFs set the line end that pasted lines are turned into.
    editor = &tabbed(add<MultiLineTextBox>("Editor", Rect{0, 4, 40, 10}, "one\ntwo\n", 6, 0), 1);
    combo = &tabbed(add<ComboBox>("Combo", Rect{41, 0, 15, 1}, "", 15, 0, ComboStyle::DropDown), 2);
    combo->add_item("t Targa");
    auto& button = tabbed(add<CommandButton>("Button", Rect{41, 4, 10, 3}, "Press", 2), 3);
    button.on_click = [this] { ++clicks; };
  }
  TextBox* line;
  MultiLineTextBox* editor;
  ComboBox* combo;
  // Must stay 0 throughout: a pasted blank or line end that acted as a key could press the button.
  int clicks = 0;
};

class PasteTest : public ::testing::Test {
 protected:
  term::VirtualTerminal vt;
  Application app{vt};
  PasteForm& form = app.show<PasteForm>();

  // The name must be that of a control on the form, as the result of find is dereferenced
  // unchecked.
  void focus(const char* name) { form.focus(*form.find(name)); }
  // Queues the text and runs the form until the terminal has nothing pending, so the paste has
  // been dealt with on return and the form stays loaded for the checks.
  void paste(std::string_view text) {
    vt.paste(text);
    app.run_modal(form, [this] { return vt.pending() == 0; }, "paste");
  }
};

TEST_F(PasteTest, TheEditorTakesAPasteAtTheCaretReplacingTheSelection) {
  focus("Editor");
  // Puts the caret at byte 1 and then selects the 'n'. The paste takes its place with 6 bytes, as
  // its two CR LFs shrink to LFs, which leaves the caret at 1 + 6 = 7.
  form.handle(KeyEvent{Key::Right});
  form.handle(KeyEvent{Key::Right, 0, {true, false, false}});
  paste("\tx\r\n\ty\r\n");
  EXPECT_EQ(form.editor->text(), "o\tx\n\ty\ne\ntwo\n") << "tabs are text, line ends the file's own";
  EXPECT_EQ(form.editor->caret(), 7u);
  EXPECT_EQ(form.focused()->name(), "Editor");
  EXPECT_EQ(vt.beeps(), 0);
}

TEST_F(PasteTest, AOneLineBoxAndAListsEditLineTakeTheFirstLine) {
  // The caret is still at the start of the line, so the text goes in before "ab"; everything from
  // the first line end on is dropped.
  paste("cd\tef\r\nTRACE\r\n");
  EXPECT_EQ(form.line->text(), "cd\tefab");
  focus("Combo");
  form.combo->set_list_index(0);
  paste("my\nformat");
  EXPECT_EQ(form.combo->text(), "myt Targa");
  EXPECT_EQ(form.combo->list_index(), -1) << "edited text is no longer the chosen item";
  EXPECT_EQ(form.clicks, 0);
}

TEST_F(PasteTest, APasteBeyondTheLimitIsRefusedWholeWithABeep) {
  focus("Editor");
  paste(std::string(kMaxText, 'x'));
  EXPECT_EQ(form.editor->text(), "one\ntwo\n");
  focus("Line");
  // One byte too many with the two already there. The later paste of kMaxText - 2 fills the box
  // exactly.
  paste(std::string(kMaxText - 1, 'y'));
  EXPECT_EQ(form.line->text(), "ab");
  EXPECT_EQ(vt.beeps(), 2);
  paste(std::string(kMaxText - 2, 'y'));
  EXPECT_EQ(form.line->text().size(), kMaxText) << "a paste that just fits is taken";
}

TEST_F(PasteTest, APasteWhereNoTextBoxHasTheFocusDoesNothing) {
  focus("Button");
  // As keys, the tabs would move the focus and the blank or the line ends could press the button.
  paste("\tindented\r\n \r\n\tmore\r\n");
  EXPECT_EQ(form.focused()->name(), "Button");
  EXPECT_EQ(form.clicks, 0);
  EXPECT_EQ(form.line->text(), "ab");
  EXPECT_EQ(form.editor->text(), "one\ntwo\n");
  // An open drop-down list takes no paste either.
  focus("Combo");
  form.handle(KeyEvent{Key::F4});
  paste("typed");
  EXPECT_TRUE(form.combo->is_open());
  EXPECT_EQ(form.combo->text(), "");
}

TEST_F(PasteTest, APasteOfThirtyThousandBytesIsOneRedraw) {
  focus("Editor");
  std::string text;
  while (text.size() < 30000) text += "\tline of scene code\r\n";
  // Counted beforehand because showing the form and giving the focus may have drawn already.
  const int frames = vt.frames();
  paste(text);
  EXPECT_EQ(vt.frames() - frames, 2) << "one frame before the paste and one after it";
  // Each line of 21 bytes went in with its CR LF turned into the text's LF.
  EXPECT_EQ(form.editor->text().size(), text.size() - text.size() / 21 + 8);
}

}  // namespace
}  // namespace qd::tui
