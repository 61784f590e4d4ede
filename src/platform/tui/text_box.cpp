/*
 * Puts a LineEditor on a form: keys, mouse events and text go to the editor, while this control
 * adds the background, the optional frame and the beep for a refused edit.
 */
#include "platform/tui/text_box.hpp"

#include "platform/tui/application.hpp"
#include "platform/tui/paste_text.hpp"

namespace qd::tui {

TextBox::TextBox(std::string name, Rect r, std::string_view text, Colour background, Colour foreground,
                 bool is_framed)
    : Control(std::move(name), r, background, foreground), framed(is_framed) {
  editor_.set_text(text);
}

void TextBox::draw(Canvas& canvas, const DrawState& state) const {
  canvas.fill({0, 0, rect.width, rect.height}, ' ', fg, bg);
  if (framed) canvas.frame({0, 0, rect.width, rect.height}, fg, bg);
  editor_.draw(canvas, text_left(), text_row(), text_width(), fg, bg, state.focused);
}

bool TextBox::insert_text(std::string_view text) {
  // Every result but Changed beeps and gives false, while on_key beeps for Refused alone.
  if (editor_.insert(text) == LineEditor::Result::Changed) return true;
  if (form()) form()->app().terminal().beep();
  return false;
}

bool TextBox::on_paste(std::string_view pasted) {
  if (const std::string text = single_line_paste(pasted); !text.empty()) insert_text(text);
  return true;
}

bool TextBox::on_key(const term::KeyEvent& k) {
  const auto result = editor_.on_key(k);
  if (result == LineEditor::Result::Refused && form()) form()->app().terminal().beep();
  return result != LineEditor::Result::Ignored;
}

bool TextBox::on_mouse(const term::MouseEvent& m) {
  term::MouseEvent local = m;
  // The editor counts from the first text cell, so in a framed box a click at x = 5 reaches it as
  // 4.
  local.x -= text_left();
  editor_.on_mouse(local);
  return true;
}

}  // namespace qd::tui
