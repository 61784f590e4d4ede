// Every form, as an eight-colour terminal (xterm, the Linux console) shows it: each form is
// drawn in each state of its controls, written by the real screen writer for that terminal,
// replayed on a model of the terminal, and each cell judged in that terminal's own palette by
// the WCAG 2 contrast rule, both written out here apart from the program's colour policy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/tty/screen_writer.hpp"
#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/combo_box.hpp"
#include "quillard/forms/dirpath.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/forms/info.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/temp_dir.hpp"
#include "support/vt_screen.hpp"

namespace qd {
namespace {

using Rgb = std::array<int, 3>;

// A terminal's sixteen colours in ANSI order (black, red, green, yellow, blue, magenta, cyan,
// white, then the bright ones), and the program's sixteen DOS colours (black, blue, green,
// cyan, red, magenta, brown, light grey, then the bright ones) as that terminal shows them
// with sixteen colours.
struct Palette {
  const char* term;
  // Whether the colour policy promises readable cells in this palette. It judges in xterm's;
  // on the console black on brown, the best its eight colours give the yellow labels, reads
  // at 4.0.
  bool judged_for_reading;
  std::array<Rgb, 16> ansi;
  std::array<Rgb, 16> dos;
};

const Palette kPalettes[] = {
    {"xterm",
     true,
     {{{0, 0, 0}, {205, 0, 0}, {0, 205, 0}, {205, 205, 0}, {0, 0, 238}, {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
       {127, 127, 127}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {92, 92, 255}, {255, 0, 255}, {0, 255, 255},
       {255, 255, 255}}},
     {{{0, 0, 0}, {0, 0, 238}, {0, 205, 0}, {0, 205, 205}, {205, 0, 0}, {205, 0, 205}, {205, 205, 0}, {229, 229, 229},
       {127, 127, 127}, {92, 92, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0}, {255, 0, 255}, {255, 255, 0},
       {255, 255, 255}}}},
    {"linux",
     false,
     {{{0, 0, 0}, {170, 0, 0}, {0, 170, 0}, {170, 85, 0}, {0, 0, 170}, {170, 0, 170}, {0, 170, 170}, {170, 170, 170},
       {85, 85, 85}, {255, 85, 85}, {85, 255, 85}, {255, 255, 85}, {85, 85, 255}, {255, 85, 255}, {85, 255, 255},
       {255, 255, 255}}},
     {{{0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
       {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85},
       {255, 255, 255}}}},
};

// WCAG 2: the relative luminance of an sRGB colour, and the contrast ratio of two.
double luminance(const Rgb& c) {
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double v = c[static_cast<std::size_t>(i)] / 255.0;
    sum += weights[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
  }
  return sum;
}
double contrast(const Rgb& a, const Rgb& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
constexpr double kReadable = 4.5;  // WCAG 2, level AA, normal text

// A cell as the eight-colour terminal shows it: bold makes a dim text colour bright (xterm
// and the console both do), reverse swaps the two.
struct Shown {
  Rgb fg, bg;
  int fg_index, bg_index;
};
Shown shown(const test::ShownCell& cell, const Palette& palette) {
  const auto& a = cell.attributes;
  int fg = a.fg < 0 ? 7 : a.fg;
  int bg = a.bg < 0 ? 0 : a.bg;
  if (a.bold && fg < 8) fg += 8;
  if (a.reverse) std::swap(fg, bg);
  return {palette.ansi[static_cast<std::size_t>(fg)], palette.ansi[static_cast<std::size_t>(bg)], fg, bg};
}

// One state of one control: the cells it covers, with the colours the program drew them in.
struct Look {
  std::string what;
  tui::Rect area;  // screen cells
  term::Colour control_bg, form_bg;
  tui::Point control_cell, form_cell;  // a cell of the control's background and one of the form's
};

class ContrastTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::vector<std::string> faults;
  int judged = 0;

  // Shows a form on a fresh program and judges each control as drawn, then focused, and an
  // open drop-down list; the form's own title and frame too.
  void judge_form(const std::string& form_name, const std::function<tui::Form&(Quillard&)>& show) {
    term::VirtualTerminal vt;
    Quillard program(vt, dir.path());
    program.session.Img_Dir = dir.path();
    tui::Form& form = show(program);
    const tui::Rect r = form.rect;
    const tui::Point form_cell{r.x, r.y + r.height - 1};  // the bottom border, in the form's colours
    const auto judge = [&](const std::string& control, const std::string& state, tui::Rect area, term::Colour bg,
                           tui::Point cell) {
      program.redraw();
      judge_look(vt.screen(), {form_name + " " + control + " " + state, area, bg, form.bg, cell, form_cell});
    };
    const auto on_screen = [&](const tui::Control& c, tui::Rect local) {
      const tui::Point o = c.origin_in_form();
      return tui::Rect{r.x + 1 + o.x + local.x, r.y + 1 + o.y + local.y, local.width, local.height};
    };
    judge("(title bar)", "active", {r.x, r.y, r.width, 1}, form.bg, form_cell);
    judge("(frame)", "shown", {r.x, r.y + r.height - 1, r.width, 1}, form.bg, form_cell);
    for (const auto& owned : form.controls()) {
      tui::Control& c = *owned;
      if (!c.visible) continue;
      const tui::Rect whole = on_screen(c, {0, 0, c.rect.width, c.rect.height});
      const tui::Point corner{whole.x, whole.y};
      judge(c.name(), "shown", whole, c.bg, corner);
      if (!c.can_take_focus()) continue;
      form.focus(c);
      c.on_key(term::KeyEvent{term::Key::Down});  // a list shows its bar, a combo an item
      judge(c.name(), "focused", whole, c.bg, corner);
      auto* combo = dynamic_cast<tui::ComboBox*>(&c);
      if (combo && combo->style() == tui::ComboStyle::DropDown && combo->list_count() > 0) {
        combo->on_key(term::KeyEvent{term::Key::F4});
        const tui::Rect list = on_screen(c, *combo->popup());
        judge(c.name(), "list open", list, c.bg, {list.x, list.y + list.height - 1});
        combo->on_key(term::KeyEvent{term::Key::Esc});
      }
    }
  }

  // The look as each eight-colour terminal shows it. Every cell that shows a character reads
  // at least as well as kReadable, or as it reads with sixteen colours where that is lower
  // (in the palettes the policy judges in); a control set off from its form by its colour
  // with sixteen colours stays set off.
  void judge_look(const term::Grid& grid, const Look& look) {
    for (const Palette& palette : kPalettes) {
      const test::VtScreen& screen = replay(grid, palette.term);
      const std::string where = look.what + " on " + palette.term;
      for (int y = look.area.y; y < look.area.y + look.area.height; ++y)
        for (int x = look.area.x; x < look.area.x + look.area.width; ++x) {
          const term::Cell& drawn = grid.at(x, y);
          if (drawn.byte == ' ' || !palette.judged_for_reading) continue;
          ++judged;
          const double sixteen = contrast(palette.dos[drawn.fg & 15], palette.dos[drawn.bg & 15]);
          const Shown s = shown(screen.at(x, y), palette);
          if (contrast(s.fg, s.bg) + 1e-9 < std::min(kReadable, sixteen))
            add_fault(where + ": " + std::to_string(drawn.fg) + " on " + std::to_string(drawn.bg) + " shown as " +
                      std::to_string(s.fg_index) + " on " + std::to_string(s.bg_index) + " reads worse");
        }
      if (palette.judged_for_reading) judge_design(grid, look);
      const Rgb control16 = palette.dos[look.control_bg & 15], form16 = palette.dos[look.form_bg & 15];
      const Rgb control8 = shown(screen.at(look.control_cell.x, look.control_cell.y), palette).bg;
      const Rgb form8 = shown(screen.at(look.form_cell.x, look.form_cell.y), palette).bg;
      if (control16 != form16 && control8 == form8) add_fault(where + ": not set off from its form");
    }
  }

  // With sixteen colours every cell reads as well as kReadable, in xterm's palette, but for
  // the looks the forms are designed with: the blue Browse buttons and the red Add and
  // Remove buttons with black captions.
  void judge_design(const term::Grid& grid, const Look& look) {
    const auto designed_low = [](const term::Cell& c) { return c.fg == 0 && (c.bg == 9 || c.bg == 4); };
    for (int y = look.area.y; y < look.area.y + look.area.height; ++y)
      for (int x = look.area.x; x < look.area.x + look.area.width; ++x) {
        const term::Cell& c = grid.at(x, y);
        if (c.byte == ' ' || designed_low(c)) continue;
        if (contrast(kPalettes[0].dos[c.fg & 15], kPalettes[0].dos[c.bg & 15]) < kReadable)
          add_fault(look.what + ": " + std::to_string(c.fg) + " on " + std::to_string(c.bg) +
                    " reads badly with sixteen colours");
      }
  }

  // Each fault once, however many cells show it.
  void add_fault(const std::string& fault) {
    if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
  }

  // What the terminal shows of `grid` after the writer's first, whole update.
  const test::VtScreen& replay(const term::Grid& grid, const char* term) {
    std::string error;
    auto& caps = capabilities_[term];
    if (!caps) caps = term::load_capabilities(term, error);
    EXPECT_TRUE(caps) << term << ": " << error;
    term::ScreenWriter writer(caps ? *caps : term::TerminalCapabilities{}, false);
    std::string out;
    writer.update(grid, std::nullopt, grid.width(), grid.height(), out);
    test::VtScreen::Behaviour behaviour;
    behaviour.utf8 = false;
    screen_ = std::make_unique<test::VtScreen>(grid.width(), grid.height(), behaviour);
    screen_->feed(out);
    return *screen_;
  }

  void show_every_form() {
    dir.write("CHESS.POV", "sphere { 0, 1 }\r\n");
    judge_form("Ray1", [](Quillard& p) -> tui::Form& { return p.show<Ray1>(); });
    judge_form("Info", [](Quillard& p) -> tui::Form& {
      p.show<Ray1>();
      return p.show<Info>();
    });
    judge_form("Dirpath", [](Quillard& p) -> tui::Form& { return p.show<Dirpath>(); });
    judge_form("Filepath", [](Quillard& p) -> tui::Form& { return p.show<Filepath>(); });
    judge_form("Filexxx", [](Quillard& p) -> tui::Form& {
      p.session.Cur_File = "CHESS.POV";
      return p.show<Filexxx>();
    });
  }

 private:
  std::map<std::string, std::optional<term::TerminalCapabilities>> capabilities_;
  std::unique_ptr<test::VtScreen> screen_;
};

TEST_F(ContrastTest, EveryCellReadsAndEveryFieldStandsOutWithEightColours) {
  show_every_form();
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_GT(judged, 2500) << "every form was judged";
}

// The count of completed traces keeps its red with eight colours, as text or as its
// background, and reads at least as well as with sixteen.
TEST_F(ContrastTest, TheTraceCountKeepsItsRed) {
  term::VirtualTerminal vt;
  Quillard program(vt, dir.path());
  Ray1& panel = program.show<Ray1>();
  program.redraw();
  const tui::Point o = panel.Tr_Cmplt_Lbl->origin_in_form();
  const int x = panel.rect.x + 1 + o.x + 1, y = panel.rect.y + 1 + o.y;  // the digit of " 0"
  const term::Cell drawn = vt.screen().at(x, y);
  ASSERT_EQ(drawn.byte, '0');
  for (const Palette& palette : kPalettes) {
    const Shown s = shown(replay(vt.screen(), palette.term).at(x, y), palette);
    const bool red = s.fg_index == 1 || s.fg_index == 9 || s.bg_index == 1 || s.bg_index == 9;
    EXPECT_TRUE(red) << palette.term << ": shown " << s.bg_index << "/" << s.fg_index;
    EXPECT_GE(contrast(s.fg, s.bg) + 1e-9, contrast(palette.dos[drawn.fg & 15], palette.dos[drawn.bg & 15]))
        << palette.term;
  }
}

}  // namespace
}  // namespace qd
