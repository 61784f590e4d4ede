/*
 * Holds a number from min_ to max_ and shows it as a thumb between two arrows. Keys, presses and
 * drags change it through set_value, which keeps the range and reports changes, while thumb_cell
 * and value_at_cell convert between values and cells.
 */
#include "platform/tui/scroll_bar.hpp"

#include <algorithm>

#include "platform/tui/glyphs.hpp"

namespace qd::tui {

HScrollBar::HScrollBar(std::string name, Rect r, int min, int max, int small_change, int large_change)
    : Control(std::move(name), r, 7, 0), min_(min), max_(max), small_(small_change), large_(large_change),
      value_(min) {}

void HScrollBar::set_value(int v) {
  v = std::clamp(v, min_, max_);
  // Keeps on_change quiet when nothing moved, as for a step past the end of the range.
  if (v == value_) return;
  value_ = v;
  // Called after value_ is stored, so a handler that reads the value gets the new one.
  if (on_change) on_change();
}

int HScrollBar::thumb_cell() const {
  const int span = max_ - min_;
  // An empty range would make the division below one by zero.
  if (span <= 0 || trough() <= 1) return 1;
  // Nearest cell, so the thumb reaches both ends of the trough.
  return 1 + ((value_ - min_) * (trough() - 1) * 2 + span) / (2 * span);
}

int HScrollBar::value_at_cell(int x) const {
  const int span = max_ - min_;
  if (trough() <= 1) return min_;
  const int cell = std::clamp(x - 1, 0, trough() - 1);
  // Rounds to the nearest value: for 0 to 100 on 11 trough cells, x 5 gives (800 + 10) / 20 = 40,
  // which thumb_cell shows at 5 again.
  return min_ + (cell * span * 2 + (trough() - 1)) / (2 * (trough() - 1));
}

void HScrollBar::draw(Canvas& canvas, const DrawState& state) const {
  canvas.put(0, 0, glyph::kArrowLeft, fg, bg);
  for (int x = 1; x <= trough(); ++x) canvas.put(x, 0, glyph::kShade, fg, bg);
  canvas.put(rect.width - 1, 0, glyph::kArrowRight, fg, bg);
  const int thumb = thumb_cell();
  canvas.put(thumb, 0, glyph::kBlock, fg, bg);
  if (state.focused) canvas.set_cursor(thumb, 0);
}

bool HScrollBar::on_key(const term::KeyEvent& k) {
  using term::Key;
  switch (k.key) {
    case Key::Left: set_value(value_ - small_); return true;
    case Key::Right: set_value(value_ + small_); return true;
    case Key::PageUp: set_value(value_ - large_); return true;
    case Key::PageDown: set_value(value_ + large_); return true;
    case Key::Home: set_value(min_); return true;
    case Key::End: set_value(max_); return true;
    default: return false;
  }
}

bool HScrollBar::on_mouse(const term::MouseEvent& m) {
  using term::MouseKind;
  if (m.kind == MouseKind::Release) {
    dragging_ = false;
    return true;
  }
  if (m.kind == MouseKind::Drag) {
    // A drag that did not begin on the thumb is taken but changes nothing.
    if (dragging_) set_value(value_at_cell(m.x));
    return true;
  }
  if (m.kind != MouseKind::Press || m.button != 0) return false;
  const int thumb = thumb_cell();
  if (m.x <= 0) set_value(value_ - small_);
  else if (m.x >= rect.width - 1) set_value(value_ + small_);
  else if (m.x == thumb) dragging_ = true;
  else set_value(m.x < thumb ? value_ - large_ : value_ + large_);
  return true;
}

}  // namespace qd::tui
