#include "platform/tui/line_editor.hpp"

#include <algorithm>

namespace qd::tui {

void LineEditor::set_text(std::string_view t) {
  text_.assign(t.substr(0, kMaxText));
  caret_ = anchor_ = 0;
  first_shown_ = 0;
}

void LineEditor::set_sel_start(std::size_t offset) {
  caret_ = anchor_ = std::min(offset, text_.size());
}

void LineEditor::select_all() {
  anchor_ = 0;
  caret_ = text_.size();
}

void LineEditor::move_caret(std::size_t to, bool extend) {
  caret_ = std::min(to, text_.size());
  if (!extend) anchor_ = caret_;
}

void LineEditor::replace_selection(std::string_view with) {
  const std::size_t start = sel_start();
  text_.replace(start, sel_length(), with);
  caret_ = anchor_ = start + with.size();
}

LineEditor::Result LineEditor::insert(std::string_view text) {
  if (text_.size() - sel_length() + text.size() > kMaxText) return Result::Refused;
  replace_selection(text);
  return Result::Changed;
}

LineEditor::Result LineEditor::on_key(const term::KeyEvent& k) {
  using term::Key;
  const bool shift = k.mods.shift;
  switch (k.key) {
    case Key::Char: {
      if (k.mods.alt || k.mods.ctrl) return Result::Ignored;
      const char c = static_cast<char>(k.ch);
      return insert(std::string_view(&c, 1));
    }
    case Key::Backspace:
      if (sel_length() == 0) {
        if (caret_ == 0) return Result::Moved;
        anchor_ = caret_ - 1;
      }
      replace_selection({});
      return Result::Changed;
    case Key::Delete:
      if (sel_length() == 0) {
        if (caret_ >= text_.size()) return Result::Moved;
        anchor_ = caret_ + 1;
      }
      replace_selection({});
      return Result::Changed;
    case Key::Left:
      if (!shift && sel_length() > 0) move_caret(sel_start(), false);
      else move_caret(caret_ == 0 ? 0 : caret_ - 1, shift);
      return Result::Moved;
    case Key::Right:
      if (!shift && sel_length() > 0) move_caret(sel_start() + sel_length(), false);
      else move_caret(caret_ + 1, shift);
      return Result::Moved;
    case Key::Home: move_caret(0, shift); return Result::Moved;
    case Key::End: move_caret(text_.size(), shift); return Result::Moved;
    default: return Result::Ignored;
  }
}

void LineEditor::on_mouse(const term::MouseEvent& m) {
  const std::size_t at = first_shown_ + static_cast<std::size_t>(std::max(0, m.x));
  if (m.kind == term::MouseKind::Press) move_caret(at, m.mods.shift);
  else if (m.kind == term::MouseKind::Drag) move_caret(at, true);
}

void LineEditor::scroll_to_caret(int width) const {
  const auto w = static_cast<std::size_t>(std::max(1, width));
  if (caret_ < first_shown_) first_shown_ = caret_;
  if (caret_ >= first_shown_ + w) first_shown_ = caret_ - w + 1;
  if (first_shown_ > text_.size()) first_shown_ = text_.size();
}

void LineEditor::draw(Canvas& canvas, int x, int y, int width, Colour fg, Colour bg, bool focused) const {
  scroll_to_caret(width);
  const std::size_t from = sel_start();
  const std::size_t to = from + sel_length();
  for (int i = 0; i < width; ++i) {
    const std::size_t at = first_shown_ + static_cast<std::size_t>(i);
    const bool selected = focused && at >= from && at < to;
    const std::uint8_t byte = at < text_.size() ? static_cast<std::uint8_t>(text_[at]) : ' ';
    canvas.put(x + i, y, byte, selected ? bg : fg, selected ? fg : bg);
  }
  if (focused) canvas.set_cursor(x + static_cast<int>(caret_ - first_shown_), y);
}

}  // namespace qd::tui
