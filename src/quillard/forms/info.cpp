/*
 * Shows a box of four centred text lines with an OK button that closes it; loading centres the box
 * on the current screen, overriding the left and top given at construction.
 */
#include "quillard/forms/info.hpp"

#include "platform/text/number_text.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/label.hpp"

namespace qd {

using tui::Align;
using tui::Label;
using tui::tabbed;

Info::Info(tui::Application& app)
    : tui::Form(app, "Info", "About Quillard 1.1", {15, 3, 63, 15}, 3, 0, tui::Border::Fixed) {
  // Shown over the panel, clear of the row the panel leaves out on 24 rows, which stays.
  Command1 = &tabbed(add<tui::CommandButton>("Command1", tui::Rect{24, 10, 12, 3}, "OK", 3), 0);
  tabbed(add<Label>("Label1", tui::Rect{0, 1, 61, 1}, "Designed with a character-mode forms toolkit", 7, 0,
                    Align::Centre), 1);
  tabbed(add<Label>("Label2", tui::Rect{8, 3, 43, 1}, "Written by the Quillard developers", 2, 0, Align::Centre), 2);
  tabbed(add<Label>("Label3", tui::Rect{10, 5, 39, 1}, "Online: Quillard board, member 1", 14, 0, Align::Centre), 3);
  tabbed(add<Label>("Label4", tui::Rect{17, 7, 23, 1}, "Version 1.1 - 18/4/93", 3, 1, Align::Centre), 4);
  Command1->on_click = [this] { Command1_Click(); };
}

void Info::Info_Load() {
  app().access_key_fg = 4;
  const auto screen = app().screen_size();
  // Dividing by 2.0 keeps the half for the rounding, which goes to the even number: 80 columns
  // give (80 - 63) / 2.0 = 8.5, so 8, and 82 give 9.5, so 10.
  rect.x = static_cast<int>(text::round_half_even((screen.width - rect.width) / 2.0));
  rect.y = static_cast<int>(text::round_half_even((screen.height - rect.height) / 2.0));
}

// Shows no other form, as this one stands over the panel.
void Info::Command1_Click() { app().unload(*this); }

}  // namespace qd
