#include "platform/terminal/tty/screen_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/terminal/cp437.hpp"
#include "platform/text/characters.hpp"

namespace qd::term {
namespace {

// The least a sideways shift must save, in cells not written, to be worth its sequences,
// and how many changed rows an edit is: more changed rows are a scroll, not an edit.
constexpr int kShiftMinSaving = 8;
constexpr std::size_t kMaxShiftedRows = 2;
// A run of blanks at least this long is erased rather than written.
constexpr int kMinErased = 12;
// Blanks in a shorter run are written rather than moved over.
constexpr int kMinSkipped = 6;
// What setting up a scroll costs, in cells that need not be written.
constexpr int kScrollCost = 16;
constexpr std::string_view kAnsiScrollRegion = "\x1b[%i%p1%d;%p2%dr";
constexpr std::string_view kAnsiPlace = "\x1b[%i%p1%d;%p2%dH";

// The letter of each line glyph in the DEC line-drawing set (as terminfo's acsc names
// them), and the ASCII character shown where the terminal has no such glyph.
struct LineLetter {
  char letter;
  char fallback;
};

LineLetter line_letter(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::Horizontal: return {'q', '-'};
    case LineGlyph::Vertical: return {'x', '|'};
    case LineGlyph::TopLeft: return {'l', '+'};
    case LineGlyph::TopRight: return {'k', '+'};
    case LineGlyph::BottomLeft: return {'m', '+'};
    case LineGlyph::BottomRight: return {'j', '+'};
    case LineGlyph::TeeRight: return {'t', '+'};
    case LineGlyph::TeeLeft: return {'u', '+'};
    case LineGlyph::TeeDown: return {'w', '+'};
    case LineGlyph::TeeUp: return {'v', '+'};
    case LineGlyph::Cross: return {'n', '+'};
    case LineGlyph::Shade: return {'a', ':'};
    case LineGlyph::Block: return {'0', '#'};
    case LineGlyph::Diamond: return {'`', '+'};
    case LineGlyph::Bullet: return {'~', 'o'};
    case LineGlyph::Degree: return {'f', '\''};
    case LineGlyph::PlusMinus: return {'g', '#'};
    case LineGlyph::LessEqual: return {'y', '<'};
    case LineGlyph::GreaterEqual: return {'z', '>'};
    case LineGlyph::Pi: return {'{', '*'};
    case LineGlyph::Pound: return {'}', 'f'};
    case LineGlyph::ArrowUp: return {'-', '^'};
    case LineGlyph::ArrowDown: return {'.', 'v'};
    case LineGlyph::ArrowLeft: return {',', '<'};
    case LineGlyph::ArrowRight: return {'+', '>'};
    case LineGlyph::None: break;
  }
  return {0, ' '};
}

// Appends terminfo strings, the SGR sequences among them (ESC [ digits m) merged into one:
// "\e[30m" and "\e[43m" go out as "\e[30;43m". The parameters keep their order, so the
// terminal ends in the same state.
void append_merged(std::string& out, std::initializer_list<std::string_view> pieces) {
  std::size_t open = std::string::npos;  // where the pending merged sequence starts in `out`
  for (std::string_view piece : pieces) {
    for (std::size_t i = 0; i < piece.size();) {
      if (piece[i] == '\x1b' && i + 1 < piece.size() && piece[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < piece.size() && ((piece[j] >= '0' && piece[j] <= '9') || piece[j] == ';')) ++j;
        if (j < piece.size() && piece[j] == 'm') {
          std::string_view parameters = piece.substr(i + 2, j - i - 2);
          if (parameters.empty()) parameters = "0";
          if (open == std::string::npos) {
            open = out.size();
            out += "\x1b[";
          } else {
            out.back() = ';';  // the pending sequence's final 'm'
          }
          out += parameters;
          out += 'm';
          i = j + 1;
          continue;
        }
      }
      open = std::string::npos;
      out += piece[i++];
    }
  }
}

bool is_blank(const Cell& c) { return c.byte == ' ' && c.character == 0 && c.unused == 0; }

bool rows_equal(const Cell* a, const Cell* b, int width) { return std::equal(a, a + width, b); }

int equal_cells(const Cell* a, const Cell* b, int width) {
  int n = 0;
  for (int x = 0; x < width; ++x) n += a[x] == b[x];
  return n;
}

std::uint64_t row_hash(const Cell* row, int width) {
  std::uint64_t h = 14695981039346656037ULL;
  for (int x = 0; x < width; ++x) h = (h ^ std::bit_cast<std::uint64_t>(row[x])) * 1099511628211ULL;
  return h;
}

}  // namespace

