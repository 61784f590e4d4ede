#include "platform/tui/canvas.hpp"

#include <algorithm>
#include <cwchar>

#include "platform/tui/glyphs.hpp"

namespace qd::tui {

namespace {

// What a character that is not one cell wide shows as.
constexpr char32_t kReplacement = U'\uFFFD';

term::Cell character_cell(const text::Characters& characters, std::string_view character, Colour fg, Colour bg) {
  const auto byte = static_cast<std::uint8_t>(character[0]);
  const text::Utf8Char decoded = characters.utf8() ? text::decode_utf8(character) : text::Utf8Char{};
  if (decoded.length == 0) return term::Cell{byte, fg, bg};
  const bool one_cell = wcwidth(static_cast<wchar_t>(decoded.code_point)) == 1;
  return term::Cell{0, fg, bg, one_cell ? decoded.code_point : kReplacement};
}

}  // namespace

int text_cells(std::string_view bytes) {
  return static_cast<int>(text::Characters::of_locale().count(bytes));
}

std::string_view first_cells(std::string_view bytes, int cells) {
  return text::Characters::of_locale().first(bytes, static_cast<std::size_t>(std::max(0, cells)));
}

Canvas::Canvas(term::Grid& grid, std::optional<Point>& cursor)
    : Canvas(grid, cursor, {0, 0}, {grid.width(), grid.height()}, {0, 0, grid.width(), grid.height()},
             text::Characters::of_locale()) {}

Canvas::Canvas(term::Grid& grid, std::optional<Point>& cursor, Point origin, Size size, Rect clip,
               text::Characters characters)
    : grid_(&grid), cursor_(&cursor), origin_(origin), size_(size), clip_(clip), characters_(characters) {}

Canvas Canvas::sub(Rect r) const {
  const Point origin{origin_.x + r.x, origin_.y + r.y};
  const Rect clip = clip_.intersect({origin.x, origin.y, r.width, r.height});
  return Canvas(*grid_, *cursor_, origin, {r.width, r.height}, clip, characters_);
}

// The clip is always inside the view's own rectangle, so it alone decides.
bool Canvas::visible(int x, int y) const { return clip_.contains({origin_.x + x, origin_.y + y}); }

void Canvas::put(int x, int y, std::uint8_t byte, Colour fg, Colour bg) {
  if (!visible(x, y)) return;
  grid_->at(origin_.x + x, origin_.y + y) = term::Cell{byte, fg, bg};
}

void Canvas::put_character(int x, int y, std::string_view character, Colour fg, Colour bg) {
  if (character.empty() || !visible(x, y)) return;
  grid_->at(origin_.x + x, origin_.y + y) = character_cell(characters_, character, fg, bg);
}

void Canvas::text(int x, int y, std::string_view bytes, Colour fg, Colour bg) {
  const int row = origin_.y + y;
  if (row < clip_.y || row >= clip_.y + clip_.height) return;
  const int right = clip_.x + clip_.width;
  if (!characters_.utf8()) {
    const int first = std::max(origin_.x + x, clip_.x);
    const int end = std::min(origin_.x + x + static_cast<int>(bytes.size()), right);
    for (int at = first; at < end; ++at)
      grid_->at(at, row) = term::Cell{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at - origin_.x - x)]), fg, bg};
    return;
  }
  int column = origin_.x + x;
  for (std::size_t at = 0; at < bytes.size() && column < right; ++column) {
    const std::size_t length = characters_.length_at(bytes, bytes.size(), at);
    if (column >= clip_.x) grid_->at(column, row) = character_cell(characters_, bytes.substr(at, length), fg, bg);
    at += length;
  }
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
