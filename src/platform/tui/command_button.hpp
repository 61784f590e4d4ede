#pragma once

#include <functional>

#include "platform/tui/control.hpp"
#include "platform/tui/release_click.hpp"

namespace qd::tui {

// A push button: a block of its background colour with the caption on its middle row.
// Enter, Space or a click (on its release) raises on_click.
class CommandButton final : public Control {
 public:
  CommandButton(std::string name, Rect rect, std::string caption, Colour bg);

  std::string caption;
  std::function<void()> on_click;

  void click();
  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;

 private:
  ReleaseClick click_;
};

}  // namespace qd::tui
