#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/terminal/cell.hpp"

namespace qd::tui {

using term::Colour;
using term::Point;
using term::Rect;
using term::Size;

// A clipped, translated view of a grid. Controls draw only through a canvas, in their own
// coordinates; whatever falls outside the view is dropped.
class Canvas {
 public:
  Canvas(term::Grid& grid, std::optional<Point>& cursor);

  // A view of `r` (in this view's coordinates), clipped to this view.
  Canvas sub(Rect r) const;
  int width() const { return size_.width; }
  int height() const { return size_.height; }

  void put(int x, int y, std::uint8_t byte, Colour fg, Colour bg);
  void text(int x, int y, std::string_view bytes, Colour fg, Colour bg);
  void fill(Rect r, std::uint8_t byte, Colour fg, Colour bg);
  // A single-line box around `r`.
  void frame(Rect r, Colour fg, Colour bg);
  // Puts the terminal's caret at (x, y) if that cell is visible.
  void set_cursor(int x, int y);

 private:
  Canvas(term::Grid& grid, std::optional<Point>& cursor, Point origin, Size size, Rect clip);
  bool visible(int x, int y) const;

  term::Grid* grid_;
  std::optional<Point>* cursor_;
  Point origin_;
  Size size_;
  Rect clip_;  // absolute grid coordinates
};

}  // namespace qd::tui
