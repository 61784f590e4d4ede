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

#include "platform/terminal/tty/tty_terminal.hpp"
#include "support/editor_frames.hpp"
#include "support/vt_screen.hpp"
#include "platform/terminal/tty/terminal_models.hpp"
#include "support/pseudo_terminal.hpp"

namespace qd::term {
namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 25;

using test::editor_frame;

// Runs the back end in a pseudo-terminal of 80 x 25 under `term`, presents each grid in turn
// and returns everything it wrote, without the leaving (which clears a terminal that has no
// alternate screen).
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
    static_cast<void>(opened.terminal.release());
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

// The model screen of `term` after the bytes (the back end runs under a UTF-8 locale).
test::VtScreen replay(const char* term, const std::string& bytes) {
  test::VtScreen screen = model_of(term, true, kWidth, kHeight);
  screen.feed(bytes);
  return screen;
}

// The terminal of the first frame, then the change; compared with the second frame alone.
void expect_same_as_full_redraw(const char* term, const Grid& before, const Grid& after, const char* what) {
  const test::VtScreen whole = replay(term, output_of(term, {after}));
  test::expect_same_screen(replay(term, output_of(term, {before, after})), whole, std::string(term) + ", " + what);
  EXPECT_NE(whole.row_text(7).find("0.5"), std::string::npos) << term << ": the model saw no frame";
}

TEST(TtyTerminalOutput, MovedContentEndsAsAFullRedraw) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  // xterm has insert and delete of characters and lines and a scroll region; vt100 has only
  // the scroll region; ansi has insert and delete but no scroll region.
  for (const char* term : {"xterm-256color", "vt100", "ansi"}) {
    for (const test::EditorMove& move : test::editor_moves()) {
      expect_same_as_full_redraw(term, move.before, move.after, move.what);
    }
  }
}

}  // namespace
}  // namespace qd::term
