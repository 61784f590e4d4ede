/*
 * Draws a one-row button sized from its caption and calls on_click for Enter, Space or a completed
 * click. The stored caption keeps its '&' mark: the width leaves it out, access_key() looks behind
 * it, and draw() colours the character after it instead of printing it.
 */
#include "platform/tui/dialog_button.hpp"

#include <algorithm>
#include <cctype>

namespace qd::tui {

namespace {
constexpr Colour kFocusBg = 0;
constexpr Colour kFocusFg = 15;
}  // namespace

// The base is initialised before caption_, so width_for still reads the caption before it is moved
// away.
DialogButton::DialogButton(std::string name, Point at, std::string caption, Colour background)
    : Control(std::move(name), {at.x, at.y, width_for(caption), 1}, background, 0), caption_(std::move(caption)) {}

int DialogButton::width_for(std::string_view caption) {
  // "&Yes" gives 4 - 1 + 4 = 7 cells: the two brackets, a blank inside each, and three letters.
  return static_cast<int>(caption.size() - static_cast<std::size_t>(std::count(caption.begin(), caption.end(), '&'))) + 4;
}

int DialogButton::access_key() const {
  const auto amp = caption_.find('&');
  if (amp == std::string::npos || amp + 1 >= caption_.size()) return 0;
  // The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
  // accept.
  return std::toupper(static_cast<unsigned char>(caption_[amp + 1]));
}

void DialogButton::draw(Canvas& canvas, const DrawState& state) const {
  const Colour f = state.focused ? kFocusFg : fg;
  const Colour b = state.focused ? kFocusBg : bg;
  canvas.fill({0, 0, rect.width, 1}, ' ', f, b);
  canvas.put(0, 0, '<', f, b);
  canvas.put(rect.width - 1, 0, '>', f, b);
  // An access key in the button's own background colour would vanish, so it falls back.
  const Colour key = state.access_key_fg == b ? f : state.access_key_fg;
  int x = 2;
  bool access_next = false;
  for (char c : caption_) {
    if (c == '&' && !access_next) {
      access_next = true;
      continue;
    }
    canvas.put(x++, 0, static_cast<std::uint8_t>(c), access_next ? key : f, b);
    access_next = false;
  }
  if (state.focused) canvas.set_cursor(2, 0);
}

bool DialogButton::on_key(const term::KeyEvent& k) {
  if (k.key == term::Key::Enter || (k.key == term::Key::Char && k.ch == ' ')) {
    // The key counts as used even without a handler.
    if (on_click) on_click();
    return true;
  }
  return false;
}

bool DialogButton::on_mouse(const term::MouseEvent& m) {
  if (m.button != 0 || (m.kind != term::MouseKind::Press && m.kind != term::MouseKind::Release)) return false;
  if (click_.completes(m, rect.width, rect.height) && on_click) on_click();
  return true;
}

}  // namespace qd::tui