ScreenWriter::ScreenWriter(TerminalCapabilities capabilities, bool utf8)
    : caps_(std::move(capabilities)), utf8_(utf8), bell_(caps_.alert.empty() ? "\a" : caps_.alert) {
  for (int look = 0; look < 256; ++look) {
    const Colour fg = static_cast<Colour>(look >> 4);
    const Colour bg = static_cast<Colour>(look & 15);
    LookCodes& codes = looks_[static_cast<std::size_t>(look)];
    codes.style = terminal_style(fg, bg, caps_.colours);
    if (codes.style.fg >= 0) append_expanded(codes.foreground, caps_.foreground, codes.style.fg);
    if (codes.style.bg >= 0) append_expanded(codes.background, caps_.background, codes.style.bg);
    codes.blank = Cell{.byte = ' ', .fg = fg, .bg = bg};
    // Erasing leaves the background colour (bce), or, without colour, the normal look.
    codes.erasable = !codes.style.reverse && (codes.style.bg < 0 ? true : caps_.erase_in_colour);
  }
  for (int byte = 0; byte < 256; ++byte) {
    const Glyph& glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
    std::string bytes;
    text::append_utf8(bytes, glyph.unicode);
    Wide& wide = wide_[static_cast<std::size_t>(byte)];
    wide.length = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size(), wide.bytes.size()));
    std::memcpy(wide.bytes.data(), bytes.data(), wide.length);
    Narrow& narrow = narrow_[static_cast<std::size_t>(byte)];
    narrow.shown = glyph.ascii;
    if (glyph.line != LineGlyph::None) {
      const LineLetter line = line_letter(glyph.line);
      narrow.shown = line.fallback;
      const std::string& map = caps_.line_set_map;
      for (std::size_t i = 0; i + 1 < map.size() && !caps_.line_set_on.empty(); i += 2) {
        if (map[i] == line.letter) {
          narrow.shown = map[i + 1];
          narrow.line_set = true;
          break;
        }
      }
    }
  }
  can_scroll_region_ = !caps_.scroll_region.empty() && !(caps_.scroll_up_one.empty() && caps_.scroll_up.empty()) &&
                       !(caps_.scroll_down_one.empty() && caps_.scroll_down.empty());
  can_scroll_lines_ = !(caps_.insert_rows.empty() && caps_.insert_row.empty()) &&
                      !(caps_.delete_rows.empty() && caps_.delete_row.empty());
  can_shift_cells_ = !(caps_.insert_chars.empty() && caps_.insert_char.empty()) &&
                     !(caps_.delete_chars.empty() && caps_.delete_char.empty());
  // Where a write in the last column of the region's bottom row cannot scroll it (xenl) and
  // a crash can reset it without knowing the screen's height, the region stays set between
  // scrolls: the next scroll of the same rows needs no sequences to set it.
  keep_region_ = can_scroll_region_ && caps_.wrap_glitch && caps_.scroll_region == kAnsiScrollRegion;
  normal_ends_line_set_ = !caps_.line_set_off.empty() && caps_.normal.find(caps_.line_set_off) != std::string::npos;
}

void ScreenWriter::forget() {
  known_ = false;
  look_ = kUnknown;
  line_set_ = -1;
  cursor_y_ = cursor_x_ = -1;
  wrap_pending_ = false;
  region_top_ = region_bottom_ = -1;
}

