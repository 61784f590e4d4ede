#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/terminal/event.hpp"
#include "platform/tui/canvas.hpp"

namespace qd::tui {

// Texts hold at most this many bytes.
inline constexpr std::size_t kMaxText = 32767;

// The editing state of one line of text: the text, the caret, the selection and the first
// byte shown. Shared by the text box and the edit line of combo boxes. Offsets and the limit
// count bytes; the caret, Backspace, Delete and selections step over whole characters, as the
// program's locale divides the text (text::Characters), so none is ever split.
class LineEditor {
 public:
  const std::string& text() const { return text_; }
  // Replaces the whole text (cut to the text limit before the character that would cross
  // it); the caret goes to the start.
  void set_text(std::string_view t);

  std::size_t sel_start() const { return caret_ < anchor_ ? caret_ : anchor_; }
  std::size_t sel_length() const { return caret_ < anchor_ ? anchor_ - caret_ : caret_ - anchor_; }
  std::string selected_text() const { return text_.substr(sel_start(), sel_length()); }
  // Puts the caret at `offset` (clamped; inside a character, at its start) with nothing selected.
  void set_sel_start(std::size_t offset);
  std::size_t caret() const { return caret_; }
  // Selects the whole text, the caret at its end, so that typing replaces it.
  void select_all();

  enum class Result { Ignored, Moved, Changed, Refused };
  // Inserts `text` at the caret, replacing the selection: Changed, or Refused (nothing
  // changed) when the text would pass kMaxText.
  Result insert(std::string_view text);
  // Keys of a one-line edit field: typing replaces the selection, Backspace, Delete,
  // Left / Right / Home / End, with Shift to select.
  Result on_key(const term::KeyEvent& k);
  // A press at cell `x` of a field of `width` cells places the caret; a drag extends the selection.
  void on_mouse(const term::MouseEvent& m);

  // Draws the visible part in a field of `width` cells at (x, y), the selection inverted.
  void draw(Canvas& canvas, int x, int y, int width, Colour fg, Colour bg, bool focused) const;

 private:
  void replace_selection(std::string_view with);
  void move_caret(std::size_t to, bool extend);
  void scroll_to_caret(const text::Characters& chars, int width) const;

  std::string text_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  mutable std::size_t first_shown_ = 0;
};

}  // namespace qd::tui
