/*
 * Draws a button as a filled block with a centred caption and turns keys and mouse events into
 * calls of on_click. Both input paths end in click(), which does nothing while no handler is set.
 */
#include "platform/tui/command_button.hpp"

#include <algorithm>

#include "platform/terminal/focus_colours.hpp"

namespace qd::tui {

namespace {
constexpr Colour kCaption = 0;
}  // namespace

CommandButton::CommandButton(std::string name, Rect r, std::string text, Colour background)
    : Control(std::move(name), r, background, kCaption), caption(std::move(text)) {}

void CommandButton::click() {
  if (on_click) on_click();
}

void CommandButton::draw(Canvas& canvas, const DrawState& state) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', kCaption, bg);
  // The caption keeps one cell free at each side; a narrow button shows what fits.
  const int room = std::max(0, rect.width - 2);
  const std::string_view shown = first_cells(caption, room);
  // An odd spare cell goes to the right: width 12 and a caption of 5 cells give room 10 and x = 3,
  // so 3 cells stay free before it and 4 after.
  const int x = 1 + (room - text_cells(shown)) / 2;
  const int y = rect.height / 2;
  if (!state.focused) {
    canvas.text(x, y, shown, kCaption, bg);
    return;
  }
  const term::CaptionColours look = term::focused_caption(bg);
  canvas.fill({x - 1, y, text_cells(shown) + 2, 1}, ' ', look.fg, look.bg);
  canvas.text(x, y, shown, look.fg, look.bg);
  canvas.set_cursor(x, y);
}

bool CommandButton::on_key(const term::KeyEvent& k) {
  if (k.key == term::Key::Enter || (k.key == term::Key::Char && k.ch == ' ')) {
    click();
    return true;
  }
  return false;
}

bool CommandButton::on_mouse(const term::MouseEvent& m) {
  // Presses and releases of button 0 count as used even when they complete no click.
  if (m.button != 0 || (m.kind != term::MouseKind::Press && m.kind != term::MouseKind::Release)) return false;
  if (click_.completes(m, rect.width, rect.height)) click();
  return true;
}

}  // namespace qd::tui