void ScreenWriter::enter(std::string& out) {
  out += caps_.screen_on;
  if (!utf8_) out += caps_.line_set_enable;
  out += caps_.keypad_off;  // the cursor keys in their normal mode, whatever a child left
  out += caps_.cursor_off;
  forget();
  cursor_visible_ = caps_.cursor_off.empty() ? -1 : 0;
}

void ScreenWriter::leave(std::string& out) {
  to_normal(out);
  if (!utf8_ && line_set_ != 0) out += caps_.line_set_off;
  // The region may have been kept through a resize: the ANSI reset needs no height.
  if (can_scroll_region_ && (region_top_ != 0 || region_bottom_ != height_ - 1)) {
    if (caps_.scroll_region == kAnsiScrollRegion) {
      out += "\x1b[r";
    } else if (region_top_ >= 0) {
      append_expanded(out, caps_.scroll_region, 0, height_ - 1);
    }
  }
  out += caps_.cursor_on;
  if (height_ > 0) append_expanded(out, caps_.place, height_ - 1, 0);
  out += caps_.screen_off;
  forget();
  cursor_visible_ = -1;
}

std::string ScreenWriter::emergency_reset() const {
  std::string out = caps_.normal;
  if (!utf8_) out += caps_.line_set_off;
  if (caps_.scroll_region == kAnsiScrollRegion) out += "\x1b[r";
  out += caps_.cursor_on;
  out += caps_.screen_off;
  return out;
}

void ScreenWriter::clear_screen(int width, int height, std::string& out) {
  width_ = width;
  height_ = height;
  to_normal(out);  // a terminal with bce would clear in the last colours
  reset_region(out);
  out += caps_.clear;
  cursor_y_ = cursor_x_ = 0;
  wrap_pending_ = false;
}

void ScreenWriter::reset_region(std::string& out) {
  if (can_scroll_region_) {
    if (region_top_ == 0 && region_bottom_ == height_ - 1) return;
    append_expanded(out, caps_.scroll_region, 0, height_ - 1);
    cursor_y_ = cursor_x_ = -1;  // setting the region moves the cursor
  }
  region_top_ = 0;
  region_bottom_ = height_ - 1;
}

void ScreenWriter::notice(std::string_view text, int width, int height, std::string& out) {
  clear_screen(width, height, out);
  text = text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
  move_to(height / 2, (width - static_cast<int>(text.size())) / 2, out);
  out += text;
  cursor_x_ = -1;
  set_cursor_visible(false, out);
  known_ = false;  // the next frame starts from a clear screen
}

void ScreenWriter::update(const Grid& wanted, std::optional<Point> cursor, int width, int height, std::string& out) {
  const bool repaint = !known_ || width != width_ || height != height_ || shown_.width() != wanted.width() ||
                       shown_.height() != wanted.height();
  if (repaint) {
    clear_screen(width, height, out);
    shown_ = Grid(wanted.width(), wanted.height(), kMovedInCell);
    known_ = true;
  } else {
    scroll_rows(wanted, out);
    shift_cells(wanted, out);
  }
  const int w = wanted.width();
  const bool placed = cursor && Rect{0, 0, wanted.width(), wanted.height()}.contains(*cursor);
  const auto draw_changes = [&](int y) {
    const Cell* want = &wanted.at(0, y);
    const Cell* have = &shown_.at(0, y);
    int first = 0;
    while (first < w && want[first] == have[first]) ++first;
    if (first == w) return;
    int last = w - 1;
    while (want[last] == have[last]) --last;
    draw_row(wanted, y, first, last, out);
  };
  // The cursor's row goes last, so that the cursor has only a few columns to go at the end.
  for (int y = 0; y < wanted.height(); ++y) {
    if (!placed || y != cursor->y) draw_changes(y);
  }
  if (placed) draw_changes(cursor->y);
  if (placed) {
    move_to(cursor->y, cursor->x, out);
    set_cursor_visible(true, out);
  } else {
    set_cursor_visible(false, out);
  }
}

