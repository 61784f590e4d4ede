#include "platform/tui/canvas.hpp"

#include <algorithm>

#include "platform/tui/glyphs.hpp"

namespace qd::tui {

Canvas::Canvas(term::Grid& grid, std::optional<Point>& cursor)
    : Canvas(grid, cursor, {0, 0}, {grid.width(), grid.height()}, {0, 0, grid.width(), grid.height()}) {}

Canvas::Canvas(term::Grid& grid, std::optional<Point>& cursor, Point origin, Size size, Rect clip)
    : grid_(&grid), cursor_(&cursor), origin_(origin), size_(size), clip_(clip) {}

Canvas Canvas::sub(Rect r) const {
  const Point origin{origin_.x + r.x, origin_.y + r.y};
  const Rect clip = clip_.intersect({origin.x, origin.y, r.width, r.height});
  return Canvas(*grid_, *cursor_, origin, {r.width, r.height}, clip);
}

// The clip is always inside the view's own rectangle, so it alone decides.
bool Canvas::visible(int x, int y) const { return clip_.contains({origin_.x + x, origin_.y + y}); }

void Canvas::put(int x, int y, std::uint8_t byte, Colour fg, Colour bg) {
  if (!visible(x, y)) return;
  grid_->at(origin_.x + x, origin_.y + y) = term::Cell{byte, fg, bg};
}

void Canvas::text(int x, int y, std::string_view bytes, Colour fg, Colour bg) {
  const int row = origin_.y + y;
  if (row < clip_.y || row >= clip_.y + clip_.height) return;
  const int first = std::max(origin_.x + x, clip_.x);
  const int end = std::min(origin_.x + x + static_cast<int>(bytes.size()), clip_.x + clip_.width);
  for (int at = first; at < end; ++at)
    grid_->at(at, row) = term::Cell{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at - origin_.x - x)]), fg, bg};
}

void Canvas::fill(Rect r, std::uint8_t byte, Colour fg, Colour bg) {
  const Rect area = clip_.intersect({origin_.x + r.x, origin_.y + r.y, r.width, r.height});
  if (area.empty()) return;
  const term::Cell cell{byte, fg, bg};
  for (int y = area.y; y < area.y + area.height; ++y) std::fill_n(&grid_->at(area.x, y), area.width, cell);
}

void Canvas::frame(Rect r, Colour fg, Colour bg) {
  if (r.width < 2 || r.height < 2) return;
  const int right = r.x + r.width - 1;
  const int bottom = r.y + r.height - 1;
  for (int x = r.x + 1; x < right; ++x) {
    put(x, r.y, glyph::kHorizontal, fg, bg);
    put(x, bottom, glyph::kHorizontal, fg, bg);
  }
  for (int y = r.y + 1; y < bottom; ++y) {
    put(r.x, y, glyph::kVertical, fg, bg);
    put(right, y, glyph::kVertical, fg, bg);
  }
  put(r.x, r.y, glyph::kTopLeft, fg, bg);
  put(right, r.y, glyph::kTopRight, fg, bg);
  put(r.x, bottom, glyph::kBottomLeft, fg, bg);
  put(right, bottom, glyph::kBottomRight, fg, bg);
}

void Canvas::set_cursor(int x, int y) {
  if (visible(x, y)) *cursor_ = Point{origin_.x + x, origin_.y + y};
}

}  // namespace qd::tui
