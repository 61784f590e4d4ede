#include "platform/terminal/tty/screen_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "platform/terminal/tty/erase_look.hpp"

namespace qd::term {
namespace {

// How many changed rows an edit is: more changed rows are a scroll, not an edit.
constexpr std::size_t kMaxShiftedRows = 2;

bool rows_equal(const Cell* a, const Cell* b, int width) { return std::equal(a, a + width, b); }

}  // namespace

ScreenWriter::ScreenWriter(TerminalCapabilities capabilities, bool utf8)
    : caps_(std::move(capabilities)),
      bell_(caps_.alert.empty() ? "\a" : caps_.alert),
      mode_reset_(mode_reset(caps_)),
      looks_(caps_),
      glyphs_(caps_, utf8),
      moves_(caps_) {
  can_scroll_region_ = !caps_.scroll_region.empty() && !(caps_.scroll_up_one.empty() && caps_.scroll_up.empty()) &&
                       !(caps_.scroll_down_one.empty() && caps_.scroll_down.empty());
  can_scroll_lines_ = !(caps_.insert_rows.empty() && caps_.insert_row.empty()) &&
                      !(caps_.delete_rows.empty() && caps_.delete_row.empty());
  can_shift_cells_ = !(caps_.insert_chars.empty() && caps_.insert_char.empty()) &&
                     !(caps_.delete_chars.empty() && caps_.delete_char.empty());
  costs_ = writer_costs(caps_, can_scroll_lines_);
}

void ScreenWriter::forget() {
  known_ = false;
  looks_.forget();
  cursor_ = {};
  region_.reset();
}

void ScreenWriter::enter(std::string& out) {
  // The alternate screen saves the cursor for the way back: where it is, not moved home.
  out += mode_reset_.in_place;
  out += caps_.screen_on;
  out += mode_reset_.homing;
  set_modes(out);
}

void ScreenWriter::reset(std::string& out) {
  out += mode_reset_.in_place;
  out += mode_reset_.homing;
  set_modes(out);
}

void ScreenWriter::set_modes(std::string& out) {
  if (!glyphs_.utf8()) out += caps_.line_set_enable;
  out += caps_.keypad_off;  // the cursor keys in their normal mode, whatever a child left
  out += caps_.cursor_off;
  forget();
  looks_.normal_sent();  // the modes set back began with sgr0
  // The VT100 modes were set back with the whole screen as the region.
  if (caps_.scroll_region == kAnsiScrollRegion) region_ = Region{.top = 0, .bottom = kToLastRow};
  if (!caps_.cursor_off.empty()) cursor_visible_ = false;
}

void ScreenWriter::leave(std::string& out) {
  looks_.to_normal(out);
  if (!glyphs_.utf8() && looks_.line_set() != 0) out += caps_.line_set_off;
  if (can_scroll_region_ && !region_is_whole()) out += whole_region_;
  out += caps_.cursor_on;
  if (caps_.screen_off.empty()) {
    out += caps_.clear;  // no alternate screen to go back to: the frame goes
  } else if (height_ > 0) {
    append_expanded(out, caps_.place, height_ - 1, 0);
  }
  out += caps_.screen_off;
  forget();
  cursor_visible_.reset();
}

std::string ScreenWriter::emergency_reset() const {
  std::string out = caps_.normal;
  if (!glyphs_.utf8()) out += caps_.line_set_off;
  if (caps_.scroll_region == kAnsiScrollRegion) out += "\x1b[r";
  out += caps_.cursor_on;
  out += caps_.screen_off;
  return out;
}

void ScreenWriter::clear_screen(int width, int height, std::optional<int> look, std::string& out) {
  if (height != height_ || whole_region_.empty()) {
    whole_region_.clear();
    if (caps_.scroll_region == kAnsiScrollRegion) {
      whole_region_ = "\x1b[r";  // the whole screen, by ECMA-48's defaults
    } else if (can_scroll_region_) {
      append_expanded(whole_region_, caps_.scroll_region, 0, height - 1);
    }
  }
  width_ = width;
  height_ = height;
  set_blank_look(look, out);  // a terminal with bce clears in the present colours
  reset_region(out);
  out += caps_.clear;
  cursor_ = {.y = 0, .x = 0};
}

bool ScreenWriter::region_is_whole() const {
  return region_ && region_->top == 0 && (region_->bottom == kToLastRow || region_->bottom == height_ - 1);
}

void ScreenWriter::reset_region(std::string& out) {
  if (region_is_whole()) return;
  if (can_scroll_region_) {
    out += whole_region_;
    cursor_ = {};  // setting the region moves the cursor
  }
  region_ = Region{.top = 0, .bottom = height_ - 1};
}

// A terminal that erases in colour is cleared in the look most of the frame's blanks want, so
// that they need no writing, where that leaves the cells outside the frame right: the frame
// spans the terminal's width, and the rows below it are erased again in the normal look.
void ScreenWriter::clear_for(const Grid& wanted, int width, int height, std::string& out) {
  std::optional<int> look;
  if (caps_.erase_in_colour && wanted.width() == width &&
      (wanted.height() == height || !caps_.erase_below.empty())) {
    look = erase_look(wanted, 0, wanted.height(), looks_, costs_.skip_run);
    // The clear homes the cursor, which ends bold where moves do not keep it: its blanks are
    // erased in the dark text colour (never bold) instead, which shows the same.
    if (look && looks_.style(*look).bold && !caps_.move_in_looks) *look &= 0x0F;
  }
  clear_screen(width, height, look, out);
  shown_ = Grid(wanted.width(), wanted.height(), kMovedInCell);
  if (!look) return;
  for (int y = 0; y < wanted.height(); ++y) erased_row(wanted, y, *look);
  if (wanted.height() < height) {
    move_to(wanted.height(), 0, out);
    looks_.to_normal(out);
    out += caps_.erase_below;
  }
}

void ScreenWriter::notice(std::string_view text, int width, int height, std::string& out) {
  clear_screen(width, height, std::nullopt, out);
  text = text.substr(0, static_cast<std::size_t>(std::max(width, 0)));
  move_to(height / 2, (width - static_cast<int>(text.size())) / 2, out);
  out += text;
  cursor_.x = -1;
  set_cursor_visible(false, out);
  known_ = false;  // the next frame starts from a clear screen
}

void ScreenWriter::update(const Grid& wanted, std::optional<Point> cursor, int width, int height, std::string& out) {
  const bool repaint = !known_ || width != width_ || height != height_ || shown_.width() != wanted.width() ||
                       shown_.height() != wanted.height();
  if (repaint) {
    clear_for(wanted, width, height, out);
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

void ScreenWriter::scroll_rows(const Grid& wanted, std::string& out) {
  if (!can_scroll_region_ && !can_scroll_lines_) return;
  const auto scroll = find_row_scroll(wanted, shown_, static_cast<int>(kMaxShiftedRows), costs_.scroll_setup);
  if (!scroll) return;
  // The rows that come in blank get the look most of their blank cells want, where the
  // terminal erases in colour and the rows span it; otherwise the normal look.
  std::optional<int> blank_look;
  if (caps_.erase_in_colour && wanted.width() == width_) {
    blank_look = erase_look(wanted, scroll->blank_from(), scroll->blank_rows(), looks_, costs_.skip_run);
  }
  if (can_scroll_lines_) {
    scroll_by_lines(*scroll, blank_look, out);
  } else {
    scroll_by_region(*scroll, blank_look, out);
  }
  record_scroll(wanted, *scroll, blank_look);
}

// The look goes after the cursor's move: without msgr the move may have to end it.
void ScreenWriter::set_blank_look(std::optional<int> blank_look, std::string& out) {
  if (blank_look) {
    looks_.set(*blank_look, out);
  } else {
    looks_.to_normal(out);
  }
}

// Deleting lines pulls up every row below; inserting as many at the bottom of the moved rows
// puts those below back (the lines deleted at the bottom of the screen fall off it again).
// Nothing is left set: a program stopped or killed between the two leaves a screen to redraw,
// not a mode.
void ScreenWriter::scroll_by_lines(const RowScroll& scroll, std::optional<int> blank_look, std::string& out) {
  const auto [top, bottom, by] = scroll;
  const int n = scroll.blank_rows();
  const auto at_row = [&](int y, const std::string& counted, const std::string& single) {
    move_to(y, 0, out);
    set_blank_look(blank_look, out);
    append_counted(out, counted, single, n);
    cursor_ = {.y = y, .x = 0};
  };
  const auto remove = [&](int y) { at_row(y, caps_.delete_rows, caps_.delete_row); };
  const auto insert = [&](int y) { at_row(y, caps_.insert_rows, caps_.insert_row); };
  if (by > 0) {
    remove(top);
    if (bottom < height_ - 1) insert(bottom - n + 1);
  } else {
    if (bottom < height_ - 1) remove(bottom - n + 1);
    insert(top);
  }
}

// For terminals that cannot delete and insert lines: the region is set to the rows, scrolled,
// and set back to the whole screen at once, so that no region outlives the frame.
void ScreenWriter::scroll_by_region(const RowScroll& scroll, std::optional<int> blank_look, std::string& out) {
  const auto [top, bottom, by] = scroll;
  const int n = scroll.blank_rows();
  if (!region_ || region_->top != top || region_->bottom != bottom) {
    append_expanded(out, caps_.scroll_region, top, bottom);
    region_ = Region{.top = top, .bottom = bottom};
    cursor_ = {};  // setting the region moves the cursor
  }
  const std::string& counted = by > 0 ? caps_.scroll_up : caps_.scroll_down;
  const std::string& single = by > 0 ? caps_.scroll_up_one : caps_.scroll_down_one;
  const char final = by > 0 ? 'S' : 'T';
  // ECMA-48's SU and SD scroll the region wherever the cursor is; ind and ri work from any
  // column of the region's edge row.
  const bool anywhere = counted == std::string("\x1b[%p1%d") + final;
  if (!anywhere && single != std::string("\x1b[") + final) {
    const int edge = by > 0 ? bottom : top;
    move_to(edge, cursor_.y == edge && cursor_.x >= 0 && !cursor_.wrap_pending ? cursor_.x : 0, out);
  }
  set_blank_look(blank_look, out);
  if (anywhere) {
    append_counted(out, counted, n);
  } else {
    append_counted(out, counted, single, n);
  }
  reset_region(out);
}

// What the terminal shows after the scroll: the rows moved, and blanks where they came in,
// taken as the wanted blanks that show the same.
void ScreenWriter::record_scroll(const Grid& wanted, const RowScroll& scroll, std::optional<int> blank_look) {
  const auto [top, bottom, by] = scroll;
  const int n = scroll.blank_rows();
  const int w = shown_.width();
  if (by > 0) {
    for (int y = top; y <= bottom - n; ++y) std::copy_n(&shown_.at(0, y + n), w, &shown_.at(0, y));
  } else {
    for (int y = bottom; y >= top + n; --y) std::copy_n(&shown_.at(0, y - n), w, &shown_.at(0, y));
  }
  for (int y = scroll.blank_from(); y < scroll.blank_from() + n; ++y) erased_row(wanted, y, blank_look);
}

// Row `y` as erasing it in `look` leaves it: blanks of that look, each taken as the wanted
// blank that shows the same; without a look, blanks of a colour not known.
void ScreenWriter::erased_row(const Grid& wanted, int y, std::optional<int> look) {
  Cell* row = &shown_.at(0, y);
  const int w = shown_.width();
  fill_cells(row, static_cast<std::size_t>(w), look ? looks_.blank(*look) : kMovedInCell);
  if (!look) return;
  for (int x = 0; x < w; ++x) {
    const Cell& want = wanted.at(x, y);
    if (LookEncoder::is_blank(want) && looks_.same_blank(*look, LookEncoder::look_of(want))) row[x] = want;
  }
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
    if (const auto shift = find_cell_shift(wanted, shown_, changed[i], costs_.shift_setup + 1)) {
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
    append_counted(out, caps_.delete_chars, caps_.delete_char, count);
  };
  const auto insert = [&](int x) {
    move_to(y, x, out);
    append_counted(out, caps_.insert_chars, caps_.insert_char, count);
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
    const int look = LookEncoder::look_of(want[x]);
    if (LookEncoder::is_blank(want[x]) && looks_.erasable(look) && !caps_.erase_cells.empty()) {
      int end = x + 1;
      while (end < wanted.width() && want[end] == want[x]) ++end;
      if (end - x > costs_.erase_run) {
        move_to(y, x, out);
        looks_.set(look_ahead(want, x, last + 1), out);
        append_expanded(out, caps_.erase_cells, end - x);
        std::fill(have + x, have + end, want[x]);
        x = end;
        continue;
      }
    }
    if (cursor_.y != y || cursor_.x != x || cursor_.wrap_pending) {
      // A few unchanged cells before this one are written again where that is shorter
      // than moving over them: in the present look, or, blanks that show the same in the
      // look this cell needs, in that look, whose change is due anyway.
      const int next = looks_.look_for(want[x]);
      bool present = cursor_.y == y && !cursor_.wrap_pending && cursor_.x >= 0 && cursor_.x < x;
      bool ahead = present;
      std::size_t bytes = 0;
      for (int g = cursor_.x; (present || ahead) && g < x; ++g) {
        const bool plain = glyphs_.cost(want[g], looks_.line_set(), bytes);
        present = present && plain && looks_.look_for(want[g]) == looks_.current();
        ahead = ahead && plain && looks_.writes_in(want[g], next);
      }
      const std::string& move = plan_move(y, x);
      if ((present || ahead) && bytes <= move.size()) {
        if (!present) looks_.set(next, out);
        for (int g = cursor_.x; g < x; ++g) write_cell(want[g], g, y, out);
      } else {
        take_move(move, y, x, out);
      }
    }
    x = write_run(want, x, last + 1, y, out);
  }
}

// The cell at `x`, and the cells after it (up to `end`) that are the same, as one glyph and
// a repeat where the terminal has one and it is shorter than the glyphs. A glyph of one
// ASCII byte outside the line-drawing set is repeated, as curses does: tmux repeats no other;
// a glyph of several UTF-8 bytes only where the terminal is known to repeat it.
// The repeat stays off the last two columns: libvterm (and the terminals built on it) takes
// a repeat that ends in the last but one column as filling the row, and wraps the next glyph.
int ScreenWriter::write_run(const Cell* want, int x, int end, int y, std::string& out) {
  looks_.set(look_ahead(want, x, end), out);
  write_cell(want[x], x, y, out);
  if (!costs_.repeat) return x + 1;
  const int limit = std::min(end, width_ - 2);
  int run_end = x + 1;
  while (run_end < limit && want[run_end] == want[x]) ++run_end;
  const int more = run_end - x - 1;
  std::size_t bytes = 0;
  if (looks_.line_set() == 1 || !glyphs_.cost(want[x], looks_.line_set(), bytes)) return x + 1;
  const bool ascii = bytes == 1 && out.back() >= ' ' && out.back() <= '~';
  const bool utf8 = bytes > 1 && glyphs_.utf8() && caps_.repeat_any_glyph;
  if (static_cast<std::size_t>(more) * bytes <= static_cast<std::size_t>(*costs_.repeat) || !(ascii || utf8)) {
    return x + 1;
  }
  append_repeat(out, caps_.repeat, run_end - x);
  std::fill(&shown_.at(x + 1, y), &shown_.at(0, y) + run_end, want[x]);
  cursor_.x = run_end;
  return run_end;
}

// The look to write the cell at `x` in. A blank that needs a change of look anyway takes the
// text colour of the first glyph after its run (before `end`), where its blank shows the
// same: one change of look serves both.
int ScreenWriter::look_ahead(const Cell* want, int x, int end) const {
  const int look = looks_.look_for(want[x]);
  if (look == looks_.current() || !LookEncoder::is_blank(want[x])) return look;
  int g = x + 1;
  while (g < end && LookEncoder::is_blank(want[g]) && looks_.same_blank(look, LookEncoder::look_of(want[g]))) ++g;
  if (g == end) return look;
  const int ahead = (LookEncoder::look_of(want[g]) & 0xF0) | (look & 0x0F);
  return looks_.writes_in(want[x], ahead) ? ahead : look;
}

void ScreenWriter::write_cell(const Cell& cell, int x, int y, std::string& out) {
  looks_.set(looks_.look_for(cell), out);
  glyphs_.append(cell, looks_, out);
  shown_.at(x, y) = cell;
  if (x < width_ - 1) {
    cursor_.x = x + 1;
  } else if (caps_.auto_margin && caps_.wrap_glitch) {
    cursor_.wrap_pending = true;
  } else {
    // Terminfo says the cursor wraps at once or stays, but emulators given such a
    // terminal type mostly hold it in the last column: the next move is absolute.
    cursor_ = {};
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
  looks_.set(LookEncoder::look_of(corner), out);
  glyphs_.append(corner, looks_, out);
  cursor_.x = x + 1;
  move_to(y, x, out);
  append_counted(out, caps_.insert_chars, caps_.insert_char, 1);
  write_cell(before, x, y, out);
  shown_.at(x + 1, y) = corner;
}

void ScreenWriter::set_cursor_visible(bool visible, std::string& out) {
  if (cursor_visible_ == visible) return;
  out += visible ? caps_.cursor_on : caps_.cursor_off;
  cursor_visible_ = visible;
}

bool ScreenWriter::down_is_safe() const {
  // A line feed on the bottom row of the scroll region scrolls it.
  return moves_.has_line_feed() && region_ && cursor_.y != region_->bottom && cursor_.y < height_ - 1;
}

const std::string& ScreenWriter::plan_move(int y, int x) { return moves_.plan(cursor_, y, x, down_is_safe()); }

void ScreenWriter::move_to(int y, int x, std::string& out) {
  if (cursor_.y == y && cursor_.x == x && !cursor_.wrap_pending) return;
  take_move(plan_move(y, x), y, x, out);
}

void ScreenWriter::take_move(const std::string& move, int y, int x, std::string& out) {
  if (!looks_.survives_moves()) looks_.to_normal(out);
  out += move;
  cursor_ = {.y = y, .x = x};
}

}  // namespace qd::term