// Rows of the new frame that the terminal shows already, a few rows up or down (text
// scrolled by a line or a few), are moved there by the terminal; then only the cells that
// differ from the moved rows are written. The shift chosen is the one most changed rows
// agree on; the rows it moves are the run where it saves the most cells.
void ScreenWriter::scroll_rows(const Grid& wanted, std::string& out) {
  if (!can_scroll_region_ && !can_scroll_lines_) return;
  const int w = wanted.width();
  const int h = wanted.height();
  std::vector<std::uint64_t> wanted_hash(static_cast<std::size_t>(h));
  std::vector<std::uint64_t> shown_hash(static_cast<std::size_t>(h));
  int changed = 0;
  for (int y = 0; y < h; ++y) {
    const Cell* want = &wanted.at(0, y);
    const Cell* have = &shown_.at(0, y);
    if (!rows_equal(want, have, w)) ++changed;
  }
  if (changed <= static_cast<int>(kMaxShiftedRows)) return;
  for (int y = 0; y < h; ++y) {
    wanted_hash[static_cast<std::size_t>(y)] = row_hash(&wanted.at(0, y), w);
    shown_hash[static_cast<std::size_t>(y)] = row_hash(&shown_.at(0, y), w);
  }
  // votes[by + h]: changed rows that the terminal shows `by` rows further down.
  std::vector<int> votes(static_cast<std::size_t>(2 * h));
  for (int y = 0; y < h; ++y) {
    const std::uint64_t want = wanted_hash[static_cast<std::size_t>(y)];
    if (want == shown_hash[static_cast<std::size_t>(y)]) continue;
    for (int from = 0; from < h; ++from) {
      if (from != y && shown_hash[static_cast<std::size_t>(from)] == want) ++votes[static_cast<std::size_t>(from - y + h)];
    }
  }
  int by = 0;
  for (int d = 1; d < h; ++d) {
    for (int s : {d, -d}) {
      if (votes[static_cast<std::size_t>(s + h)] > (by == 0 ? 0 : votes[static_cast<std::size_t>(by + h)])) by = s;
    }
  }
  if (by == 0) return;
  // The run of rows [first, last] whose cells the move makes right, less those it spoils.
  int best = 0, first = 0, last = -1;
  int sum = 0, start = 0;
  for (int y = std::max(0, -by); y < std::min(h, h - by); ++y) {
    const Cell* want = &wanted.at(0, y);
    const int gain = equal_cells(want, &shown_.at(0, y + by), w) - equal_cells(want, &shown_.at(0, y), w);
    if (sum <= 0) {
      sum = 0;
      start = y;
    }
    sum += gain;
    if (sum > best) best = sum, first = start, last = y;
  }
  if (last < first) return;
  // The rows the move leaves blank lose what they showed.
  const int n = std::abs(by);
  const int top = by > 0 ? first : first - n;
  const int bottom = by > 0 ? last + n : last;
  for (int y = by > 0 ? last + 1 : top; y < (by > 0 ? bottom + 1 : first); ++y) {
    best -= equal_cells(&wanted.at(0, y), &shown_.at(0, y), w);
  }
  if (best <= kScrollCost) return;
  apply_scroll(wanted, top, bottom, by, out);
}

