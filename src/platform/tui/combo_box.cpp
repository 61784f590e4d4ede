/*
 * Joins an edit line to a list of entries through one chosen index: choosing an entry copies its
 * text into the edit line, and a key or paste that changes the text sets the index back to -1. An
 * open drop-down moves a separate bar and chooses its entry only on Enter or a click. A simple
 * combo chooses at once, and in_list_ tells whether typed letters search its list or edit the
 * text. Both styles scroll through first_row_, which drawing adjusts to keep the current row in
 * sight.
 */
#include "platform/tui/combo_box.hpp"

#include <algorithm>

#include "platform/tui/application.hpp"
#include "platform/tui/glyphs.hpp"
#include "platform/tui/paste_text.hpp"
#include "platform/tui/type_ahead.hpp"

namespace qd::tui {

namespace {
constexpr Colour kBarBg = 1;
constexpr Colour kBarFg = 15;
}  // namespace

ComboBox::ComboBox(std::string name, Rect r, std::string_view text, Colour background, Colour foreground,
                   ComboStyle s)
    : Control(std::move(name), r, background, foreground), style_(s) {
  edit_.set_text(text);
}

void ComboBox::add_item(std::string item) { items_.push_back(std::move(item)); }

void ComboBox::remove_item(int index) {
  if (index < 0 || index >= list_count()) return;
  items_.erase(items_.begin() + index);
  // The choice follows its entry: with entry 3 chosen, removing entry 1 makes it 2, while removing
  // entry 3 leaves -1 and the text in the edit line.
  if (index_ == index) index_ = -1;
  else if (index_ > index) --index_;
  // The bar moves only if it would lie past the end; an emptied list gives -1, no bar.
  highlight_ = std::min(highlight_, list_count() - 1);
}

void ComboBox::set_list_index(int index) {
  if (index < -1 || index >= list_count()) return;
  index_ = index;
  if (index >= 0) {
    edit_.set_text(items_[static_cast<std::size_t>(index)]);
    keep_visible(index);
  }
}

void ComboBox::choose(int index) {
  set_list_index(index);
  if (style_ == ComboStyle::DropDown && index >= 0) edit_.select_all();
}

void ComboBox::on_focus_by_tab() {
  if (style_ == ComboStyle::DropDown) edit_.select_all();
}

// Returns true for every type-ahead key, even when no entry matches, so the letter does not go on
// to the edit line. An open list only moves its bar; otherwise the match is chosen at once.
bool ComboBox::type_ahead(const term::KeyEvent& k) {
  const char key = type_ahead_key(k);
  if (!key) return false;
  const auto entry = [this](int i) { return std::string_view(items_[static_cast<std::size_t>(i)]); };
  if (open_) {
    if (const int next = type_ahead_.find(key, highlight_, list_count(), entry); next >= 0) highlight_ = next;
  } else if (const int next = type_ahead_.find(key, index_, list_count(), entry); next >= 0) {
    choose(next);
  }
  return true;
}

// A simple list gets the height left below the edit line and the rule: 10 rows leave 8. A
// drop-down list has 1 to kDropRows rows: 3 entries give 3, 20 give 8.
int ComboBox::list_rows() const {
  if (style_ == ComboStyle::Simple) return std::max(0, rect.height - list_top());
  return std::min(kDropRows, std::max(1, list_count()));
}

// Scrolls no further than needed: with 8 rows from row 0, index 10 gives first_row_ 3, which shows
// entries 3 to 10. The const drawing methods call this, hence the mutable first_row_.
void ComboBox::keep_visible(int index) const {
  const int rows = list_rows();
  if (rows <= 0 || index < 0) return;
  if (index < first_row_) first_row_ = index;
  if (index >= first_row_ + rows) first_row_ = index - rows + 1;
}

std::optional<Rect> ComboBox::popup() const {
  if (style_ != ComboStyle::DropDown || !open_) return std::nullopt;
  return Rect{0, 1, rect.width, list_rows()};
}

void ComboBox::draw_list(Canvas& canvas, int top, int rows, int highlight) const {
  for (int row = 0; row < rows; ++row) {
    const int index = first_row_ + row;
    const bool bar = index == highlight && index < list_count();
    const Colour f = bar ? kBarFg : fg;
    const Colour b = bar ? kBarBg : bg;
    // The fill comes before the text, so the bar spans the full width and rows past the last entry
    // come out blank.
    canvas.fill({0, top + row, rect.width, 1}, ' ', f, b);
    if (index < list_count()) canvas.text(0, top + row, fitted_name(items_[static_cast<std::size_t>(index)], rect.width), f, b);
  }
  // Arrows at the right edge tell that more entries lie above or below.
  if (first_row_ > 0) canvas.put(rect.width - 1, top, glyph::kArrowUp, fg, bg);
  if (first_row_ + rows < list_count()) canvas.put(rect.width - 1, top + rows - 1, glyph::kArrowDown, fg, bg);
}

void ComboBox::draw(Canvas& canvas, const DrawState& state) const {
  const bool editing = state.focused && !open_ && !in_list_;
  if (style_ == ComboStyle::DropDown) {
    edit_.draw(canvas, 0, 0, rect.width - 1, fg, bg, editing);
    canvas.put(rect.width - 1, 0, glyph::kArrowDown, 15, 0);
    return;
  }
  edit_.draw(canvas, 0, 0, rect.width, fg, bg, editing);
  for (int x = 0; x < rect.width; ++x) canvas.put(x, 1, glyph::kHorizontal, fg, bg);
  keep_visible(index_);
  draw_list(canvas, list_top(), list_rows(), index_);
}

void ComboBox::draw_popup(Canvas& canvas, const DrawState&) const {
  keep_visible(highlight_);
  draw_list(canvas, 0, list_rows(), highlight_);
}

// `row` counts from the top of the visible part: row 2 with first_row_ 5 is entry 7. A row past
// the last entry returns false and changes nothing.
bool ComboBox::pick_row(int row) {
  const int index = first_row_ + row;
  if (row < 0 || index >= list_count()) return false;
  choose(index);
  return true;
}

bool ComboBox::on_key(const term::KeyEvent& k) {
  using term::Key;
  if (!type_ahead_key(k)) type_ahead_.forget();
  // An open list uses up every key but Tab, which closes it and returns false so that the focus
  // can still move on. Esc, F4 and Alt+Up need no undo, because moving the bar never touched the
  // chosen entry or the text.
  if (open_) {
    switch (k.key) {
      case Key::Up:
        if (k.mods.alt) open_ = false;
        else highlight_ = std::max(0, highlight_ - 1);
        return true;
      case Key::Down: highlight_ = std::min(list_count() - 1, highlight_ + 1); return true;
      case Key::PageUp: highlight_ = std::max(0, highlight_ - kDropRows); return true;
      case Key::PageDown: highlight_ = std::min(list_count() - 1, highlight_ + kDropRows); return true;
      case Key::Home: highlight_ = 0; return true;
      case Key::End: highlight_ = list_count() - 1; return true;
      case Key::Enter:
        // The bar is at -1 when the list was opened with nothing chosen and not moved since; Enter
        // then just closes it.
        if (highlight_ >= 0) choose(highlight_);
        open_ = false;
        return true;
      case Key::Esc:
      case Key::F4: open_ = false; return true;
      case Key::Tab: open_ = false; return false;
      default: type_ahead(k); return true;
    }
  }
  if (style_ == ComboStyle::DropDown && ((k.key == Key::Down && k.mods.alt) || k.key == Key::F4)) {
    if (list_count() == 0) return true;
    open_ = true;
    highlight_ = index_;
    return true;
  }
  if (k.key == Key::Up || k.key == Key::Down) {
    if (list_count() == 0) return true;
    // With nothing chosen (-1), as after an edit, Up and Down both choose entry 0. At either end
    // of the list the choice stays put.
    const int next = k.key == Key::Up ? std::max(0, index_ - 1) : std::min(list_count() - 1, index_ + 1);
    choose(next);
    in_list_ = style_ == ComboStyle::Simple;
    return true;
  }
  // Letters must be offered to the list before the flag is cleared. Any other key that gets this
  // far ends list mode, even one the edit line then ignores.
  if (in_list_ && type_ahead(k)) return true;
  in_list_ = false;
  const auto result = edit_.on_key(k);
  // Edited text no longer stands for an entry, even if it happens to equal one.
  if (result == LineEditor::Result::Changed) index_ = -1;
  if (result == LineEditor::Result::Refused && form()) form()->app().terminal().beep();
  return result != LineEditor::Result::Ignored;
}

bool ComboBox::on_paste(std::string_view pasted) {
  if (open_) return true;
  const std::string text = single_line_paste(pasted);
  if (text.empty()) return true;
  in_list_ = false;  // pasted text is for the edit line, even where typed letters pick entries
  const auto result = edit_.insert(text);
  if (result == LineEditor::Result::Changed) index_ = -1;
  if (result == LineEditor::Result::Refused && form()) form()->app().terminal().beep();
  return true;
}

bool ComboBox::on_mouse(const term::MouseEvent& m) {
  type_ahead_.forget();
  using term::MouseKind;
  if (m.kind == MouseKind::WheelUp || m.kind == MouseKind::WheelDown) {
    const int step = m.kind == MouseKind::WheelUp ? -1 : 1;
    // With 20 entries in 8 rows the top row stops at 12; a list that fits stays at 0.
    first_row_ = std::clamp(first_row_ + step, 0, std::max(0, list_count() - list_rows()));
    return true;
  }
  if (style_ == ComboStyle::DropDown) {
    if (open_ && m.y >= 1) {
      if (m.kind == MouseKind::Press) {
        pick_row(m.y - 1);
        // A press closes the list whether or not its row holds an entry.
        open_ = false;
      }
      return true;
    }
    if (m.kind == MouseKind::Press && m.y == 0 && m.x == rect.width - 1) {
      open_ = !open_ && list_count() > 0;
      highlight_ = index_;
      return true;
    }
    if (m.y == 0 && m.x < rect.width - 1) edit_.on_mouse(m);
    return true;
  }
  if (m.y == 0) {
    edit_.on_mouse(m);
    in_list_ = false;
    return true;
  }
  // Only a press that hits an entry hands the letters to the list; one on the rule or a blank row
  // leaves the mode as it was.
  if (m.kind == MouseKind::Press && m.y >= list_top() && pick_row(m.y - list_top())) in_list_ = true;
  return true;
}

}  // namespace qd::tui
