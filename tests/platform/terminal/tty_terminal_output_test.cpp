// What the terminal back end writes, replayed on a model screen: moving content (characters
// inserted or deleted, a sideways scroll, rows scrolled) must leave the screen cell for cell
// as drawing the new frame whole does, on terminals with and without the capabilities.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/terminal/tty_terminal.hpp"
#include "support/vt_screen.hpp"

namespace qd::term {
namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 25;

// An editor's look: a white screen, a framed cyan text box of 14 rows and 72 columns with a
// scroll bar, showing `lines` from `top` and column `left`.
struct View {
  int top = 0;
  int left = 0;
  int thumb = 0;
};

std::vector<std::string> sample_lines() {
  std::vector<std::string> lines;
  for (int i = 0; i < 40; ++i) {
    std::string line = "#declare Item" + std::to_string(i) + " = sphere { <" + std::to_string(i * 3) + ", 1, 2>, 0.5 }";
    if (i % 5 == 0) line += " // a comment long enough to pass the right edge of the box by far";
    if (i % 7 == 3) line.clear();
    lines.push_back(line);
  }
  return lines;
}

Grid editor_frame(const std::vector<std::string>& lines, View v) {
  Grid g(kWidth, kHeight, Cell{' ', 0, 7});
  const int top = 6, bottom = 21, left = 1, right = 77;
  for (int x = left; x <= right; ++x) g.at(x, top) = g.at(x, bottom) = Cell{0xC4, 0, 3};
  for (int y = top; y <= bottom; ++y) g.at(left, y) = g.at(right, y) = Cell{0xB3, 0, 3};
  for (int r = 0; r < 14; ++r) {
    const std::size_t line = static_cast<std::size_t>(v.top + r);
    const std::string text = line < lines.size() ? lines[line] : "";
    for (int c = 0; c < 72; ++c) {
      const std::size_t at = static_cast<std::size_t>(v.left + c);
      g.at(left + 1 + c, top + 1 + r) = Cell{static_cast<std::uint8_t>(at < text.size() ? text[at] : ' '), 0, 3};
    }
    g.at(right - 1, top + 1 + r) = Cell{r == 0 ? std::uint8_t{0x18} : r == 13 ? std::uint8_t{0x19}
                                        : r == v.thumb                   ? std::uint8_t{0xDB}
                                                                         : std::uint8_t{0xB0},
                                        0, 3};
  }
  for (int x = 0; x < 9; ++x) g.at(2 + x, 2) = Cell{static_cast<std::uint8_t>("SAVE FILE"[x]), 15, 1};
  return g;
}

// Runs the back end in a pseudo-terminal of 80 x 25 under `term`, presents each grid in turn
// and returns everything it wrote.
std::string output_of(const char* term, const std::vector<Grid>& frames) {
  int master = -1;
  winsize size{};
  size.ws_col = kWidth;
  size.ws_row = kHeight;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", term, 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    auto opened = TtyTerminal::open();
    if (!opened.terminal) _exit(2);
    for (const Grid& g : frames) opened.terminal->present(g, Point{12, 9});
    opened.terminal.reset();
    _exit(0);
  }
  std::string out;
  if (pid < 0) return out;
  char buffer[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;  // bounded: a hung child ends the read
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return out;
}

test::VtScreen replay(const std::string& bytes) {
  test::VtScreen screen(kWidth, kHeight);
  screen.feed(bytes);
  return screen;
}

// Cells look the same: a blank shows no text colour unless it is reversed or underlined.
bool looks_same(const test::VtScreen::Cell& a, const test::VtScreen::Cell& b) {
  const auto& x = a.attributes;
  const auto& y = b.attributes;
  if (a.ch != b.ch || a.line_drawing != b.line_drawing || x.bg != y.bg || x.reverse != y.reverse ||
      x.underline != y.underline || x.blink != y.blink)
    return false;
  return (a.ch == ' ' && !x.reverse && !x.underline) || (x.fg == y.fg && x.bold == y.bold);
}

// The terminal of the first frame, then the change; compared with the second frame alone.
void expect_same_as_full_redraw(const char* term, const Grid& before, const Grid& after, const char* what) {
  const test::VtScreen moved = replay(output_of(term, {before, after}));
  const test::VtScreen whole = replay(output_of(term, {after}));
  int differing = 0;
  for (int y = 0; y < kHeight; ++y) {
    int first = -1;
    for (int x = kWidth - 1; x >= 0; --x) first = looks_same(moved.at(x, y), whole.at(x, y)) ? first : x;
    if (first >= 0 && ++differing <= 3) {
      ADD_FAILURE() << term << ", " << what << ": row " << y << " from column " << first
                    << "\n  moved: " << moved.row_text(y) << "\n  whole: " << whole.row_text(y);
    }
  }
  EXPECT_EQ(differing, 0) << term << ", " << what;
  EXPECT_NE(whole.row_text(7).find("0.5"), std::string::npos) << term << ": the model saw no frame";
}

TEST(TtyTerminalOutput, MovedContentEndsAsAFullRedraw) {
  const std::vector<std::string> lines = sample_lines();
  std::vector<std::string> typed = lines, deleted = lines;
  typed[2].insert(4, "x");
  deleted[2].erase(3, 1);
  const Grid start = editor_frame(lines, {0, 0, 1});
  struct Case {
    const char* what;
    Grid before;
    Grid after;
  } cases[] = {
      {"a typed letter", start, editor_frame(typed, {0, 0, 1})},
      {"Backspace", start, editor_frame(deleted, {0, 0, 1})},
      {"sideways scroll left (End)", start, editor_frame(lines, {0, 22, 1})},
      {"sideways scroll right (Home)", editor_frame(lines, {0, 22, 1}), start},
      {"rows scrolled up one (Down)", start, editor_frame(lines, {1, 0, 2})},
      {"rows scrolled down one (Up)", editor_frame(lines, {1, 0, 2}), start},
      {"rows scrolled and shifted", start, editor_frame(lines, {1, 5, 1})},
  };
  // xterm has insert and delete of characters and lines and a scroll region; vt100 has only
  // the scroll region; ansi has insert and delete but no scroll region.
  for (const char* term : {"xterm-256color", "vt100", "ansi"}) {
    for (const Case& c : cases) expect_same_as_full_redraw(term, c.before, c.after, c.what);
  }
}

}  // namespace
}  // namespace qd::term
