/*
 * Checks modal message boxes against a virtual terminal: which buttons a code gives, which answer
 * each key or click returns, and how the text is laid out. A box holds the caller until it is
 * answered, so the input is queued before the call. Callbacks queued with then() run in order
 * among the keys, which lets them read the screen or add input while the box is still open.
 */
#include "platform/tui/message_box.hpp"

#include <gtest/gtest.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "support/locale_scope.hpp"

namespace qd::tui {
namespace {

using term::Key;

// In the codes used here the low part picks the button set and each 256 added moves the default
// one button on: 257 is 1 + 256, so set 1 with Cancel as default, and 514 is 2 + 512, so set 2
// with its third button.
struct BoxCase {
  int code;
  const char* buttons;  // captions on the button row, as drawn
  int enter;            // answer to Enter at once: the default button
  int escape;           // answer to Esc, 0 when Esc chooses nothing
};

class MessageBoxSets : public ::testing::TestWithParam<BoxCase> {};

// Takes the first row holding a '<' and cuts from there to the last '>' in it, so the title and
// text of a box read this way must hold no '<'. Empty when no row has one.
std::string button_row(const term::VirtualTerminal& vt) {
  for (int y = 0; y < 25; ++y) {
    const std::string row = vt.row(y);
    if (row.find('<') != std::string::npos) {
      const auto from = row.find('<');
      return row.substr(from, row.rfind('>') - from + 1);
    }
  }
  return {};
}

TEST_P(MessageBoxSets, DefaultButtonAndEscape) {
  const BoxCase c = GetParam();
  {
    term::VirtualTerminal vt;
    Application app(vt);
    std::string row;
    // The row is copied before Enter closes the box; the comparison waits until the call has
    // returned.
    vt.then([&] { row = button_row(vt); }).key(Key::Enter);
    EXPECT_EQ(message_box(app, "Text", c.code, "Title"), c.enter);
    EXPECT_EQ(row, c.buttons);
  }
  {
    term::VirtualTerminal vt;
    Application app(vt);
    vt.key(Key::Esc);
    if (c.escape != 0) {
      EXPECT_EQ(message_box(app, "Text", c.code, "Title"), c.escape);
    } else {
      // Esc chooses nothing: the box is still waiting when the script runs out.
      EXPECT_THROW(message_box(app, "Text", c.code, "Title"), ScriptExhausted);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllSets, MessageBoxSets,
    ::testing::Values(BoxCase{0, "< OK >", kOk, kOk}, BoxCase{1, "< OK >  < Cancel >", kOk, kCancel},
                      BoxCase{257, "< OK >  < Cancel >", kCancel, kCancel},
                      BoxCase{2, "< Abort >  < Retry >  < Ignore >", kAbort, 0},
                      BoxCase{514, "< Abort >  < Retry >  < Ignore >", kIgnore, 0},
                      BoxCase{3, "< Yes >  < No >  < Cancel >", kYes, kCancel},
                      BoxCase{259, "< Yes >  < No >  < Cancel >", kNo, kCancel},
                      BoxCase{4, "< Yes >  < No >", kYes, 0},
                      BoxCase{516, "< Yes >  < No >", kYes, 0},  // no third button: the first
                      BoxCase{5, "< Retry >  < Cancel >", kRetry, kCancel},
                      BoxCase{6, "< OK >", kOk, kOk}, BoxCase{7, "< OK >", kOk, kOk},
                      BoxCase{768, "< OK >", kOk, kOk}));

TEST(MessageBox, TabArrowsClickAndAccessKeysChoose) {
  term::VirtualTerminal vt;
  Application app(vt);
  // One terminal serves all the boxes below, so each script must end with exactly the input that
  // answers its own box.
  vt.key(Key::Tab).key(Key::Enter);
  EXPECT_EQ(message_box(app, "Text", 3, "T"), kNo);
  vt.key(Key::Left).key(Key::Enter);  // from Yes, wrapping to Cancel
  EXPECT_EQ(message_box(app, "Text", 3, "T"), kCancel);
  vt.type("n");
  EXPECT_EQ(message_box(app, "Text", 4, "T"), kNo);
  int cancel_x = -1, row_y = -1;
  vt.then([&] {
    for (int y = 0; y < 25; ++y)
      if (auto x = vt.row(y).find("< Cancel >"); x != std::string::npos) {
        // Three cells in from the '<' lands on the 'a' of Cancel. Both coordinates are reused for
        // the last box, which has the same code, text and title and so the same layout.
        cancel_x = static_cast<int>(x) + 3;
        row_y = y;
      }
  });
  // A callback of its own, because the coordinates are still -1 while the script is being queued.
  vt.then([&] { vt.click(cancel_x, row_y); });
  EXPECT_EQ(message_box(app, "Text", 1, "T"), kCancel);
  // A press on Cancel dragged off it chooses nothing; a click on OK then does.
  vt.then([&] {
    const int ok_x = static_cast<int>(vt.row(row_y).find("< OK >")) + 2;
    vt.push(term::MouseEvent{term::MouseKind::Press, 0, cancel_x, row_y}, 10);
    // The button is 10 cells wide and the press is on its cell 3, so 8 further is cell 11, two
    // past its last cell.
    vt.push(term::MouseEvent{term::MouseKind::Release, 0, cancel_x + 8, row_y}, 10);
    vt.click(ok_x, row_y);
  });
  EXPECT_EQ(message_box(app, "Text", 1, "T"), kOk);
}

TEST(MessageBox, ShowsTitleAndEachLineOfText) {
  term::VirtualTerminal vt;
  Application app(vt);
  std::string screen;
  vt.then([&] { screen = vt.text(); }).key(Key::Enter);
  message_box(app, "Cannot have DISPLAY and VERBOSE on together!\r\nPlease turn one setting off.", 0, "WARNING");
  EXPECT_NE(screen.find("WARNING"), std::string::npos);
  const auto first = screen.find("Cannot have DISPLAY and VERBOSE on together!");
  const auto second = screen.find("Please turn one setting off.");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // A screen row takes 81 characters in text(), so the remainder is the column and the quotient
  // the row.
  EXPECT_EQ(first % 81, second % 81) << "both lines start in the same column";
  EXPECT_EQ(second / 81, first / 81 + 1);
}

// A line wider than the box wraps after 74 characters, never inside one, and the box is as
// wide as the characters are, not the bytes.
TEST(MessageBox, Utf8LinesWrapByCharacters) {
  // Declared first so that it is in force before the terminal and application are built and until
  // they are gone.
  const test::LocaleScope utf8(true);
  term::VirtualTerminal vt;
  Application app(vt);
  std::vector<std::string> rows;
  vt.then([&] {
    for (int y = 0; y < 25; ++y) rows.push_back(vt.row(y));
  }).key(Key::Enter);
  std::string umlauts;
  for (int i = 0; i < 80; ++i) umlauts += "\xC3\xA4";
  message_box(app, umlauts, 0, "T\xC3\xADtulo");
  std::string first_line, second_line;
  for (int i = 0; i < 74; ++i) first_line += "\xC3\xA4";
  for (int i = 0; i < 6; ++i) second_line += "\xC3\xA4";
  int first = -1;
  for (int y = 0; y < 25; ++y)
    if (rows[static_cast<std::size_t>(y)].find(first_line) != std::string::npos) first = y;
  ASSERT_NE(first, -1);
  // The space after the six left-over characters, 80 - 74, shows that the second line ends there.
  EXPECT_NE(rows[static_cast<std::size_t>(first + 1)].find(second_line + " "), std::string::npos);
  EXPECT_EQ(rows[static_cast<std::size_t>(first + 1)].find(second_line + "\xC3\xA4"), std::string::npos);
  EXPECT_EQ(rows[static_cast<std::size_t>(first)].substr(0, 2), " \xB3") << "78 cells wide, centred: the border in column 1";
}

}  // namespace
}  // namespace qd::tui
