#pragma once

#include <string>

#include "platform/tui/control.hpp"

namespace qd::tui {

class Frame;

// "(•) caption": one button of the group its frame holds. Exactly one button of a group is
// selected once any is; selecting one clears the others and makes it the group's only tab
// stop. Space or a click selects; the arrow keys select the next or previous button of the
// group, wrapping, and give it the focus.
class OptionButton final : public Control {
 public:
  // Joins the group of `frame` and stands in its inner coordinates.
  OptionButton(std::string name, Frame& frame, Rect rect, std::string caption, Colour bg, Colour fg);

  std::string caption;

  bool value() const { return value_; }
  void select();

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;

 private:
  void select_neighbour(int step);

  Frame* frame_;
  bool value_ = false;
};

}  // namespace qd::tui