// Scrolls rows [top, bottom] by `by` (positive: up, the rows below coming up) and records it
// in shown_. The rows that come in blank get the look most of their blank cells want, where
// the terminal erases in colour and the rows span it; otherwise the normal look.
void ScreenWriter::apply_scroll(const Grid& wanted, int top, int bottom, int by, std::string& out) {
  const int n = std::abs(by);
  const int blank_from = by > 0 ? bottom - n + 1 : top;
  Cell blank = kMovedInCell;
  bool coloured = false;
  if (can_scroll_region_ && caps_.erase_in_colour && wanted.width() == width_) {
    // What each look's blanks would save: runs long enough to move over, and a run that
    // ends the row, which needs no move after it.
    std::array<int, 256> saved{};
    const int w = wanted.width();
    for (int y = blank_from; y < blank_from + n; ++y) {
      const Cell* row = &wanted.at(0, y);
      for (int x = 0; x < w;) {
        int end = x + 1;
        while (end < w && row[end] == row[x]) ++end;
        if (is_blank(row[x]) && (end == w || end - x >= kMinSkipped)) {
          saved[static_cast<std::size_t>(look_of(row[x]))] += end - x;
        }
        x = end;
      }
    }
    // Another look than the present one costs a change of colours first.
    const auto worth = [&](int look) { return saved[static_cast<std::size_t>(look)] - (look == look_ ? 0 : kMinSkipped); };
    int most = look_ >= 0 ? look_ : 0;
    for (int look = 0; look < 256; ++look) {
      if (worth(look) > worth(most)) most = look;
    }
    if (looks_[static_cast<std::size_t>(most)].erasable && (worth(most) > 0 || most == look_)) {
      set_look(most, out);
      blank = looks_[static_cast<std::size_t>(most)].blank;
      coloured = true;
    }
  }
  if (!coloured) to_normal(out);
  if (can_scroll_region_) {
    if (region_top_ != top || region_bottom_ != bottom) {
      append_expanded(out, caps_.scroll_region, top, bottom);
      region_top_ = top;
      region_bottom_ = bottom;
      cursor_y_ = cursor_x_ = -1;  // setting the region moves the cursor
    }
    // The scroll works from any column of the region's edge row.
    const int edge = by > 0 ? bottom : top;
    move_to(edge, cursor_y_ == edge && cursor_x_ >= 0 && !wrap_pending_ ? cursor_x_ : 0, out);
    if (by > 0) {
      append_repeated(caps_.scroll_up, caps_.scroll_up_one, n, out);
    } else {
      append_repeated(caps_.scroll_down, caps_.scroll_down_one, n, out);
    }
    if (!keep_region_) reset_region(out);
  } else {
    // Deleting lines pulls up every row below; inserting them again at the bottom of the
    // moved rows puts those below back.
    const auto remove = [&](int y) {
      move_to(y, 0, out);
      append_repeated(caps_.delete_rows, caps_.delete_row, n, out);
      cursor_y_ = cursor_x_ = -1;
    };
    const auto insert = [&](int y) {
      move_to(y, 0, out);
      append_repeated(caps_.insert_rows, caps_.insert_row, n, out);
      cursor_y_ = cursor_x_ = -1;
    };
    if (by > 0) {
      remove(top);
      if (bottom < height_ - 1) insert(bottom - n + 1);
    } else {
      if (bottom < height_ - 1) remove(bottom - n + 1);
      insert(top);
    }
  }
  const int w = shown_.width();
  if (by > 0) {
    for (int y = top; y <= bottom - n; ++y) std::copy_n(&shown_.at(0, y + n), w, &shown_.at(0, y));
  } else {
    for (int y = bottom; y >= top + n; --y) std::copy_n(&shown_.at(0, y - n), w, &shown_.at(0, y));
  }
  for (int y = blank_from; y < blank_from + n; ++y) fill_cells(&shown_.at(0, y), static_cast<std::size_t>(w), blank);
}

// An edit changes a row or two: cells after an insert or a delete are shifted by the
// terminal and only the cells that still differ are written.
void ScreenWriter::shift_cells(const Grid& wanted, std::string& out) {
  if (!can_shift_cells_) return;
  std::array<int, kMaxShiftedRows> changed{};
  std::size_t count = 0;
  for (int y = 0; y < wanted.height(); ++y) {
    if (rows_equal(&wanted.at(0, y), &shown_.at(0, y), wanted.width())) continue;
    if (count == kMaxShiftedRows) return;
    changed[count++] = y;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (const auto shift = find_cell_shift(wanted, shown_, changed[i], kShiftMinSaving)) {
      emit_cell_shift(changed[i], *shift, out);
    }
  }
}

