#pragma once

#include <functional>

#include "platform/tui/control.hpp"

namespace qd::tui {

// "[X] caption": value 0 (clear) or 1 (checked); Space or a click toggles it.
class CheckBox final : public Control {
 public:
  CheckBox(std::string name, Rect rect, std::string caption, Colour bg, Colour fg);

  std::string caption;
  int value = 0;
  std::function<void()> on_click;

  void toggle();
  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;
};

}  // namespace qd::tui
