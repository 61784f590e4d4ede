#pragma once

#include <functional>

#include "platform/tui/control.hpp"

namespace qd::tui {

// A horizontal scroll bar: an arrow at each end and a trough with a thumb between.
// on_change is raised whenever the value really changes, by the user or by code.
class HScrollBar final : public Control {
 public:
  HScrollBar(std::string name, Rect rect, int min, int max, int small_change, int large_change);

  int min() const { return min_; }
  int max() const { return max_; }
  int value() const { return value_; }
  // Clamps to the range; raises on_change only when the value differs from the current one.
  void set_value(int v);

  std::function<void()> on_change;

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;

 private:
  int trough() const { return rect.width - 2; }
  int thumb_cell() const;  // 1-based cell of the thumb within the bar
  int value_at_cell(int x) const;

  int min_;
  int max_;
  int small_;
  int large_;
  int value_;
  bool dragging_ = false;
};

}  // namespace qd::tui