// Cells beyond the moved run stay in place: what the insert pushes out of the run is deleted
// first (or what the delete pulls in is pushed back after), unless the run ends the row.
// The cells that come in are marked unknown, whatever colour the terminal gave them.
void ScreenWriter::emit_cell_shift(int y, const CellShift& s, std::string& out) {
  const int count = std::abs(s.by);
  const bool keep_rest = s.last + 1 < width_;
  const auto remove = [&](int x) {
    move_to(y, x, out);
    append_repeated(caps_.delete_chars, caps_.delete_char, count, out);
  };
  const auto insert = [&](int x) {
    move_to(y, x, out);
    append_repeated(caps_.insert_chars, caps_.insert_char, count, out);
  };
  if (s.by < 0) {
    remove(s.first);
    if (keep_rest) insert(s.last - count + 1);
  } else {
    if (keep_rest) remove(s.last - count + 1);
    insert(s.first);
  }
  apply(shown_, y, s);
}

void ScreenWriter::draw_row(const Grid& wanted, int y, int first, int last, std::string& out) {
  const Cell* want = &wanted.at(0, y);
  Cell* have = &shown_.at(0, y);
  const bool corner = y == height_ - 1 && caps_.auto_margin && !caps_.wrap_glitch && wanted.width() == width_;
  for (int x = first; x <= last;) {
    if (want[x] == have[x]) {
      ++x;
      continue;
    }
    if (corner && x >= width_ - 2) {
      write_corner(wanted, y, out);
      return;
    }
    const int look = look_of(want[x]);
    if (is_blank(want[x]) && looks_[static_cast<std::size_t>(look)].erasable && !caps_.erase_cells.empty()) {
      int end = x + 1;
      while (end < wanted.width() && want[end] == want[x]) ++end;
      if (end - x >= kMinErased) {
        move_to(y, x, out);
        set_look(look, out);
        append_expanded(out, caps_.erase_cells, end - x);
        std::fill(have + x, have + end, want[x]);
        x = end;
        continue;
      }
    }
    if (cursor_y_ != y || cursor_x_ != x || wrap_pending_) {
      // A few unchanged cells before this one are written again where that is shorter
      // than moving over them.
      bool rewrite = cursor_y_ == y && !wrap_pending_ && cursor_x_ >= 0 && cursor_x_ < x;
      std::size_t bytes = 0;
      for (int g = cursor_x_; rewrite && g < x; ++g) {
        const Cell& c = want[g];
        if (look_of(c) != look_) {
          rewrite = false;
        } else if (utf8_) {
          bytes += c.character != 0 ? 4 : wide_[c.byte].length;
        } else {
          rewrite = c.character == 0 && narrow_[c.byte].line_set == (line_set_ == 1);
          ++bytes;
        }
      }
      plan_move(y, x);
      if (rewrite && bytes <= best_.size()) {
        for (int g = cursor_x_; g < x; ++g) write_cell(want[g], g, y, out);
      } else {
        take_move(y, x, out);
      }
    }
    write_cell(want[x], x, y, out);
    ++x;
  }
}

void ScreenWriter::write_cell(const Cell& cell, int x, int y, std::string& out) {
  set_look(look_of(cell), out);
  append_glyph(cell, out);
  shown_.at(x, y) = cell;
  if (x < width_ - 1) {
    cursor_x_ = x + 1;
  } else if (caps_.auto_margin && caps_.wrap_glitch) {
    wrap_pending_ = true;
  } else {
    // Terminfo says the cursor wraps at once or stays, but emulators given such a
    // terminal type mostly hold it in the last column: the next move is absolute.
    cursor_y_ = cursor_x_ = -1;
  }
}

