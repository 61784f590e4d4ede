#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/colour_contrast.hpp"
#include "platform/terminal/terminal_style.hpp"
#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/combo_box.hpp"
#include "quillard/dirpath.hpp"
#include "quillard/filepath.hpp"
#include "quillard/filexxx.hpp"
#include "quillard/info.hpp"
#include "quillard/ray.hpp"
#include "quillard/ray1.hpp"
#include "support/temp_dir.hpp"

namespace qd {
namespace {

// How readable one control's text is in one state: the cell colours with the lowest
// contrast in eight-colour mode, and their contrast in both modes (xterm's palette).
struct Reading {
  std::string form, control, state;
  term::Colour bg = 0, fg = 0;
  double sixteen = 21, eight = 21;
};

double contrast_in(term::Colour fg, term::Colour bg, int colours) {
  const term::TerminalStyle style = term::terminal_style(fg, bg, colours);
  return term::xterm_contrast(term::shown_fg(style), style.bg);
}

// Every cell of `area` (screen coordinates) that shows a character.
Reading read_area(const term::Grid& screen, tui::Rect area) {
  Reading worst;
  for (int y = std::max(0, area.y); y < std::min(screen.height(), area.y + area.height); ++y)
    for (int x = std::max(0, area.x); x < std::min(screen.width(), area.x + area.width); ++x) {
      const term::Cell& c = screen.at(x, y);
      if (c.byte == ' ') continue;
      const double eight = contrast_in(c.fg, c.bg, 8);
      if (eight < worst.eight) worst = {{}, {}, {}, c.bg, c.fg, contrast_in(c.fg, c.bg, 16), eight};
    }
  return worst;
}

// Shows a form on a fresh program and reads each control as drawn, then focused, and an
// open drop-down list; the form's own title and frame too.
class ContrastTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::vector<Reading> table;

  void read_form(const std::string& form_name, const std::function<tui::Form&(Quillard&)>& show) {
    term::VirtualTerminal vt;
    Quillard program(vt, dir.path());
    program.session.Img_Dir = dir.path();
    tui::Form& form = show(program);
    const auto record = [&](const std::string& control, const std::string& state, tui::Rect area) {
      program.redraw();
      Reading r = read_area(vt.screen(), area);
      r.form = form_name;
      r.control = control;
      r.state = state;
      if (r.eight < 21) table.push_back(r);
    };
    const auto screen_rect = [&](const tui::Control& c, tui::Rect local) {
      const tui::Point o = c.origin_in_form();
      return tui::Rect{form.rect.x + 1 + o.x + local.x, form.rect.y + 1 + o.y + local.y, local.width, local.height};
    };
    const tui::Rect r = form.rect;
    record("(title bar)", "active", {r.x, r.y, r.width, 1});
    record("(frame)", "shown", {r.x, r.y + r.height - 1, r.width, 1});
    for (const auto& owned : form.controls()) {
      tui::Control& c = *owned;
      const tui::Rect whole{0, 0, c.rect.width, c.rect.height};
      record(c.name(), "shown", screen_rect(c, whole));
      if (!c.can_take_focus()) continue;
      form.focus(c);
      c.on_key(term::KeyEvent{term::Key::Down});  // a list shows its bar, a combo an item
      record(c.name(), "focused", screen_rect(c, whole));
      auto* combo = dynamic_cast<tui::ComboBox*>(&c);
      if (combo && combo->style() == tui::ComboStyle::DropDown && combo->list_count() > 0) {
        combo->on_key(term::KeyEvent{term::Key::F4});
        record(c.name(), "list open", screen_rect(c, *combo->popup()));
        combo->on_key(term::KeyEvent{term::Key::Esc});
      }
    }
  }
};

TEST_F(ContrastTest, EveryCaptionStaysReadableWithEightColours) {
  dir.write("CHESS.POV", "sphere { 0, 1 }\r\n");
  read_form("Ray1", [](Quillard& p) -> tui::Form& { return p.show<Ray1>(); });
  read_form("Info", [](Quillard& p) -> tui::Form& {
    p.show<Ray1>();
    return p.show<Info>();
  });
  read_form("Dirpath", [](Quillard& p) -> tui::Form& { return p.show<Dirpath>(); });
  read_form("Filepath", [](Quillard& p) -> tui::Form& {
    tui::Form& form = p.show<Filepath>();
    return form;
  });
  read_form("Filexxx", [](Quillard& p) -> tui::Form& {
    p.session.Cur_File = "CHESS.POV";
    return p.show<Filexxx>();
  });

  // The looks below 4.5 with sixteen colours that the forms are designed with: the blue
  // Browse buttons and the red Add and Remove buttons with black captions.
  const struct {
    term::Colour bg, fg;
  } designed_low[] = {{9, 0}, {4, 0}};
  const auto designed = [&](const Reading& r) {
    return std::any_of(std::begin(designed_low), std::end(designed_low),
                       [&](const auto& d) { return d.bg == r.bg && d.fg == r.fg; });
  };
  std::printf("%-9s %-18s %-9s %7s %9s %8s\n", "form", "control", "state", "bg/fg", "16 col", "8 col");
  for (const Reading& r : table) {
    std::printf("%-9s %-18s %-9s %4d/%-2d %9.2f %8.2f%s\n", r.form.c_str(), r.control.c_str(), r.state.c_str(),
                r.bg, r.fg, r.sixteen, r.eight, r.eight < r.sixteen - 0.005 ? "  (lower)" : "");
    const std::string what = r.form + " " + r.control + " " + r.state + ": " + std::to_string(r.bg) + "/" +
                             std::to_string(r.fg);
    EXPECT_TRUE(r.sixteen >= term::kReadableContrast || designed(r)) << what << " with 16 colours";
    EXPECT_GE(r.eight + 1e-9, std::min(term::kReadableContrast, r.sixteen)) << what << " with 8 colours";
  }
  EXPECT_GT(table.size(), 50u) << "every form was read";
}

}  // namespace
}  // namespace qd
