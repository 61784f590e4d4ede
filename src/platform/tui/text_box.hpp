#pragma once

#include <string>
#include <string_view>

#include "platform/tui/control.hpp"
#include "platform/tui/line_editor.hpp"

namespace qd::tui {

// A single-line text box. A framed one is three rows high with its text on the middle row.
class TextBox final : public Control {
 public:
  TextBox(std::string name, Rect rect, std::string_view text, Colour bg, Colour fg, bool framed = true);

  const std::string& text() const { return editor_.text(); }
  void set_text(std::string_view t) { editor_.set_text(t); }
  std::size_t sel_start() const { return editor_.sel_start(); }
  std::size_t sel_length() const { return editor_.sel_length(); }
  std::string selected_text() const { return editor_.selected_text(); }
  void set_sel_start(std::size_t offset) { editor_.set_sel_start(offset); }
  // Inserts `text` at the caret, replacing the selection; refused whole with a beep (false)
  // when it would pass kMaxText.
  bool insert_text(std::string_view text);

  bool framed;

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;
  // Takes the paste's first line (see single_line_paste).
  bool on_paste(std::string_view pasted) override;

 private:
  int text_row() const { return framed ? 1 : 0; }
  int text_left() const { return framed ? 1 : 0; }
  int text_width() const { return framed ? rect.width - 2 : rect.width; }

  LineEditor editor_;
};

}  // namespace qd::tui
