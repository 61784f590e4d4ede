/*
 * Declares a line of text that cannot take the focus; caption and align are read at each draw, so
 * a change shows at the next one.
 */
#pragma once

#include "platform/tui/control.hpp"

namespace qd::tui {

enum class Align { Left, Centre };

class Label final : public Control {
 public:
  Label(std::string name, Rect rect, std::string caption, Colour bg, Colour fg, Align align = Align::Left);

  std::string caption;
  Align align;

  bool focusable() const override { return false; }
  void draw(Canvas& canvas, const DrawState& state) const override;
};

}  // namespace qd::tui
