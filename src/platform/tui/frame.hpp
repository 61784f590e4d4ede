#pragma once

#include <string>
#include <vector>

#include "platform/tui/control.hpp"

namespace qd::tui {

class OptionButton;

// A box with a single-line border and an optional caption in its top border. The option
// buttons it holds form one group and stand in its inner coordinates (inside the border).
class Frame final : public Control {
 public:
  Frame(std::string name, Rect rect, std::string caption, Colour bg, Colour fg);

  std::string caption;

  // The group's buttons, in the order the frame took them.
  const std::vector<OptionButton*>& options() const { return options_; }

  bool focusable() const override { return false; }
  Point inner_origin() const override { return {rect.x + 1, rect.y + 1}; }
  void draw(Canvas& canvas, const DrawState& state) const override;

 private:
  friend class OptionButton;
  void hold(OptionButton& option);

  std::vector<OptionButton*> options_;
};

}  // namespace qd::tui
