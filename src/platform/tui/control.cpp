/*
 * Finds a control's place in its form through its chain of containers, and passes focus requests
 * to the form.
 */
#include "platform/tui/control.hpp"

#include "platform/tui/form.hpp"

namespace qd::tui {

Control::Control(std::string name, Rect r, Colour background, Colour text)
    : rect(r), bg(background), fg(text), name_(std::move(name)) {}

Point Control::origin_in_form() const {
  if (!container_) return {rect.x, rect.y};
  const Point base = container_->origin_in_form();
  const Point inner = container_->inner_origin();
  // inner_origin() includes the frame's own position, so that is subtracted: frame x 5, inner x 6
  // and control x 2 give 5 + 1 + 2 = 8.
  return {base.x + (inner.x - container_->rect.x) + rect.x, base.y + (inner.y - container_->rect.y) + rect.y};
}

void Control::take_focus() {
  if (form_) form_->focus(*this);
}

}  // namespace qd::tui
