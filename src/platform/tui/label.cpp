/*
 * Paints one line of text on a filled rectangle; rows below the first stay blank.
 */
#include "platform/tui/label.hpp"

#include <algorithm>

namespace qd::tui {

Label::Label(std::string name, Rect r, std::string text, Colour background, Colour foreground, Align a)
    : Control(std::move(name), r, background, foreground), caption(std::move(text)), align(a) {}

void Label::draw(Canvas& canvas, const DrawState&) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  const int length = text_cells(caption);
  // A caption of 7 cells in a width of 20 starts at 6; one wider than the label would give a
  // negative start, so it begins at 0.
  const int x = align == Align::Centre ? std::max(0, (rect.width - length) / 2) : 0;
  canvas.text(x, 0, caption, fg, bg);
}

}  // namespace qd::tui
