/*
 * Turns left presses and releases into clicks, so it must see both; each left release disarms it,
 * even one outside the button.
 */
#include "platform/tui/release_click.hpp"

namespace qd::tui {

bool ReleaseClick::completes(const term::MouseEvent& m, int width, int height) {
  if (m.button != 0) return false;
  const bool over = m.x >= 0 && m.y >= 0 && m.x < width && m.y < height;
  if (m.kind == term::MouseKind::Press) pressed_ = over;
  if (m.kind != term::MouseKind::Release) return false;
  const bool armed = pressed_;
  pressed_ = false;
  return armed && over;
}

}  // namespace qd::tui
