// The writer's bytes replayed on a model screen: whatever it moves (rows scrolled, cells
// shifted, blanks erased), each update must leave the screen as drawing the frame whole does,
// for every kind of terminal, and leaving must give the terminal back whole.
#include "platform/terminal/tty/screen_writer.hpp"

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/editor_frames.hpp"
#include "support/vt_screen.hpp"

namespace qd::term {
namespace {

using test::editor_frame;
using test::EditorView;

// Read once per terminal type: the random run redraws hundreds of frames whole.
const TerminalCapabilities& capabilities(const char* term) {
  static std::map<std::string, TerminalCapabilities> known;
  auto at = known.find(term);
  if (at == known.end()) {
    std::string error;
    auto found = load_capabilities(term, error);
    EXPECT_TRUE(found) << error;
    at = known.emplace(term, found ? *found : TerminalCapabilities{}).first;
  }
  return at->second;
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

// Frames that change in every way a form can: boxes drawn and taken away, rows of text moved
// up or down, text typed into or deleted from a row, in any colours, with line glyphs and
// UTF-8 characters; seeded, so that a failure repeats.
Grid changed(Grid g, std::mt19937& random) {
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const auto any_cell = [&] {
    Cell c{.byte = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0xB0, 0xDF) : pick(' ', '~')),
           .fg = static_cast<Colour>(pick(0, 15)),
           .bg = static_cast<Colour>(pick(0, 3) == 0 ? pick(0, 15) : 3)};
    if (pick(0, 20) == 0) c.character = U'\u00e9';
    return c;
  };
  switch (pick(0, 3)) {
    case 0: {  // a box
      const int x0 = pick(0, 79), y0 = pick(0, 24), x1 = pick(x0, 79), y1 = pick(y0, 24);
      const Cell fill = pick(0, 1) == 0 ? Cell{' ', 0, static_cast<Colour>(pick(0, 15))} : any_cell();
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) g.at(x, y) = fill;
      break;
    }
    case 1: {  // rows moved up or down within some rows, the edge row new
      const int top = pick(0, 20), bottom = pick(top + 2, 24), by = pick(0, 1) == 0 ? pick(1, 3) : -pick(1, 3);
      const Grid before = g;
      for (int y = top; y <= bottom; ++y) {
        const int from = y + by;
        for (int x = 0; x < 80; ++x) g.at(x, y) = from >= top && from <= bottom ? before.at(x, from) : any_cell();
      }
      break;
    }
    case 2: {  // typed or deleted within a row
      const int y = pick(0, 24), first = pick(0, 70), last = pick(first + 5, 79), by = pick(-3, 3);
      const Grid before = g;
      for (int x = first; x <= last; ++x) {
        const int from = x - by;
        g.at(x, y) = from >= first && from <= last ? before.at(from, y) : any_cell();
      }
      break;
    }
    default:  // a few cells anywhere, the bottom right one too
      for (int i = pick(1, 6); i > 0; --i) g.at(pick(0, 79), pick(0, 24)) = any_cell();
      g.at(79, 24) = any_cell();
      break;
  }
  return g;
}

TEST(ScreenWriter, RandomChangesEndAsAFullRedraw) {
  const Terminal terminals[] = {
      {"xterm-256color", true}, {"xterm", true}, {"vt100", false}, {"ansi", true}, {"linux", false},
      {"xterm-256color", true, 90, 27},
  };
  for (const Terminal& t : terminals) {
    std::mt19937 random(7);
    ScreenWriter writer(capabilities(t.term), t.utf8);
    test::VtScreen screen(t.width, t.height);
    std::string out;
    writer.enter(out);
    Grid frame = test::editor_frame(test::editor_sample_lines(), {0, 0, 1});
    for (int step = 0; step < 150 && !::testing::Test::HasFailure(); ++step) {
      frame = changed(frame, random);
      writer.update(frame, Point{step % 80, step % 25}, t.width, t.height, out);
      screen.feed(out);
      out.clear();
      test::expect_same_screen(screen, shown_after(t, {frame}),
                               std::string(t.term) + (t.utf8 ? " UTF-8" : "") + ", step " + std::to_string(step));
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

// vt100's terminfo pads its sequences with delays ($<5>) for hardware terminals; they must
// not reach the screen as text.
TEST(ScreenWriter, PaddingNeverReachesTheTerminal) {
  const std::vector<std::string> lines = test::editor_sample_lines();
  ScreenWriter writer(capabilities("vt100"), false);
  std::string out;
  writer.enter(out);
  writer.update(editor_frame(lines, {0, 0, 1}), Point{12, 9}, 80, 25, out);
  writer.update(editor_frame(lines, {1, 0, 2}), Point{12, 9}, 80, 25, out);
  writer.leave(out);
  EXPECT_EQ(out.find("$<"), std::string::npos);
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
