/*
 * Draws text, fills and frames into a shared grid of cells through views that each have an origin
 * and a clip rectangle. Callers give coordinates relative to the view; drawing shifts them by the
 * origin and drops what falls outside the clip. A nested view intersects its clip with its
 * parent's, so it cannot draw beyond it. Text is laid out one character to a cell, with the bytes
 * divided as the locale's encoding says. Grid and cursor are held by pointer, so both must outlive
 * the canvas and its nested views.
 */
#include "platform/tui/canvas.hpp"

#include <algorithm>
#include <array>
#include <cwchar>

#include "platform/tui/glyphs.hpp"

namespace qd::tui {

namespace {

// What a character that is not one cell wide shows as.
constexpr char32_t kReplacement = U'\uFFFD';

// Whether the C library, under the program's locale, shows the character in one cell. The
// answers are kept for the characters last asked about, as a frame asks about the same few.
bool one_cell(char32_t code_point) {
  struct Answer {
    char32_t code_point = 0;
    bool one_cell = false;
  };
  static std::array<Answer, 256> answers;
  // The low 8 bits pick the slot, so U+0141 and U+0241 displace each other; the stored code point
  // tells whose answer it is.
  Answer& answer = answers[code_point & 0xFF];
  if (answer.code_point != code_point) answer = {code_point, wcwidth(static_cast<wchar_t>(code_point)) == 1};
  return answer.one_cell;
}

// The cell of the character at `p` of `length` bytes: a byte shows by its glyph, a valid
// UTF-8 sequence as its character when that is one cell wide.
term::Cell character_cell(const unsigned char* p, std::size_t length, Colour fg, Colour bg) {
  if (length == 1) return term::Cell{p[0], fg, bg};
  // Indexed by sequence length, 2 to 4: the payload bits of the lead byte. E2 82 AC starts as 0x2,
  // then becomes 0x82 and 0x20AC as each later byte adds 6 bits.
  constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code = p[0] & kLeadBits[length];
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (p[i] & 0x3F);
  // A wide or zero-width character would shift the rest of the row on the terminal, so the
  // replacement keeps one column per cell.
  return term::Cell{.byte = 0, .fg = fg, .bg = bg, .character = one_cell(code) ? code : kReplacement};
}

}  // namespace

int text_cells(std::string_view bytes) {
  return static_cast<int>(text::Characters::of_locale().count(bytes));
}

std::string_view first_cells(std::string_view bytes, int cells) {
  return text::Characters::of_locale().first(bytes, static_cast<std::size_t>(std::max(0, cells)));
}

std::string fitted_name(std::string_view name, int cells) {
  const int length = text_cells(name);
  // Below 3 cells there is no room for a start, the "~" and an end, so the name is simply cut.
  if (length <= cells || cells < 3) return std::string(first_cells(name, cells));
  const int end = std::min(kNameEndCells, cells / 2);
  // Counts characters but yields a byte offset, so the tail never starts inside a sequence. With
  // end = 4, a 12-character name in 8 cells keeps its first 3, "~" and its last 4.
  const std::size_t end_at = first_cells(name, length - end).size();
  return std::string(first_cells(name, cells - 1 - end)) + "~" + std::string(name.substr(end_at));
}

Canvas::Canvas(term::Grid& grid, std::optional<Point>& cursor)
    : Canvas(grid, cursor, {0, 0}, {grid.width(), grid.height()}, {0, 0, grid.width(), grid.height()},
             text::Characters::of_locale()) {}

Canvas::Canvas(term::Grid& grid, std::optional<Point>& cursor, Point origin, Size size, Rect clip,
               text::Characters characters)
    : grid_(&grid), cursor_(&cursor), origin_(origin), size_(size), clip_(clip), characters_(characters) {}

Canvas Canvas::sub(Rect r) const {
  const Point origin{origin_.x + r.x, origin_.y + r.y};
  // Only the clip shrinks when `r` sticks out of this view; origin and size stay as asked, so the
  // contents keep their positions and are cut at the edge.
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
  const std::size_t length = characters_.length_at(character, character.size(), 0);
  grid_->at(origin_.x + x, origin_.y + y) =
      character_cell(reinterpret_cast<const unsigned char*>(character.data()), length, fg, bg);
}

// Returns the view-relative column after the text, stopped at the clip's right edge, so a caller
// can continue from there. The column advances even when the row is clipped away and nothing is
// drawn.
int Canvas::text(int x, int y, std::string_view bytes, Colour fg, Colour bg) {
  const int row = origin_.y + y;
  const int right = clip_.x + clip_.width;
  const bool on_row = row >= clip_.y && row < clip_.y + clip_.height;
  if (!characters_.utf8()) {
    // One byte is one cell here, so the clipped part is skipped by arithmetic. With origin 10, x =
    // 2, a clip over columns 10 to 14 and 8 bytes, cells 12 to 14 are written and 5 is returned.
    const int first = std::max(origin_.x + x, clip_.x);
    const int end = std::min(origin_.x + x + static_cast<int>(bytes.size()), right);
    for (int at = first; on_row && at < end; ++at)
      grid_->at(at, row) = term::Cell{static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(at - origin_.x - x)]), fg, bg};
    return std::max(x, end - origin_.x);
  }
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // The row's address is taken only when the row is inside the clip, as it may otherwise lie
  // outside the grid.
  term::Cell* cells = on_row ? &grid_->at(0, row) : nullptr;
  int column = origin_.x + x;
  for (std::size_t at = 0; at < bytes.size() && column < right; ++column) {
    // Bytes below 0xC2 are ASCII or cannot begin a valid UTF-8 sequence, so they take one cell
    // without the call.
    const std::size_t length = p[at] < 0xC2 ? 1 : text::utf8_length(p + at, bytes.size() - at);
    // Characters left of the clip are still stepped over one by one, since their byte lengths
    // differ.
    if (cells != nullptr && column >= clip_.x) cells[column] = character_cell(p + at, length, fg, bg);
    at += length;
  }
  return column - origin_.x;
}

void Canvas::fill(Rect r, std::uint8_t byte, Colour fg, Colour bg) {
  const Rect area = clip_.intersect({origin_.x + r.x, origin_.y + r.y, r.width, r.height});
  if (area.empty()) return;
  const term::Cell cell{byte, fg, bg};
  for (int y = area.y; y < area.y + area.height; ++y)
    term::fill_cells(&grid_->at(area.x, y), static_cast<std::size_t>(area.width), cell);
}

void Canvas::frame(Rect r, Colour fg, Colour bg) {
  // Anything narrower or lower than 2 cells has no four separate corners, so nothing is drawn.
  if (r.width < 2 || r.height < 2) return;
  const int right = r.x + r.width - 1;
  const int bottom = r.y + r.height - 1;
  fill({r.x + 1, r.y, r.width - 2, 1}, glyph::kHorizontal, fg, bg);
  fill({r.x + 1, bottom, r.width - 2, 1}, glyph::kHorizontal, fg, bg);
  // Edges leave out the corners and the inside is untouched: a 5 x 3 frame has 3 horizontal cells
  // above and below and one row of sides.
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
  // A position outside the clip leaves the shared cursor as it was, rather than clearing it.
  if (visible(x, y)) *cursor_ = Point{origin_.x + x, origin_.y + y};
}

}  // namespace qd::tui
