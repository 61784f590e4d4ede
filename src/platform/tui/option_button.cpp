/*
 * Draws one choice of a group and keeps the whole group in step. The constructor enrols the button
 * with its frame, and a space, click or arrow key leads to select, which walks the frame's list
 * and rewrites value_ and tab_stop on each member. The buttons keep a pointer to the frame, so it
 * must outlive their use.
 */
#include "platform/tui/option_button.hpp"

#include <algorithm>

#include "platform/tui/frame.hpp"
#include "platform/tui/glyphs.hpp"

namespace qd::tui {

OptionButton::OptionButton(std::string name, Frame& frame, Rect r, std::string text, Colour background,
                           Colour foreground)
    : Control(std::move(name), r, background, foreground), caption(std::move(text)), frame_(&frame) {
  frame.hold(*this);
}

void OptionButton::select() {
  for (OptionButton* option : frame_->options()) {
    option->value_ = option == this;
    option->tab_stop = option == this;
  }
}

void OptionButton::select_neighbour(int step) {
  const auto& group = frame_->options();
  const auto here = std::find(group.begin(), group.end(), this) - group.begin();
  // Adding count before the remainder keeps the index from going negative: step -1 from 0 in a
  // group of 3 gives 2. When no other button can be chosen, the selection stays as it is.
  const auto count = static_cast<std::ptrdiff_t>(group.size());
  // Disabled or hidden buttons are passed over; the walk stops when it comes back here.
  for (std::ptrdiff_t i = (here + step + count) % count; i != here; i = (i + step + count) % count) {
    OptionButton& next = *group[static_cast<std::size_t>(i)];
    if (!next.visible || !next.enabled) continue;
    next.select();
    next.take_focus();
    return;
  }
}

void OptionButton::draw(Canvas& canvas, const DrawState& state) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  canvas.text(0, 0, "( ) ", fg, bg);
  // The bullet replaces the blank between the brackets, where the cursor also goes.
  if (value_) canvas.put(1, 0, glyph::kBullet, fg, bg);
  canvas.text(4, 0, caption, fg, bg);
  if (state.focused) canvas.set_cursor(1, 0);
}

bool OptionButton::on_key(const term::KeyEvent& k) {
  using term::Key;
  switch (k.key) {
    case Key::Char:
      if (k.ch != ' ') return false;
      select();
      return true;
    case Key::Up:
    case Key::Left: select_neighbour(-1); return true;
    case Key::Down:
    case Key::Right: select_neighbour(1); return true;
    default: return false;
  }
}

bool OptionButton::on_mouse(const term::MouseEvent& m) {
  if (m.kind != term::MouseKind::Press || m.button != 0) return false;
  select();
  return true;
}

}  // namespace qd::tui