// The bottom right cell of a terminal that scrolls as soon as it is written (am without
// xenl): its glyph is written one to the left and pushed into place by inserting the glyph
// before it. Without insert-character it stays as it is.
void ScreenWriter::write_corner(const Grid& wanted, int y, std::string& out) {
  const int x = width_ - 2;
  const Cell& before = wanted.at(x, y);
  const Cell& corner = wanted.at(x + 1, y);
  if (caps_.insert_char.empty() && caps_.insert_chars.empty()) {
    if (!(shown_.at(x, y) == before)) {
      move_to(y, x, out);
      write_cell(before, x, y, out);
    }
    shown_.at(x + 1, y) = corner;
    return;
  }
  move_to(y, x, out);
  set_look(look_of(corner), out);
  append_glyph(corner, out);
  cursor_x_ = x + 1;
  move_to(y, x, out);
  append_repeated(caps_.insert_chars, caps_.insert_char, 1, out);
  write_cell(before, x, y, out);
  shown_.at(x + 1, y) = corner;
}

void ScreenWriter::append_glyph(const Cell& cell, std::string& out) {
  if (utf8_) {
    // A character of UTF-8 text shows as itself; every other cell by the code page's glyph.
    if (cell.character != 0) {
      text::append_utf8(out, cell.character);
    } else {
      const Wide& glyph = wide_[cell.byte];
      out.append(glyph.bytes.data(), glyph.length);
    }
    return;
  }
  // Cells of UTF-8 characters are made only under a UTF-8 locale; were one to come, it shows as '?'.
  const Narrow& glyph = cell.character != 0 ? Narrow{'?', false} : narrow_[cell.byte];
  set_line_set(glyph.line_set, out);
  out += glyph.shown;
}

// Bold and reverse can only be turned off by going back to the normal look (sgr0), after
// which the colours are set again.
void ScreenWriter::set_look(int look, std::string& out) {
  if (look == look_) return;
  const LookCodes& want = looks_[static_cast<std::size_t>(look)];
  const TerminalStyle none{};
  const TerminalStyle& have = look_ >= 0 ? looks_[static_cast<std::size_t>(look_)].style : none;
  if (look_ != kUnknown && want.style == have) {
    look_ = look;
    return;
  }
  const bool reset = look_ == kUnknown || (have.bold && !want.style.bold) || (have.reverse && !want.style.reverse) ||
                     (want.style.fg < 0 && have.fg >= 0) || (want.style.bg < 0 && have.bg >= 0);
  const TerminalStyle& from = reset ? none : have;
  append_merged(out, {reset ? std::string_view(caps_.normal) : std::string_view(),
                      want.style.bold && !from.bold ? std::string_view(caps_.bold) : std::string_view(),
                      want.style.reverse && !from.reverse ? std::string_view(caps_.reverse) : std::string_view(),
                      want.style.fg != from.fg ? std::string_view(want.foreground) : std::string_view(),
                      want.style.bg != from.bg ? std::string_view(want.background) : std::string_view()});
  if (reset && normal_ends_line_set_) line_set_ = 0;
  look_ = look;
}

void ScreenWriter::to_normal(std::string& out) {
  if (look_ == kNormal) return;
  out += caps_.normal;
  if (normal_ends_line_set_) line_set_ = 0;
  look_ = kNormal;
}

void ScreenWriter::set_line_set(bool on, std::string& out) {
  if (line_set_ == static_cast<int>(on)) return;
  out += on ? caps_.line_set_on : caps_.line_set_off;
  line_set_ = on;
}

void ScreenWriter::set_cursor_visible(bool visible, std::string& out) {
  if (cursor_visible_ == static_cast<int>(visible)) return;
  out += visible ? caps_.cursor_on : caps_.cursor_off;
  cursor_visible_ = visible;
}

bool ScreenWriter::down_is_safe() const {
  // A line feed on the bottom row of the scroll region scrolls it.
  return !caps_.down_one.empty() && region_bottom_ >= 0 && cursor_y_ != region_bottom_ && cursor_y_ < height_ - 1;
}

