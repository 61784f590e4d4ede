#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"

namespace qd::test {

// A message box as the user reads it. A long line wraps inside the box at a blank (or
// inside a word too long for a row), so a message holding a path of any length is checked
// with says(), never by looking for it on one screen row.
struct SeenBox {
  std::string title;
  // The rows inside the frame (buttons included), blanks at their ends taken off; blank rows
  // left out.
  std::vector<std::string> rows;
  // The rows joined by one blank.
  std::string text;

  // The box with these rows; its text is made from them.
  static SeenBox of(std::string title, std::vector<std::string> rows);
  // Whether the box shows `message`, each row break read as the blank the wrap took away or
  // as no character at all.
  bool says(std::string_view message) const;
};

// The message box open on top of `app`'s forms as `vt` shows it now; nothing when the active
// form is not a message box.
std::optional<SeenBox> open_message_box(const tui::Application& app, const term::VirtualTerminal& vt);

}  // namespace qd::test
