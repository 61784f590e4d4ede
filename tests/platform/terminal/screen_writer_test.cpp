// The writer's bytes replayed on a model screen: whatever it moves (rows scrolled, cells
// shifted, blanks erased), each update must leave the screen as drawing the frame whole does,
// for every kind of terminal, and leaving must give the terminal back whole.
#include "platform/terminal/screen_writer.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/editor_frames.hpp"
#include "support/vt_screen.hpp"

namespace qd::term {
namespace {

using test::editor_frame;
using test::EditorView;

TerminalCapabilities capabilities(const char* term) {
  std::string error;
  auto found = load_capabilities(term, error);
  EXPECT_TRUE(found) << error;
  return found ? *found : TerminalCapabilities{};
}

struct Terminal {
  const char* term;
  bool utf8;
  int width = 80;
  int height = 25;
};

// The model screen after the writer showed each frame in turn.
test::VtScreen shown_after(const Terminal& t, const std::vector<Grid>& frames) {
  ScreenWriter writer(capabilities(t.term), t.utf8);
  std::string out;
  writer.enter(out);
  for (const Grid& frame : frames) writer.update(frame, Point{12, 9}, t.width, t.height, out);
  test::VtScreen screen(t.width, t.height);
  screen.feed(out);
  return screen;
}

TEST(ScreenWriter, EveryUpdateEndsAsAFullRedraw) {
  const std::vector<std::string> lines = test::editor_sample_lines();
  std::vector<std::string> typed = lines, deleted = lines;
  typed[2].insert(4, "x");
  deleted[2].erase(3, 1);
  const Grid start = editor_frame(lines, {0, 0, 1});
  Grid notice = start;
  for (int x = 20; x < 60; ++x) notice.at(x, 12) = Cell{'!', 15, 4};
  struct Case {
    const char* what;
    std::vector<Grid> frames;
  } cases[] = {
      {"a typed letter", {start, editor_frame(typed, {0, 0, 1})}},
      {"Backspace", {start, editor_frame(deleted, {0, 0, 1})}},
      {"sideways scroll left (End)", {start, editor_frame(lines, {0, 22, 1})}},
      {"sideways scroll right (Home)", {editor_frame(lines, {0, 22, 1}), start}},
      {"rows scrolled up one (Down)", {start, editor_frame(lines, {1, 0, 2})}},
      {"rows scrolled down one (Up)", {editor_frame(lines, {1, 0, 2}), start}},
      {"rows scrolled up three (wheel)", {start, editor_frame(lines, {3, 0, 2})}},
      {"rows scrolled and shifted", {start, editor_frame(lines, {1, 5, 1})}},
      {"a page", {start, editor_frame(lines, {14, 0, 6})}},
      {"Down five times, then Up twice",
       {start, editor_frame(lines, {1, 0, 1}), editor_frame(lines, {2, 0, 2}), editor_frame(lines, {3, 0, 2}),
        editor_frame(lines, {4, 0, 3}), editor_frame(lines, {5, 0, 3}), editor_frame(lines, {4, 0, 3}),
        editor_frame(lines, {3, 0, 2})}},
      {"a box drawn over the text and taken away", {start, notice, start}},
  };
  // xterm has everything; vt100 no colour, no insert or delete, but a scroll region; ansi no
  // scroll region and no wrap glitch (the bottom right cell); linux and screen shift the line
  // drawing set in and out. A terminal bigger than the grid keeps its other cells blank.
  const Terminal terminals[] = {
      {"xterm-256color", true}, {"xterm-256color", false}, {"xterm", true},   {"vt100", true},
      {"vt100", false},         {"ansi", true},            {"linux", false}, {"screen", false},
      {"xterm-256color", true, 100, 30},
  };
  for (const Terminal& t : terminals) {
    for (const Case& c : cases) {
      const std::string what = std::string(t.term) + (t.utf8 ? " UTF-8 " : " ") + std::to_string(t.width) + "x" +
                               std::to_string(t.height) + ", " + c.what;
      test::expect_same_screen(shown_after(t, c.frames), shown_after(t, {c.frames.back()}), what);
    }
  }
}

TEST(ScreenWriter, TheBottomRightCellIsShownWithoutScrollingTheScreen) {
  Grid frame(80, 25, Cell{' ', 0, 7});
  frame.at(0, 0) = Cell{'A', 0, 7};
  frame.at(78, 24) = Cell{'Y', 0, 7};
  frame.at(79, 24) = Cell{'Z', 0, 7};
  for (const char* term : {"ansi", "xterm-256color"}) {
    const test::VtScreen screen = shown_after({term, true}, {frame});
    EXPECT_EQ(screen.at(0, 0).ch, U'A') << term;
    EXPECT_EQ(screen.at(78, 24).ch, U'Y') << term;
    EXPECT_EQ(screen.at(79, 24).ch, U'Z') << term;
  }
}

// After leaving, or after the crash handler's reset, a line feed on the last row scrolls the
// whole screen: no scroll region is left behind for the shell.
TEST(ScreenWriter, LeavingGivesTheWholeScreenBackToScrolling) {
  const std::vector<std::string> lines = test::editor_sample_lines();
  for (bool crash : {false, true}) {
    ScreenWriter writer(capabilities("xterm-256color"), true);
    std::string out;
    writer.enter(out);
    writer.update(editor_frame(lines, {0, 0, 1}), Point{12, 9}, 80, 25, out);
    writer.update(editor_frame(lines, {1, 0, 2}), Point{12, 9}, 80, 25, out);
    if (crash) {
      out += writer.emergency_reset();
    } else {
      writer.leave(out);
    }
    test::VtScreen screen(80, 25);
    screen.feed(out);
    const std::string caption_row = screen.row_text(2);
    ASSERT_NE(caption_row, screen.row_text(1));
    screen.feed("\x1b[25;1H\n");
    EXPECT_EQ(screen.row_text(1), caption_row) << (crash ? "crash reset" : "leave");
  }
}

}  // namespace
}  // namespace qd::term