void ScreenWriter::move_to(int y, int x, std::string& out) {
  if (cursor_y_ == y && cursor_x_ == x && !wrap_pending_) return;
  plan_move(y, x);
  take_move(y, x, out);
}

void ScreenWriter::take_move(int y, int x, std::string& out) {
  if (!caps_.move_in_looks && look_ >= 0) {
    const TerminalStyle& style = looks_[static_cast<std::size_t>(look_)].style;
    if (style.bold || style.reverse) to_normal(out);
  }
  out += best_;
  cursor_y_ = y;
  cursor_x_ = x;
  wrap_pending_ = false;
}

// The shortest of the ways the terminal offers to the cell, into best_: an absolute place,
// or a row and then a column (absolute, or a few steps), or a line feed.
void ScreenWriter::plan_move(int y, int x) {
  best_.clear();
  if (x == 0 && caps_.place == kAnsiPlace) {
    // ESC [ row H: a column left out is the first (ECMA-48's default).
    best_ = "\x1b[";
    best_ += std::to_string(y + 1);
    best_ += 'H';
  } else {
    append_expanded(best_, caps_.place, y, x);
  }
  if (cursor_y_ < 0 || cursor_x_ < 0) return;
  const auto consider = [&](std::string_view row_move, int from_x, bool pending) {
    scratch_.assign(row_move);
    if (!column_move(from_x, x, pending, scratch_)) return;
    if (scratch_.size() < best_.size()) best_.swap(scratch_);
  };
  if (cursor_y_ == y) {
    consider({}, cursor_x_, wrap_pending_);
    return;
  }
  if (!caps_.row.empty()) {
    row_.clear();
    append_expanded(row_, caps_.row, y);
    consider(row_, cursor_x_, wrap_pending_);
  }
  if (y == cursor_y_ + 1 && down_is_safe()) {
    // A line feed right after the last column may be swallowed (xenl): a carriage return
    // goes first there.
    if (!wrap_pending_) consider(caps_.down_one, cursor_x_, false);
    if (!caps_.line_start.empty()) {
      row_.assign(caps_.line_start);
      row_ += caps_.down_one;
      consider(row_, 0, false);
    }
  }
}

// Appends the shortest move within a row from column `from` to `to`; false when there is no
// sure one. After the last column was written (`pending`) only absolute moves are sure.
bool ScreenWriter::column_move(int from, int to, bool pending, std::string& s) {
  if (from == to && !pending) return true;
  const std::size_t start = s.size();
  std::size_t best = std::string::npos;
  std::string& candidate = column_;
  const auto keep = [&] {
    if (!candidate.empty() && candidate.size() < best) {
      best = candidate.size();
      s.resize(start);
      s += candidate;
    }
  };
  if (to == 0 && !caps_.line_start.empty()) {
    candidate.assign(caps_.line_start);
    keep();
  }
  if (!caps_.column.empty()) {
    candidate.clear();
    append_expanded(candidate, caps_.column, to);
    keep();
  }
  if (!pending && to > from && !caps_.right.empty()) {
    candidate.clear();
    append_expanded(candidate, caps_.right, to - from);
    keep();
  }
  if (!pending && to < from) {
    const int n = from - to;
    if (n <= 4 && !caps_.left_one.empty()) {
      candidate.clear();
      for (int i = 0; i < n; ++i) candidate += caps_.left_one;
      keep();
    }
    if (!caps_.left.empty()) {
      candidate.clear();
      append_expanded(candidate, caps_.left, n);
      keep();
    }
  }
  return best != std::string::npos;
}

void ScreenWriter::append_repeated(const std::string& with_count, const std::string& single, int count,
                                   std::string& out) {
  if (!with_count.empty() && (count > 1 || single.empty())) {
    append_expanded(out, with_count, count);
  } else {
    for (int i = 0; i < count; ++i) out += single;
  }
}

}  // namespace qd::term
