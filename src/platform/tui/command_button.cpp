#include "platform/tui/command_button.hpp"

#include <algorithm>

namespace qd::tui {

namespace {
constexpr Colour kCaption = 0;
constexpr Colour kFocusedCaption = 15;
}  // namespace

CommandButton::CommandButton(std::string name, Rect r, std::string text, Colour background)
    : Control(std::move(name), r, background, kCaption), caption(std::move(text)) {}

void CommandButton::click() {
  if (on_click) on_click();
}

void CommandButton::draw(Canvas& canvas, const DrawState& state) const {
  const Colour text = state.focused ? kFocusedCaption : kCaption;
  canvas.fill({0, 0, rect.width, rect.height}, ' ', text, bg);
  // The caption keeps one cell free at each side; a narrow button shows what fits.
  const int room = std::max(0, rect.width - 2);
  const std::string_view shown = first_cells(caption, room);
  const int x = 1 + (room - text_cells(shown)) / 2;
  const int y = rect.height / 2;
  canvas.text(x, y, shown, text, bg);
  if (state.focused) canvas.set_cursor(x, y);
}

bool CommandButton::on_key(const term::KeyEvent& k) {
  if (k.key == term::Key::Enter || (k.key == term::Key::Char && k.ch == ' ')) {
    click();
    return true;
  }
  return false;
}

bool CommandButton::on_mouse(const term::MouseEvent& m) {
  if (m.kind != term::MouseKind::Press || m.button != 0) return false;
  click();
  return true;
}

}  // namespace qd::tui
