#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/control.hpp"
#include "platform/tui/line_editor.hpp"
#include "platform/tui/type_ahead.hpp"

namespace qd::tui {

enum class ComboStyle {
  DropDown,  // an edit line with an arrow; the list drops open below it
  Simple,    // an edit line with its list always shown below it
};

// Keys: typing edits the edit line. A drop-down combo holds its whole text selected after an
// item was chosen or when Tab brings the focus, so typing replaces the item; its open list
// moves the bar to the next entry beginning with a typed letter. In a simple combo, after
// Up / Down or a click on the list, a typed letter chooses the next entry beginning with it;
// any other editing key or a click on the edit line goes back to editing.
class ComboBox final : public Control {
 public:
  ComboBox(std::string name, Rect rect, std::string_view text, Colour bg, Colour fg, ComboStyle style);

  // The edit line.
  const std::string& text() const { return edit_.text(); }
  void set_text(std::string_view t) { edit_.set_text(t); }

  void add_item(std::string item);
  // Removes the entry at `index` (0 is the top); the entries below move up.
  void remove_item(int index);
  int list_count() const { return static_cast<int>(items_.size()); }
  const std::string& item(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  // -1 when no entry is selected.
  int list_index() const { return index_; }
  // Selects an entry and shows it in the edit line; -1 selects nothing and leaves the text.
  void set_list_index(int index);

  ComboStyle style() const { return style_; }
  bool is_open() const { return open_; }

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;
  // The edit line takes the paste's first line (see single_line_paste); an open list none.
  bool on_paste(std::string_view pasted) override;
  void on_focus_lost() override {
    open_ = false;
    in_list_ = false;
  }
  void on_focus_by_tab() override;
  std::optional<Rect> popup() const override;
  void draw_popup(Canvas& canvas, const DrawState& state) const override;

  static constexpr int kDropRows = 8;

 private:
  int list_top() const { return style_ == ComboStyle::Simple ? 2 : 0; }
  int list_rows() const;
  void draw_list(Canvas& canvas, int top, int rows, int highlight) const;
  void keep_visible(int index) const;
  bool pick_row(int row);
  // The user chose entry `index`.
  void choose(int index);
  bool type_ahead(const term::KeyEvent& k);

  ComboStyle style_;
  LineEditor edit_;
  std::vector<std::string> items_;
  int index_ = -1;
  bool open_ = false;
  int highlight_ = -1;  // the entry under the bar of an open drop-down list; at first the chosen one
  bool in_list_ = false;  // a simple combo's typed letters go to its list
  TypeAhead type_ahead_;
  mutable int first_row_ = 0;
};

}  // namespace qd::tui
