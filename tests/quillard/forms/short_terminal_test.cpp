// The forms on a terminal of 80 x 24, as most terminals open: each shows its 80 x 25 screen
// without one row that carries nothing, and a click on what is shown hits it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/dirpath.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/forms/info.hpp"
#include "quillard/forms/ray1.hpp"
#include "quillard/ray.hpp"
#include "support/temp_dir.hpp"
#include "support/working_directory.hpp"

namespace qd {
namespace {

std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// The row of `tall` whose removal leaves `short_rows`, if there is one.
std::optional<std::size_t> row_left_out(const std::vector<std::string>& tall,
                                        const std::vector<std::string>& short_rows) {
  for (std::size_t r = 0; r < tall.size(); ++r) {
    std::vector<std::string> without = tall;
    without.erase(without.begin() + static_cast<std::ptrdiff_t>(r));
    if (without == short_rows) return r;
  }
  return std::nullopt;
}

// Nothing but blanks and the lines of a frame (the screen's code page 437 bytes of │ ─ └ ┘).
bool carries_nothing(const std::string& row) { return row.find_first_not_of(" \xB3\xC4\xC0\xD9") == std::string::npos; }

struct Shown {
  std::string screen;
  std::optional<term::Point> cursor;
};

// Brings the program to what is to be seen; a box it opens records the screen meanwhile.
using Show = std::function<void(Quillard&, term::VirtualTerminal&, Shown&)>;

// `show` with a message box of `lines` lines open over it, answered at once.
Show with_box(int lines, Show show) {
  return [=](Quillard& p, term::VirtualTerminal& vt, Shown& seen) {
    show(p, vt, seen);
    vt.then([&] { seen = {vt.text(), vt.cursor()}; }).key(term::Key::Enter);
    std::string text = "WARNING line 1";
    for (int n = 2; n <= lines; ++n) text += "\rline " + std::to_string(n);
    tui::message_box(p, text, 0, "WARNING");
  };
}

class ShortTerminalTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::WorkingDirectory cwd{dir.path()};
  bool files = !dir.write("A.POV", "").empty() && !dir.write("CHESS.POV", "sphere { 0, 1 }\r\n").empty();

  Shown shown(int rows, const Show& show) {
    term::VirtualTerminal vt(80, rows);
    Quillard program(vt, dir.path());
    program.session.Img_Dir = dir.path();
    Shown seen;
    show(program, vt, seen);
    if (!seen.screen.empty()) return seen;
    program.redraw();
    return {vt.text(), vt.cursor()};
  }
};

const Show panel = [](Quillard& p, term::VirtualTerminal&, Shown&) { p.show<Ray1>(); };
const Show editor = [](Quillard& p, term::VirtualTerminal&, Shown&) {
  p.session.Cur_File = "CHESS.POV";
  p.show<Filexxx>();
};

TEST_F(ShortTerminalTest, EachFormLeavesOutOneRowThatCarriesNothing) {
  struct Case {
    std::string form;
    Show show;
  };
  std::vector<Case> cases = {
      {"Ray1", panel},
      {"Ray1 with the lowest list open",
       [](Quillard& p, term::VirtualTerminal&, Shown&) {
         Ray1& form = p.show<Ray1>();
         form.focus(*form.For_Cmb);
         form.For_Cmb->on_key(term::KeyEvent{term::Key::F4});
       }},
      {"Info over Ray1",
       [](Quillard& p, term::VirtualTerminal&, Shown&) {
         p.show<Ray1>();
         p.show<Info>();
       }},
      {"Dirpath", [](Quillard& p, term::VirtualTerminal&, Shown&) { p.show<Dirpath>(); }},
      {"Filepath", [](Quillard& p, term::VirtualTerminal&, Shown&) { p.show<Filepath>(); }},
      {"Filexxx", editor},
  };
  // A message box of every height, up to the whole screen, over the panel and the editor.
  for (int lines = 1; lines <= 21; ++lines) {
    cases.push_back({"a box of " + std::to_string(lines) + " lines over Ray1", with_box(lines, panel)});
    cases.push_back({"a box of " + std::to_string(lines) + " lines over Filexxx", with_box(lines, editor)});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const Shown tall = shown(25, c.show);
    const Shown short_one = shown(24, c.show);
    const std::vector<std::string> tall_rows = rows_of(tall.screen);
    ASSERT_EQ(tall_rows.size(), 25u);
    const auto left_out = row_left_out(tall_rows, rows_of(short_one.screen));
    ASSERT_TRUE(left_out) << "80 x 24 is not the 80 x 25 screen less one row:\n" << short_one.screen;
    EXPECT_TRUE(carries_nothing(tall_rows[*left_out])) << "row " << *left_out << ": " << tall_rows[*left_out];
    // The caret stands on the same cell of what is shown.
    ASSERT_EQ(tall.cursor.has_value(), short_one.cursor.has_value());
    if (tall.cursor) {
      const int row = static_cast<int>(*left_out);
      EXPECT_EQ(short_one.cursor->x, tall.cursor->x);
      EXPECT_EQ(short_one.cursor->y, tall.cursor->y - (tall.cursor->y > row ? 1 : 0));
    }
  }
}

// The first cell of `text` on the screen shown, as the user finds it.
term::Point cell_of(const std::string& screen, const std::string& text) {
  const std::vector<std::string> rows = rows_of(screen);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    const std::size_t at = rows[y].find(text);
    if (at == std::string::npos) continue;
    return {static_cast<int>(at), static_cast<int>(y)};
  }
  ADD_FAILURE() << "no " << text << " on the screen:\n" << screen;
  return {0, 0};
}

// Clicks on what a terminal of 24 rows shows, from the panel through every form and back.
TEST_F(ShortTerminalTest, ClicksHitWhatIsShown) {
  term::VirtualTerminal vt(80, 24);
  Quillard program(vt, dir.path());
  program.session.Img_Dir = dir.path();
  program.show<Ray1>();
  const struct {
    const char* click;
    const char* then_shown;
  } journey[] = {
      {"Display Trace", "[X] Display Trace"},
      {"Set Start/End Lines", "[X] Set Start/End Lines"},
      {"Browse ", "LIBRARY PATHS"},    {"Return to Control", "QuILLARD 1.1"},
      {" Br ", "WORK FILES"},          {"CHESS.POV", "CHESS.POV"},
      {"Add", "CHESS.POV"},            {"Return to Control", "QuILLARD 1.1"},
      {"About", "About Quillard 1.1"}, {" OK ", "Trace 0 Complete."},
  };
  for (const auto& step : journey) {
    SCOPED_TRACE(step.click);
    program.redraw();
    const term::Point at = cell_of(vt.text(), step.click);
    vt.click(at.x + 1, at.y);
    program.run();
    program.redraw();
    EXPECT_NE(vt.text().find(step.then_shown), std::string::npos) << vt.text();
  }
  EXPECT_EQ(program.session.Work_File[0], "CHESS.POV");
}

}  // namespace
}  // namespace qd
