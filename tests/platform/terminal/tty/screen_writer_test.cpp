// The writer's bytes replayed on the tests' model screen and on libvterm: whatever it moves
// (rows scrolled, cells shifted, blanks erased), each update must leave the screen as drawing
// the frame whole does and in the colours the frame asks for, for every kind of terminal, and
// leaving must give the terminal back whole.
#include "platform/terminal/tty/screen_writer.hpp"

#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/cp437.hpp"
#include "platform/terminal/terminal_style.hpp"
#include "support/editor_frames.hpp"
#include "support/vt_screen.hpp"
#include "support/vterm_screen.hpp"
#include "platform/terminal/tty/terminal_models.hpp"

namespace qd::term {
namespace {

using test::editor_frame;
using test::EditorView;

struct Terminal {
  const char* term;
  bool utf8;
  int width = 80;
  int height = 25;
  bool repeat_any_glyph = false;  // as xterm itself, named by XTERM_VERSION
  std::string name() const {
    return std::string(term) + (utf8 ? " UTF-8 " : " ") + std::to_string(width) + "x" + std::to_string(height) +
           (repeat_any_glyph ? " repeating any glyph" : "");
  }
  TerminalCapabilities caps() const {
    TerminalCapabilities c = capabilities(term);
    c.repeat_any_glyph = repeat_any_glyph;
    return c;
  }
};

// The terminals the writer must draw right on. xterm-256color has everything; xterm and
// rxvt-unicode are its relatives; screen and tmux-256color do not erase in colour; linux and
// putty shift the line-drawing set in and out; vt100 has no colour, no insert or delete, but
// a scroll region; vt220 no colour but insert and delete; ansi wraps as soon as the last
// column is written (no xenl), has no scroll region and picks the line-drawing set by SGR,
// which its sgr0 also leaves; scoansi-new erases in colour but cannot move in bold
// (no msgr); xterm itself repeats a glyph of several bytes. A terminal bigger than the grid
// keeps its other cells blank: below it, or to its right as well.
const Terminal kTerminals[] = {
    {"xterm-256color", true}, {"xterm-256color", false}, {"xterm", true},          {"rxvt-unicode", true},
    {"screen", false},        {"tmux-256color", true},   {"linux", false},         {"putty", false},
    {"vt100", true},          {"vt100", false},          {"vt220", false},         {"ansi", true},
    {"ansi", false},          {"scoansi-new", false},    {"xterm-256color", true, 100, 30},
    {"xterm-256color", true, 80, 30},         {"xterm-256color", true, 80, 25, true},
};

test::VtScreen model_of(const Terminal& t) { return term::model_of(t.term, t.utf8, t.width, t.height); }

// libvterm stands for the terminals that wrap as xterm does and draw lines with the DEC set.
bool vterm_stands_for(const Terminal& t) {
  const TerminalCapabilities& c = capabilities(t.term);
  return c.auto_margin && c.wrap_glitch && !c.line_set_on.starts_with("\x1b[1");
}

// Each oracle replays the bytes on a screen of its own.
enum class Oracle { Model, Libvterm };
std::unique_ptr<test::ScreenModel> screen_for(const Terminal& t, Oracle oracle) {
  if (oracle == Oracle::Model) return std::make_unique<test::VtScreen>(model_of(t));
  return std::make_unique<test::VtermScreen>(t.width, t.height, t.utf8);
}
std::vector<Oracle> oracles_for(const Terminal& t) {
  if (vterm_stands_for(t)) return {Oracle::Model, Oracle::Libvterm};
  return {Oracle::Model};
}
const char* name_of(Oracle oracle) { return oracle == Oracle::Model ? "model" : "libvterm"; }

// The screen after the writer showed each frame in turn.
std::unique_ptr<test::ScreenModel> shown_after(const Terminal& t, const std::vector<Grid>& frames,
                                               Oracle oracle = Oracle::Model) {
  ScreenWriter writer(t.caps(), t.utf8);
  std::string out;
  writer.enter(out);
  for (const Grid& frame : frames) writer.update(frame, Point{12, 9}, t.width, t.height, out);
  auto screen = screen_for(t, oracle);
  screen->feed(out);
  return screen;
}

// Every cell of `frame` shows in the colours the colour policy gives it (and, under UTF-8,
// as its own character): a fault that a full redraw shares still shows here.
void expect_shows(const test::ScreenModel& screen, const Grid& frame, const Terminal& t, const std::string& what) {
  int wrong = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const Cell& cell = frame.at(x, y);
      const test::ShownCell shown = screen.at(x, y);
      const TerminalStyle style = terminal_style(cell.fg, cell.bg, capabilities(t.term).colours);
      test::ShownCell wanted = shown;
      wanted.attributes = {.fg = style.fg, .bg = style.bg, .bold = style.bold, .reverse = style.reverse};
      if (t.utf8) {
        wanted.ch = cell.character != 0 ? cell.character : cp437_glyph(cell.byte).unicode;
        wanted.line_drawing = false;
      }
      if (!test::looks_same(shown, wanted) && ++wrong <= 3) {
        ADD_FAILURE() << what << ": cell " << x << "," << y << " shows U+" << std::hex << static_cast<int>(shown.ch)
                      << std::dec << " fg " << shown.attributes.fg << " bg " << shown.attributes.bg << " bold "
                      << shown.attributes.bold << " reverse " << shown.attributes.reverse << "; wanted fg "
                      << style.fg << " bg " << style.bg << " bold " << style.bold << " reverse " << style.reverse;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

// The editor's frame in other colours: bright text on blue, bold where there are only eight
// colours.
Grid bright_on_blue(Grid g) {
  for (int y = 0; y < g.height(); ++y) {
    for (int x = 0; x < g.width(); ++x) {
      Cell& c = g.at(x, y);
      if (c.bg == 3) c.fg = 15, c.bg = 1;
    }
  }
  return g;
}

TEST(ScreenWriter, EveryUpdateShowsTheFrameAsAFullRedrawDoes) {
  const std::vector<std::string> lines = test::editor_sample_lines();
  const Grid start = editor_frame(lines, {0, 0, 1});
  Grid notice = start;
  for (int x = 20; x < 60; ++x) notice.at(x, 12) = Cell{'!', 15, 4};
  Grid corner = start;
  corner.at(79, 24) = Cell{'Z', 14, 1};
  struct Case {
    const char* what;
    std::vector<Grid> frames;
  };
  std::vector<Case> cases;
  for (const test::EditorMove& move : test::editor_moves()) cases.push_back({move.what, {move.before, move.after}});
  cases.insert(cases.end(), {
      {"rows scrolled up three (wheel)", {start, editor_frame(lines, {3, 0, 2})}},
      {"a page", {start, editor_frame(lines, {14, 0, 6})}},
      {"Down five times, then Up twice",
       {start, editor_frame(lines, {1, 0, 1}), editor_frame(lines, {2, 0, 2}), editor_frame(lines, {3, 0, 2}),
        editor_frame(lines, {4, 0, 3}), editor_frame(lines, {5, 0, 3}), editor_frame(lines, {4, 0, 3}),
        editor_frame(lines, {3, 0, 2})}},
      {"bright text scrolled up and down",
       {bright_on_blue(start), bright_on_blue(editor_frame(lines, {1, 0, 2})),
        bright_on_blue(editor_frame(lines, {3, 0, 2})), bright_on_blue(editor_frame(lines, {2, 0, 2}))}},
      {"a box drawn over the text and taken away", {start, notice, start}},
      {"the bottom right cell", {start, corner}},
  });
  for (const Terminal& t : kTerminals) {
    for (const Oracle oracle : oracles_for(t)) {
      for (const Case& c : cases) {
        const std::string what = t.name() + " on the " + name_of(oracle) + ", " + c.what;
        const auto moved = shown_after(t, c.frames, oracle);
        test::expect_same_screen(*moved, *shown_after(t, {c.frames.back()}, oracle), what);
        expect_shows(*moved, c.frames.back(), t, what);
      }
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
      const Cell fill = pick(0, 1) == 0 ? Cell{' ', static_cast<Colour>(pick(0, 15)), static_cast<Colour>(pick(0, 15))} : any_cell();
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

TEST(ScreenWriter, RandomChangesShowTheFrameAsAFullRedrawDoes) {
  for (const Terminal& t : kTerminals) {
    for (const Oracle oracle : oracles_for(t)) {
      std::mt19937 random(7);
      ScreenWriter writer(t.caps(), t.utf8);
      const auto screen = screen_for(t, oracle);
      std::string out;
      writer.enter(out);
      Grid frame = test::editor_frame(test::editor_sample_lines(), {0, 0, 1});
      for (int step = 0; step < 150 && !::testing::Test::HasFailure(); ++step) {
        frame = changed(frame, random);
        writer.update(frame, Point{step % 80, step % 25}, t.width, t.height, out);
        screen->feed(out);
        out.clear();
        const std::string what = t.name() + " on the " + name_of(oracle) + ", step " + std::to_string(step);
        test::expect_same_screen(*screen, *shown_after(t, {frame}, oracle), what);
        expect_shows(*screen, frame, t, what);
      }
    }
  }
}

// A frame of grey blanks on a terminal bigger than the frame: the cells outside it stay in
// the terminal's own colours, at the first frame, at a redraw after the terminal was
// forgotten (Ctrl+L, a terminal taken back) and at a redraw after a notice.
TEST(ScreenWriter, CellsOutsideTheFrameKeepTheTerminalsColours) {
  Grid frame(80, 25, Cell{' ', 0, 7});
  for (int x = 10; x < 30; ++x) frame.at(x, 3) = Cell{'A', 15, 1};
  frame.at(79, 24) = Cell{'Z', 0, 7};
  for (const Terminal& t : kTerminals) {
    if (t.width == frame.width() && t.height == frame.height()) continue;
    for (const Oracle oracle : oracles_for(t)) {
      ScreenWriter writer(t.caps(), t.utf8);
      const auto screen = screen_for(t, oracle);
      std::string out;
      writer.enter(out);
      const auto check = [&](const std::string& when) {
        screen->feed(out);
        out.clear();
        const std::string what = t.name() + " on the " + name_of(oracle) + ", " + when;
        expect_shows(*screen, frame, t, what);
        int wrong = 0;
        for (int y = 0; y < t.height; ++y) {
          for (int x = y < frame.height() ? frame.width() : 0; x < t.width; ++x) {
            const test::ShownCell shown = screen->at(x, y);
            if ((shown.ch != U' ' || shown.attributes != test::ShownAttributes{}) && ++wrong <= 3) {
              ADD_FAILURE() << what << ": cell " << x << "," << y << " bg " << shown.attributes.bg;
            }
          }
        }
        EXPECT_EQ(wrong, 0) << what;
      };
      writer.update(frame, std::nullopt, t.width, t.height, out);
      check("the first frame");
      writer.forget();
      writer.update(frame, Point{3, 3}, t.width, t.height, out);
      check("a redraw");
      writer.notice("too small", t.width, t.height, out);
      writer.update(frame, std::nullopt, t.width, t.height, out);
      check("a redraw after a notice");
    }
  }
}

// Every change of look the writer sends is used before the next: a blank run that takes the
// text colour of the glyph after it is not set back to its own colour first, on a terminal
// whose blanks keep their own colours (tmux, screen) as on one whose do not (xterm). Only a
// reset may come straight before another change, which builds on it.
TEST(ScreenWriter, NoChangeOfLookIsTakenBackBeforeACellIsWrittenInIt) {
  Grid frame(80, 25, Cell{' ', 0, 7});
  frame.at(10, 3) = Cell{'A', 15, 1};
  frame.at(11, 3) = Cell{' ', 4, 7};
  frame.at(12, 3) = Cell{' ', 4, 7};
  frame.at(13, 3) = Cell{'X', 2, 7};
  const std::regex taken_back("\x1b\\[[0-9;]+m\x1b\\[[0-9;]*m");
  for (const char* term : {"xterm-256color", "tmux-256color", "screen"}) {
    ScreenWriter writer(capabilities(term), true);
    std::string out;
    writer.enter(out);
    writer.update(frame, std::nullopt, 80, 25, out);
    std::string shown = out;
    for (char& c : shown) c = c == '\x1b' ? 'E' : c;
    EXPECT_FALSE(std::regex_search(out, taken_back)) << term << ": " << shown;
  }
}

TEST(ScreenWriter, TheBottomRightCellIsShownWithoutScrollingTheScreen) {
  Grid frame(80, 25, Cell{' ', 0, 7});
  frame.at(0, 0) = Cell{'A', 0, 7};
  frame.at(78, 24) = Cell{'Y', 0, 7};
  frame.at(79, 24) = Cell{'Z', 0, 7};
  for (const Terminal& t : kTerminals) {
    if (t.width != frame.width()) continue;
    for (const Oracle oracle : oracles_for(t)) {
      const auto screen = shown_after(t, {frame}, oracle);
      const std::string what = t.name() + " on the " + name_of(oracle);
      EXPECT_EQ(screen->at(0, 0).ch, U'A') << what;
      EXPECT_EQ(screen->at(78, 24).ch, U'Y') << what;
      EXPECT_EQ(screen->at(79, 24).ch, U'Z') << what;
    }
  }
}

// A program stopped or killed between two frames leaves no scroll region behind: after every
// frame, a line feed on the last row scrolls the whole screen.
TEST(ScreenWriter, NoScrollRegionOutlivesTheFrameThatSetIt) {
  const std::vector<std::string> lines = test::editor_sample_lines();
  for (const Terminal& t : kTerminals) {
    if (capabilities(t.term).scroll_region.empty() || t.width != 80 || t.height != 25) continue;
    ScreenWriter writer(t.caps(), t.utf8);
    std::string out;
    writer.enter(out);
    writer.update(editor_frame(lines, {0, 0, 1}), Point{12, 9}, 80, 25, out);
    writer.update(editor_frame(lines, {1, 0, 2}), Point{12, 9}, 80, 25, out);
    test::VtScreen screen = model_of(t);
    screen.feed(out);
    const std::string caption_row = screen.row_text(2);
    ASSERT_NE(caption_row, screen.row_text(1)) << t.name();
    screen.feed("\x1b[25;1H\n");
    EXPECT_EQ(screen.row_text(1), caption_row) << t.name();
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

// A terminal without an alternate screen keeps what the program drew: leaving clears it, so
// that the shell's prompt comes back at the top of an empty screen, not on the frame's bottom
// border.
TEST(ScreenWriter, LeavingATerminalWithoutAnAlternateScreenClearsIt) {
  const std::vector<std::string> lines = test::editor_sample_lines();
  for (const char* term : {"vt100", "linux"}) {
    ASSERT_TRUE(capabilities(term).screen_off.empty()) << term << " has an alternate screen";
    ScreenWriter writer(capabilities(term), false);
    std::string out;
    writer.enter(out);
    writer.update(editor_frame(lines, {0, 0, 1}), Point{12, 9}, 80, 25, out);
    writer.leave(out);
    test::VtScreen screen = term::model_of(term, false, 80, 25);
    screen.feed(out);
    for (int y = 0; y < 25; ++y) EXPECT_EQ(screen.row_text(y), std::string(80, ' ')) << term << ", row " << y;
    EXPECT_EQ(screen.cursor_y(), 0) << term;
    EXPECT_EQ(screen.cursor_x(), 0) << term;
  }
}

}  // namespace
}  // namespace qd::term
