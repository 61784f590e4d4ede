#pragma once

#include <string>
#include <vector>

#include "platform/terminal/cell.hpp"
#include "support/screen_model.hpp"

namespace qd::test {

// Frames shaped like the editor's: a white screen, a framed cyan text box of 14 rows and 72
// columns with a scroll bar, a caption, on a grid of 80 x 25.
struct EditorView {
  int top = 0;    // the first line shown
  int left = 0;   // the first column shown
  int thumb = 1;  // the scroll bar's thumb row
};

// Forty lines of scene text: short, empty and longer than the box.
std::vector<std::string> editor_sample_lines();
term::Grid editor_frame(const std::vector<std::string>& lines, EditorView view);

// The editor's everyday changes of its frame, on the sample lines: a typed letter,
// Backspace, sideways scrolls both ways, rows scrolled up and down one, rows scrolled and
// shifted at once.
struct EditorMove {
  const char* what;
  term::Grid before;
  term::Grid after;
};
std::vector<EditorMove> editor_moves();

// Two model cells look the same: a blank shows no text colour unless it is reversed or
// underlined.
bool looks_same(const ShownCell& a, const ShownCell& b);

// Fails the test, naming `what` and the first rows that differ, unless every cell of the
// two screens looks the same.
void expect_same_screen(const ScreenModel& moved, const ScreenModel& whole, const std::string& what);

}  // namespace qd::test
