/*
 * Edits, scrolls and draws a text of many lines held in a TextDocument. Input works through
 * move_caret, replace_selection and the scroll functions, which share the caret, the anchor and
 * the first line and column shown. The selection is whatever lies between anchor and caret, so
 * each edit replaces a selection, and Backspace or Delete with none first selects what it removes.
 * move_caret scrolls the caret into view, while the wheel and the bars move the view alone.
 * goal_column_ is left to the callers of move_caret: vertical moves keep it, the others must set
 * it afresh.
 */
#include "platform/tui/multi_line_text_box.hpp"

#include <algorithm>

#include "platform/text/characters.hpp"
#include "platform/tui/application.hpp"
#include "platform/tui/glyphs.hpp"
#include "platform/tui/paste_text.hpp"

namespace qd::tui {

namespace {

// The cell of a thumb on a bar whose trough runs from cell 2 to cell `length` - 1, for
// `value` out of 0 to `max` (nearest cell, so the thumb reaches both ends).
int thumb_cell(std::size_t value, std::size_t max, int length) {
  const int trough = length - 2;
  // With nothing to scroll, or a trough of one cell, the thumb stays in cell 2; this also keeps
  // the division below from a zero divisor.
  if (max == 0 || trough <= 1) return 2;
  const auto span = static_cast<long long>(max);
  const long long v = std::min(static_cast<long long>(value), span);
  // Adding half the divisor rounds to the nearest cell: for length 12 and max 90, value 45 gives
  // (810 + 90) / 180 = 5, so cell 7, and value 90 gives cell 11, the last of the trough.
  return 2 + static_cast<int>((v * (trough - 1) * 2 + span) / (2 * span));
}

// The value for a thumb dragged to `cell` on such a bar.
std::size_t value_at_thumb(int cell, std::size_t max, int length) {
  const int trough = length - 2;
  // A trough of one cell would make the divisor below zero.
  if (trough <= 1) return 0;
  const long long c = std::clamp(cell - 2, 0, trough - 1);
  const auto span = static_cast<long long>(max);
  // The inverse of thumb_cell, rounded too: cell 7 of length 12 with max 90 gives (900 + 9) / 18 =
  // 50, which thumb_cell puts back in cell 7. The last cell gives exactly max.
  return static_cast<std::size_t>((c * span * 2 + (trough - 1)) / (2 * (trough - 1)));
}

}  // namespace

MultiLineTextBox::MultiLineTextBox(std::string name, Rect r, std::string_view text, Colour background,
                                   Colour foreground)
    : Control(std::move(name), r, background, foreground) {
  // on_change is still empty here, so the first text raises nothing.
  set_text(text);
}

void MultiLineTextBox::set_text(std::string_view text) {
  // A text cut at the limit loses the whole character that would cross it.
  const std::size_t kept =
      text.size() > kMaxText ? text::Characters::of_locale().start_of(text, text.size(), kMaxText) : text.size();
  document_.assign(text.substr(0, kept));
  // A text without a line break keeps the line end in use before.
  if (const std::string_view line_break = document_.first_line_break(); !line_break.empty()) line_end_ = line_break;
  caret_ = anchor_ = goal_column_ = 0;
  top_ = left_ = 0;
  // Raised last, so that a handler sees the new text with caret and view already reset.
  if (on_change) on_change();
}

void MultiLineTextBox::set_sel_start(std::size_t offset) {
  move_caret(offset, false);
  goal_column_ = document_.column_of(caret_);
}

void MultiLineTextBox::go_to_line(std::size_t line) {
  line = std::min(line, document_.line_count() - 1);
  set_sel_start(document_.line_start(line));
  const auto rows = static_cast<std::size_t>(std::max(1, text_rows()));
  top_ = std::min(line - std::min(line, rows / 3), max_top());
  left_ = 0;
}

void MultiLineTextBox::move_caret(std::size_t to, bool extend) {
  // stop_at clamps to the text and steps back to the start of a character or CR LF pair, which
  // keeps caret and anchor valid offsets for every caller.
  caret_ = document_.stop_at(to);
  if (!extend) anchor_ = caret_;
  scroll_to_caret();
}


std::size_t MultiLineTextBox::offset_at_cell(int x, int y) const {
  const long last = static_cast<long>(document_.line_count()) - 1;
  const long line = std::clamp(static_cast<long>(top_) + y - 1, 0L, last);
  const long column = std::max(0L, static_cast<long>(left_) + x - 1);
  return document_.offset_at_column(static_cast<std::size_t>(line), static_cast<std::size_t>(column));
}

// The top line that puts the last line on the bottom row: 100 lines in 20 rows give 80, and a text
// that fits gives 0.
std::size_t MultiLineTextBox::max_top() const {
  const std::size_t rows = static_cast<std::size_t>(std::max(1, text_rows()));
  return document_.line_count() > rows ? document_.line_count() - rows : 0;
}

// The result is at least left_ plus the columns shown, so callers can subtract those columns
// without wrapping below zero. The extra column after the caret and after each line leaves room
// for a caret at the line's end.
std::size_t MultiLineTextBox::column_extent() const {
  // Only the lines shown are measured, so drawing costs the same whatever the text's length;
  // a line whose bytes, each a tab at most, reach no further than the widest so far cannot be
  // wider.
  std::size_t widest = std::max(document_.column_of(caret_) + 1, left_ + static_cast<std::size_t>(std::max(1, text_columns())));
  const std::size_t last = std::min(document_.line_count(), top_ + static_cast<std::size_t>(std::max(0, text_rows())));
  for (std::size_t line = top_; line < last; ++line)
    if (document_.line_length(line) * kTabWidth >= widest) widest = std::max(widest, document_.line_columns(line) + 1);
  return widest;
}

int MultiLineTextBox::vertical_thumb() const { return thumb_cell(top_, max_top(), text_rows()); }

int MultiLineTextBox::horizontal_thumb() const {
  const auto columns = static_cast<std::size_t>(std::max(1, text_columns()));
  return thumb_cell(left_, column_extent() - columns, text_columns());
}

void MultiLineTextBox::scroll_to_caret() {
  const auto rows = static_cast<std::size_t>(std::max(1, text_rows()));
  const auto columns = static_cast<std::size_t>(std::max(1, text_columns()));
  const std::size_t line = document_.line_of(caret_);
  const std::size_t column = document_.column_of(caret_);
  top_ = std::min(top_, max_top());
  if (line < top_) top_ = line;
  if (line >= top_ + rows) top_ = line - rows + 1;
  if (column < left_) left_ = column;
  if (column >= left_ + columns) left_ = column - columns + 1;
}

// The caret stays where it is and may leave the view; the next move_caret brings it back.
void MultiLineTextBox::scroll_lines(long lines) {
  const long top = std::clamp(static_cast<long>(top_) + lines, 0L, static_cast<long>(max_top()));
  top_ = static_cast<std::size_t>(top);
}

void MultiLineTextBox::scroll_columns(long columns) {
  const auto shown = static_cast<long>(std::max(1, text_columns()));
  // column_extent() counts the current left_ too, so this limit is never less than left_ and a
  // step to the right cannot jump back.
  const long max_left = static_cast<long>(column_extent()) - shown;
  left_ = static_cast<std::size_t>(std::clamp(static_cast<long>(left_) + columns, 0L, std::max(0L, max_left)));
}

void MultiLineTextBox::move_lines(long lines, bool extend) {
  const long last = static_cast<long>(document_.line_count()) - 1;
  const long line = std::clamp(static_cast<long>(document_.line_of(caret_)) + lines, 0L, last);
  // Aims at goal_column_ without changing it: from column 30, a line of 5 columns puts the caret
  // at its end, and a longer line after it puts it at column 30 again.
  move_caret(document_.offset_at_column(static_cast<std::size_t>(line), goal_column_), extend);
}

bool MultiLineTextBox::replace_selection(std::string_view with) {
  const std::size_t start = sel_start();
  std::size_t end = start + sel_length();
  std::string bytes(with);
  // A lone CR before the change must not meet an LF, nor a CR a lone LF after it: the pair
  // they would make is one line break where the user sees two. LFs that would follow the
  // lone CR become CRs; CRs that would come before the lone LF become LFs, unless they run on
  // from the lone CR (a removal that empties a line between the two, say): then the LFs
  // after become CRs, each line keeping the CR's kind.
  const bool cr_before = start > 0 && document_.at(start - 1) == '\r';
  const bool lf_after = end < document_.size() && document_.at(end) == '\n';
  // Typing an LF at the end of "a\r" thus stores "a\r\r", which keeps two line breaks.
  if (cr_before)
    for (std::size_t i = 0; i < bytes.size() && bytes[i] == '\n'; ++i) bytes[i] = '\r';
  // Also true for an empty insertion, the plain removal.
  const bool only_crs = bytes.find_first_not_of('\r') == std::string::npos;
  if (lf_after && cr_before && only_crs) {
    // Takes the LFs after the selection into the edit and puts as many CRs in their place, so the
    // size is unaffected: removing "b" from "a\rb\n" leaves "a\r\r".
    for (; end < document_.size() && document_.at(end) == '\n'; ++end) bytes += '\r';
  } else if (lf_after) {
    // Inserting "x\r" before a lone LF stores "x\n" in front of it.
    for (std::size_t i = bytes.size(); i > 0 && bytes[i - 1] == '\r'; --i) bytes[i - 1] = '\n';
  }
  // Tests the size after the edit, before anything is changed, so a full text still accepts a
  // replacement that is no longer than the selection.
  if (document_.size() - (end - start) + bytes.size() > kMaxText) return false;
  document_.replace(start, end - start, bytes);
  // Counts the inserted text, not `bytes`, which may also hold the CRs standing for LFs after the
  // selection; the caret belongs before those.
  move_caret(start + with.size(), false);
  if (on_change && (end > start || !bytes.empty())) on_change();
  return true;
}

std::string_view MultiLineTextBox::new_line_end() const {
  const std::string_view own = document_.line_break(document_.line_of(caret_));
  return own.empty() ? std::string_view(line_end_) : own;
}

bool MultiLineTextBox::insert_text(std::string_view text) {
  const bool done = replace_selection(text);
  if (!done) beep();
  goal_column_ = document_.column_of(caret_);
  return done;
}

bool MultiLineTextBox::on_paste(std::string_view pasted) {
  // A paste that comes out empty is skipped, since inserting nothing would delete the selection.
  if (const std::string text = multi_line_paste(pasted, line_end_); !text.empty()) insert_text(text);
  return true;
}

void MultiLineTextBox::beep() const {
  // A box outside a form has no terminal to reach and stays silent.
  if (form()) form()->app().terminal().beep();
}

bool MultiLineTextBox::on_key(const term::KeyEvent& k) {
  using term::Key;
  const bool shift = k.mods.shift;
  // One row less than shown, so a line of the old page stays visible as context.
  const long page = std::max(1, text_rows() - 1);
  // These keys return before goal_column_ is set at the end, which is what lets them keep it.
  switch (k.key) {
    case Key::Up: move_lines(-1, shift); return true;
    case Key::Down: move_lines(1, shift); return true;
    case Key::PageUp:
      // Scrolling first keeps the caret on its row of the view. Moving first would already scroll
      // to the caret, and the page would be added on top.
      scroll_lines(-page);
      move_lines(-page, shift);
      return true;
    case Key::PageDown:
      scroll_lines(page);
      move_lines(page, shift);
      return true;
    default: break;
  }
  switch (k.key) {
    case Key::Char:
      if (k.mods.alt || k.mods.ctrl) return false;
      insert_text(k.text());
      return true;
    case Key::Enter:
      insert_text(new_line_end());
      return true;
    case Key::Backspace:
      // Selects back to the previous stop, so a CR LF pair or a character of several bytes goes
      // whole. At the start of the text the selection stays empty and nothing changes.
      if (sel_length() == 0) move_caret(document_.previous_stop(caret_), true);
      // A removal never makes the text longer, so it cannot be refused and its result is not
      // needed.
      replace_selection({});
      break;
    case Key::Delete:
      if (sel_length() == 0) move_caret(document_.next_stop(caret_), true);
      replace_selection({});
      break;
    case Key::Left:
      // Without Shift, a selection collapses to its near end instead of moving the caret one
      // further.
      if (!shift && sel_length() > 0) move_caret(sel_start(), false);
      else move_caret(document_.previous_stop(caret_), shift);
      break;
    case Key::Right:
      if (!shift && sel_length() > 0) move_caret(sel_start() + sel_length(), false);
      else move_caret(document_.next_stop(caret_), shift);
      break;
    case Key::Home:
      move_caret(k.mods.ctrl ? 0 : document_.line_start(document_.line_of(caret_)), shift);
      break;
    case Key::End:
      move_caret(k.mods.ctrl ? document_.size() : document_.line_content_end(document_.line_of(caret_)), shift);
      break;
    default: return false;
  }
  goal_column_ = document_.column_of(caret_);
  return true;
}

bool MultiLineTextBox::on_vertical_bar(const term::MouseEvent& m) {
  const int rows = text_rows();
  const int thumb = vertical_thumb();
  // Cells 1 and `rows` are the arrows. A press on the thumb only starts a drag, and one elsewhere
  // in the trough scrolls a page towards it.
  if (m.y <= 1) scroll_lines(-1);
  else if (m.y >= rows) scroll_lines(1);
  else if (m.y == thumb) drag_ = Drag::VerticalThumb;
  else scroll_lines(m.y < thumb ? -rows : rows);
  return true;
}

bool MultiLineTextBox::on_horizontal_bar(const term::MouseEvent& m) {
  const int columns = text_columns();
  const int thumb = horizontal_thumb();
  if (m.x <= 1) scroll_columns(-1);
  else if (m.x >= columns) scroll_columns(1);
  else if (m.x == thumb) drag_ = Drag::HorizontalThumb;
  else scroll_columns(m.x < thumb ? -columns : columns);
  return true;
}

bool MultiLineTextBox::on_mouse(const term::MouseEvent& m) {
  using term::MouseKind;
  switch (m.kind) {
    case MouseKind::WheelUp: scroll_lines(-3); return true;
    case MouseKind::WheelDown: scroll_lines(3); return true;
    case MouseKind::Release: drag_ = Drag::None; return true;
    case MouseKind::Drag:
      if (drag_ == Drag::Text) {
        move_caret(offset_at_cell(m.x, m.y), true);
        goal_column_ = document_.column_of(caret_);
      } else if (drag_ == Drag::VerticalThumb) {
        // value_at_thumb never exceeds max_top(), so the top needs no clamping; the caret stays
        // put.
        top_ = value_at_thumb(m.y, max_top(), text_rows());
      } else if (drag_ == Drag::HorizontalThumb) {
        const auto columns = static_cast<std::size_t>(std::max(1, text_columns()));
        left_ = value_at_thumb(m.x, column_extent() - columns, text_columns());
      }
      return true;
    case MouseKind::Press: break;
  }
  if (m.button != 0) return false;
  // The frame has the last column and the bar the one before: at width 80, text fills cells 1 to
  // 77, the bar is 78 and the frame 79.
  const int bar_x = rect.width - 2;
  const int bar_y = rect.height - 2;
  if (m.x == bar_x && m.y >= 1 && m.y < bar_y) return on_vertical_bar(m);
  if (m.y == bar_y && m.x >= 1 && m.x < bar_x) return on_horizontal_bar(m);
  // Presses on the frame or in the corner between the bars land here too, and offset_at_cell
  // clamps them to the text.
  drag_ = Drag::Text;
  move_caret(offset_at_cell(m.x, m.y), m.mods.shift);
  goal_column_ = document_.column_of(caret_);
  return true;
}

long MultiLineTextBox::draw_text(Canvas& area, long x, int row, std::string_view text, Colour f, Colour b) const {
  while (!text.empty() && x < area.width()) {
    const std::size_t tab = text.find('\t');
    if (tab != 0) {
      x = area.text(static_cast<int>(x), row, text.substr(0, tab), f, b);
      if (tab == std::string_view::npos) break;
      text.remove_prefix(tab);
    }
    // x is the tab's column in the view; only a tab that starts left of the view has x < 0.
    const auto left = static_cast<long>(left_);
    // Tab stops count from the line's start, not the view's, so left_ is added before the stop is
    // sought and taken off again after.
    const long stop = static_cast<long>(next_tab_stop(static_cast<std::size_t>(left + x))) - left;
    const long blanks = std::max(0L, x);
    area.fill({static_cast<int>(blanks), row, static_cast<int>(std::min<long>(stop, area.width()) - blanks), 1}, ' ', f, b);
    x = stop;
    text.remove_prefix(1);
  }
  return x;
}

void MultiLineTextBox::draw(Canvas& canvas, const DrawState& state) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  canvas.frame({0, 0, rect.width, rect.height}, fg, bg);
  const int rows = text_rows();
  const int columns = text_columns();
  // Without the focus both ends are 0, so no offset counts as selected.
  const std::size_t from = state.focused ? sel_start() : 0;
  const std::size_t to = state.focused ? from + sel_length() : 0;
  const auto selected = [&](std::size_t offset) { return offset >= from && offset < to; };

