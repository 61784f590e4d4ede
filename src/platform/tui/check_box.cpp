/*
 * Space and a press of button 0 both end in toggle(), which changes the value before it calls
 * on_click, so the handler reads the new state.
 */
#include "platform/tui/check_box.hpp"

namespace qd::tui {

CheckBox::CheckBox(std::string name, Rect r, std::string text, Colour background, Colour foreground)
    : Control(std::move(name), r, background, foreground), caption(std::move(text)) {}

void CheckBox::toggle() {
  // Anything but 1 counts as clear, here and in draw(), so a value of 2 turns into 1.
  value = value == 1 ? 0 : 1;
  if (on_click) on_click();
}

void CheckBox::draw(Canvas& canvas, const DrawState& state) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  canvas.text(0, 0, value == 1 ? "[X] " : "[ ] ", fg, bg);
  canvas.text(4, 0, caption, fg, bg);
  if (state.focused) canvas.set_cursor(1, 0);
}

bool CheckBox::on_key(const term::KeyEvent& k) {
  if (k.key == term::Key::Char && k.ch == ' ') {
    toggle();
    return true;
  }
  return false;
}

bool CheckBox::on_mouse(const term::MouseEvent& m) {
  if (m.kind != term::MouseKind::Press || m.button != 0) return false;
  toggle();
  return true;
}

}  // namespace qd::tui
