/*
 * Edits one line of text through two byte offsets, caret_ and anchor_, whose span in either order
 * is the selection. Keys and the mouse move these offsets, while typing and deleting go through
 * replace_selection, which joins them again after the new text. Steps and cuts ask
 * text::Characters for boundaries, so the offsets stay on the starts of characters. Scrolling is
 * settled in draw, so on_mouse measures from the first character that the last draw showed.
 */
#include "platform/tui/line_editor.hpp"

#include <algorithm>

namespace qd::tui {

namespace {
text::Characters characters() { return text::Characters::of_locale(); }
}  // namespace

void LineEditor::set_text(std::string_view t) {
  // A text cut at the limit loses the whole character that would cross it.
  const std::size_t kept = t.size() > kMaxText ? characters().start_of(t, t.size(), kMaxText) : t.size();
  text_.assign(t.substr(0, kept));
  caret_ = anchor_ = 0;
  first_shown_ = 0;
}

void LineEditor::set_sel_start(std::size_t offset) {
  caret_ = anchor_ = characters().start_of(text_, text_.size(), std::min(offset, text_.size()));
}

void LineEditor::select_all() {
  anchor_ = 0;
  caret_ = text_.size();
}

// With `extend` the anchor stays put, so the selection grows or shrinks from it.
void LineEditor::move_caret(std::size_t to, bool extend) {
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
}

// Does insertion and deletion alike: an empty selection makes it a plain insert, an empty `with` a
// delete. In "hello" with bytes 1 and 2 selected, "X" gives "hXlo" and the caret at 2. The limit
// is checked by insert(), not here.
void LineEditor::replace_selection(std::string_view with) {
  const std::size_t start = sel_start();
  text_.replace(start, sel_length(), with);
  caret_ = anchor_ = start + with.size();
}

LineEditor::Result LineEditor::insert(std::string_view text) {
  // The selected bytes are about to go, so they free room: a full text with 5 bytes selected
  // accepts up to 5 new ones.
  if (text_.size() - sel_length() + text.size() > kMaxText) return Result::Refused;
  replace_selection(text);
  return Result::Changed;
}

LineEditor::Result LineEditor::on_key(const term::KeyEvent& k) {
  using term::Key;
  const bool shift = k.mods.shift;
  const text::Characters chars = characters();
  switch (k.key) {
    case Key::Char: {
      if (k.mods.alt || k.mods.ctrl) return Result::Ignored;
      return insert(k.text());
    }
    case Key::Backspace:
      // With nothing selected, the character before the caret is selected first and then removed
      // like any selection. At the start of the text the key counts as used but changes nothing.
      if (sel_length() == 0) {
        if (caret_ == 0) return Result::Moved;
        anchor_ = chars.previous(text_, text_.size(), caret_);
      }
      replace_selection({});
      return Result::Changed;
    case Key::Delete:
      if (sel_length() == 0) {
        if (caret_ >= text_.size()) return Result::Moved;
        anchor_ = chars.next(text_, text_.size(), caret_);
      }
      replace_selection({});
      return Result::Changed;
    case Key::Left:
      // Without Shift, an arrow key on a selection puts the caret at that end of it instead of
      // stepping a character further.
      if (!shift && sel_length() > 0) move_caret(sel_start(), false);
      else move_caret(chars.previous(text_, text_.size(), caret_), shift);
      return Result::Moved;
    case Key::Right:
      if (!shift && sel_length() > 0) move_caret(sel_start() + sel_length(), false);
      else move_caret(chars.next(text_, text_.size(), caret_), shift);
      return Result::Moved;
    case Key::Home: move_caret(0, shift); return Result::Moved;
    case Key::End: move_caret(text_.size(), shift); return Result::Moved;
    default: return Result::Ignored;
  }
}

void LineEditor::on_mouse(const term::MouseEvent& m) {
  // A drag to the left of the field counts as cell 0.
  const auto cells = static_cast<std::size_t>(std::max(0, m.x));
  const std::size_t at = characters().advance(text_, first_shown_, text_.size(), cells);
  if (m.kind == term::MouseKind::Press) move_caret(at, m.mods.shift);
  else if (m.kind == term::MouseKind::Drag) move_caret(at, true);
}

// Keeps the caret's cell inside the field: the first character shown is the caret's own when
// it is left of the field, or the one `width` - 1 characters before it when it is right of it.
void LineEditor::scroll_to_caret(const text::Characters& chars, int width) const {
  const auto w = static_cast<std::size_t>(std::max(1, width));
  // An edit before the first character shown may have made that place the inside of one.
  first_shown_ = chars.start_of(text_, text_.size(), std::min(first_shown_, text_.size()));
  if (caret_ < first_shown_) first_shown_ = caret_;
  // The caret needs a cell of its own, also after the last character. With 5 cells, single-byte
  // text, the caret at 7 and the first shown at 0, the start becomes 7 and steps back 4 times to
  // 3, which puts the caret in the last cell.
  if (chars.count(text_, first_shown_, caret_) >= w) {
    first_shown_ = caret_;
    for (std::size_t i = 1; i < w; ++i) first_shown_ = chars.previous(text_, text_.size(), first_shown_);
  }
}

void LineEditor::draw(Canvas& canvas, int x, int y, int width, Colour fg, Colour bg, bool focused) const {
  const text::Characters& chars = canvas.characters();
  // Must come before painting, since the loop and the cursor both count from first_shown_; that
  // field is mutable because draw is const.
  scroll_to_caret(chars, width);
  const std::size_t from = sel_start();
  const std::size_t to = from + sel_length();
  std::size_t at = first_shown_;
  for (int i = 0; i < width; ++i) {
    const bool selected = focused && at >= from && at < to;
    const Colour f = selected ? bg : fg;
    const Colour b = selected ? fg : bg;
    if (at >= text_.size()) {
      canvas.put(x + i, y, ' ', f, b);
      continue;
    }
    // Each character takes one cell, however many bytes it has, so `i` counts cells and `at`
    // counts bytes.
    const std::size_t length = chars.length_at(text_, text_.size(), at);
    canvas.put_character(x + i, y, std::string_view(text_).substr(at, length), f, b);
    at += length;
  }
  if (focused) canvas.set_cursor(x + static_cast<int>(chars.count(text_, first_shown_, caret_)), y);
}

}  // namespace qd::tui