  // Each row is drawn in up to three parts: before the selection, the selection, after it.
  Canvas area = canvas.sub({1, 1, columns, rows});
  std::string scratch;
  for (int row = 0; row < rows; ++row) {
    const std::size_t line = top_ + static_cast<std::size_t>(row);
    if (line >= document_.line_count()) break;
    const std::size_t end = document_.line_content_end(line);
    const std::size_t first = document_.offset_at_column(line, left_);
    // A line that ends exactly at left_ is not skipped, as its selected line break may still show
    // in the first cell.
    if (first == end && document_.line_columns(line) < left_) continue;  // the line ends left of the view
    // The characters shown take at most four bytes each. The first may be a tab that starts
    // left of the view.
    const std::string_view shown =
        document_.view(first, first + std::min(end - first, static_cast<std::size_t>(columns) * 4), scratch);
    const std::size_t last = first + shown.size();
    std::size_t at = first;
    long x = static_cast<long>(document_.column_of(first)) - static_cast<long>(left_);
    // Clamping makes parts outside the view empty. With offsets 10 to 50 shown, a selection from
    // 20 to 30 gives 10-20, 20-30 and 30-50, while one from 0 to 5 leaves just 10-50.
    for (const std::size_t part_end : {std::clamp(from, first, last), std::clamp(to, first, last), last}) {
      if (part_end <= at) continue;
      const bool inverted = selected(at);
      x = draw_text(area, x, row, shown.substr(at - first, part_end - at), inverted ? bg : fg, inverted ? fg : bg);
      at = part_end;
    }
    // A selected line break shows as one inverted cell after the line.
    if (x < columns && last == end && line + 1 < document_.line_count() && selected(end))
      area.put(static_cast<int>(x), row, ' ', bg, fg);
  }

