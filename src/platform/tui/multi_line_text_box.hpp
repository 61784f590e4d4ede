#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/tui/control.hpp"
#include "platform/tui/line_editor.hpp"
#include "platform/tui/text_document.hpp"

namespace qd::tui {

// A framed text box of many lines, not wrapped, with a vertical scroll bar at its right and
// a horizontal one at its bottom, inside the frame.
//
// Offsets (caret, selection start and length) count bytes of the whole text, a CR LF pair
// counting two; the caret never stands inside a character or between the CR and the LF of a
// pair, so moving over, deleting or selecting a character or a line break takes all its
// bytes. Columns count cells: one for each character, a tab's up to the next multiple of
// kTabWidth (shown as blanks; the caret steps over a tab as one character, and a click in its
// blanks puts the caret before it). Texts hold at most kMaxText bytes: typing
// or an Enter that would pass that is refused with a beep.
class MultiLineTextBox final : public Control {
 public:
  MultiLineTextBox(std::string name, Rect rect, std::string_view text, Colour bg, Colour fg);

  std::string text() const { return document_.str(); }
  // Raised after every change of the text, by the user or by set_text. It must stay cheap: it
  // runs on every key.
  std::function<void()> on_change;
  // Replaces the whole text (at most kMaxText bytes are kept); caret and view go to the start.
  // The line end for Enter becomes that of the text's first line break, if it has one. A text
  // cut at the limit loses the whole character that would cross it.
  void set_text(std::string_view text);

  std::size_t sel_start() const { return caret_ < anchor_ ? caret_ : anchor_; }
  std::size_t sel_length() const { return caret_ < anchor_ ? anchor_ - caret_ : caret_ - anchor_; }
  std::string selected_text() const { return document_.substr(sel_start(), sel_length()); }
  // Puts the caret at `offset` (clamped; inside a character or a CR LF pair it goes to its
  // start) with nothing selected, and scrolls it into view.
  void set_sel_start(std::size_t offset);
  std::size_t caret() const { return caret_; }
  // Puts the caret at the start of `line` (counted from 0; past the last line, the last) with
  // nothing selected, and scrolls so that the line stands in the upper third of the view, with
  // the lines before it for context where there are any.
  void go_to_line(std::size_t line);

  // Inserts `text` at the caret, replacing the selection, as one edit; refused whole with a
  // beep (false) when the text would pass kMaxText.
  bool insert_text(std::string_view text);

  // The text's own line end: "\r\n", or its first line break ("\n" or "\r"). Enter on the
  // last line, which has no line break of its own, inserts it; a paste's line ends become it.
  const std::string& line_end() const { return line_end_; }
  void set_line_end(std::string_view line_end) { line_end_ = line_end; }

  // The first line and the first column shown.
  std::size_t top_line() const { return top_; }
  std::size_t left_column() const { return left_; }

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;
  // Each line end of the paste becomes the text's own (see multi_line_paste).
  bool on_paste(std::string_view pasted) override;

 private:
  enum class Drag { None, Text, VerticalThumb, HorizontalThumb };

  // The text area inside the frame, left of the vertical bar and above the horizontal one.
  int text_columns() const { return rect.width - 3; }
  int text_rows() const { return rect.height - 3; }
  std::size_t max_top() const;
  std::size_t column_extent() const;  // how far the horizontal bar reaches
  int vertical_thumb() const;
  int horizontal_thumb() const;

  // Draws `text` from column `x` of the view (< 0 only for a tab that starts left of it), each
  // tab as blanks up to the next tab stop; returns the column after it.
  long draw_text(Canvas& area, long x, int row, std::string_view text, Colour f, Colour b) const;
  // An edit at the selection; false (nothing changed) when the text would pass kMaxText.
  // Line breaks next to the edit never join into one (see the definition).
  bool replace_selection(std::string_view with);
  // What Enter inserts: the line break of the caret's line, or the text's own on the last.
  std::string_view new_line_end() const;
  void move_caret(std::size_t to, bool extend);
  void move_lines(long lines, bool extend);
  std::size_t offset_at_cell(int x, int y) const;
  void scroll_to_caret();
  void scroll_lines(long lines);
  void scroll_columns(long columns);
  void beep() const;
  bool on_vertical_bar(const term::MouseEvent& m);
  bool on_horizontal_bar(const term::MouseEvent& m);

  TextDocument document_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  std::size_t goal_column_ = 0;  // kept while Up / Down / PgUp / PgDn pass shorter lines
  std::size_t top_ = 0;
  std::size_t left_ = 0;
  std::string line_end_ = "\r\n";
  Drag drag_ = Drag::None;
};

}  // namespace qd::tui
