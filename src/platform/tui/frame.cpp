#include "platform/tui/frame.hpp"

#include <string>

#include "platform/tui/option_button.hpp"

namespace qd::tui {

Frame::Frame(std::string name, Rect r, std::string text, Colour background, Colour foreground)
    : Control(std::move(name), r, background, foreground), caption(std::move(text)) {}

void Frame::hold(OptionButton& option) {
  option.set_container(this);
  options_.push_back(&option);
}

void Frame::draw(Canvas& canvas, const DrawState&) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  canvas.frame({0, 0, rect.width, rect.height}, fg, bg);
  if (caption.empty()) return;
  // The caption sits in the top border after its corner, with a blank either side.
  canvas.text(1, 0, " " + std::string(first_cells(caption, rect.width - 4)) + " ", fg, bg);
}

}  // namespace qd::tui