  const int bar_x = rect.width - 2;
  canvas.put(bar_x, 1, glyph::kArrowUp, fg, bg);
  for (int y = 2; y < rows; ++y) canvas.put(bar_x, y, glyph::kShade, fg, bg);
  canvas.put(bar_x, rows, glyph::kArrowDown, fg, bg);
  // Drawn over the shades, and only where the arrows leave a trough between them.
  if (rows > 2) canvas.put(bar_x, vertical_thumb(), glyph::kBlock, fg, bg);

  const int bar_y = rect.height - 2;
  canvas.put(1, bar_y, glyph::kArrowLeft, fg, bg);
  for (int x = 2; x < columns; ++x) canvas.put(x, bar_y, glyph::kShade, fg, bg);
  canvas.put(columns, bar_y, glyph::kArrowRight, fg, bg);
  if (columns > 2) canvas.put(horizontal_thumb(), bar_y, glyph::kBlock, fg, bg);

  if (state.focused) {
    const std::size_t line = document_.line_of(caret_);
    const std::size_t column = document_.column_of(caret_);
    // The wheel and the bars can scroll the caret out of view, and then no cursor is set.
    const bool shown = line >= top_ && line < top_ + static_cast<std::size_t>(rows) && column >= left_ &&
                       column < left_ + static_cast<std::size_t>(columns);
    if (shown)
      canvas.set_cursor(1 + static_cast<int>(column - left_), 1 + static_cast<int>(line - top_));
  }
}

}  // namespace qd::tui
