#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "platform/terminal/virtual_terminal.hpp"
#include "quillard/ray.hpp"
#include "support/message_box_text.hpp"
#include "support/temp_dir.hpp"

namespace qd::test {

// The colours one screen cell should have.
struct CellColours {
  int x, y;
  term::Colour bg, fg;
};

// The program on a virtual terminal, with its settings files in a fresh directory.
class ProgramTest : public ::testing::Test {
 protected:
  TempDir dir;
  term::VirtualTerminal vt;
  Quillard program{vt, dir.path()};

  // Runs the scripted events; the loop ends when they run out.
  int run() { return program.run(); }
  // Draws the forms as they stand now and returns the screen text.
  std::string screen() {
    program.redraw();
    return vt.text();
  }
  std::string row(int y) {
    program.redraw();
    return vt.row(y);
  }
  term::Cell cell(int x, int y) {
    program.redraw();
    return vt.screen().at(x, y);
  }
  void expect_colours(std::span<const CellColours> cells) {
    for (const auto& c : cells) {
      const term::Cell got = cell(c.x, c.y);
      EXPECT_EQ(got.bg, c.bg) << "at " << c.x << "," << c.y;
      EXPECT_EQ(got.fg, c.fg) << "at " << c.x << "," << c.y;
    }
  }
  // Records the screen text when the script reaches this point (e.g. while a box is open),
  // and the message box of `app` then open (an empty one when there is none).
  void capture(const tui::Application& app) {
    vt.then([this, &app] {
      captured.push_back(vt.text());
      captured_boxes.push_back(open_message_box(app, vt).value_or(SeenBox{}));
    });
  }
  void capture() { capture(program); }
  std::vector<std::string> captured;
  std::vector<SeenBox> captured_boxes;
};

}  // namespace qd::test
