#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/directory_reader.hpp"

#include "platform/tui/control.hpp"
#include "platform/tui/type_ahead.hpp"

namespace qd::tui {

// A bordered column of rows with a highlight bar, the common part of the directory and file
// lists. Up / Down / PgUp / PgDn / Home / End move the bar, a click puts it on a row, a double
// click or Enter opens the row under it, the wheel scrolls, typed letters move the bar to the
// row whose name begins with them (TypeAhead). Only the visible rows are drawn,
// so the cost of a key or a frame does not grow with the number of rows.
class ListView : public Control {
 public:
  ListView(std::string name, Rect rect, Colour bg, Colour fg);

  // The row under the bar; -1 when there is none.
  int highlight() const { return highlight_; }
  // The first row shown.
  int top_row() const { return first_row_; }
  int visible_rows() const { return rect.height > 2 ? rect.height - 2 : 0; }
  virtual int row_count() const = 0;
  // The name row `index` stands for, which typed letters find it by.
  virtual std::string_view row_name(int index) const = 0;

  void draw(Canvas& canvas, const DrawState& state) const override;
  bool on_key(const term::KeyEvent& k) override;
  bool on_mouse(const term::MouseEvent& m) override;

 protected:
  // Draws row `index` into a canvas one row high and as wide as the inside of the border.
  virtual void draw_row(Canvas& canvas, int index, Colour fg, Colour bg) const = 0;
  // Enter or a double click on the highlighted row; false when the list has no use for it.
  virtual bool open_highlighted() { return false; }

  // Puts the bar on `index` (clamped to the rows; -1 for none) and scrolls it into view.
  void set_highlight(int index);
  // After the rows were replaced: back to the top, with the bar on `index`.
  void reset(int index);

  // Reads the names of `kind` in `path` that `keep` takes, sorted. A read that lasts longer
  // than kReadingNoticeMs shows "Reading..." and the entries read so far in the list, on the
  // form as it stands; keys typed meanwhile wait, in order, until the list is whole.
  os::NameList read_names(const std::string& path, os::DirectoryReader::Kind kind,
                          std::function<bool(std::string_view)> keep = {});

 public:
  static constexpr std::uint64_t kReadingNoticeMs = 200;
  static constexpr std::uint64_t kReadingRedrawMs = 100;
  // Milliseconds of a steady clock, for timing long reads; tests may replace it.
  static std::uint64_t (*reading_clock)();

 private:
  void scroll_by(int rows);

  int highlight_ = -1;
  int first_row_ = 0;
  TypeAhead type_ahead_;
  std::optional<std::size_t> reading_;  // entries read so far, while a long read is shown
};

}  // namespace qd::tui
