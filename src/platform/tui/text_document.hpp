#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/characters.hpp"

namespace qd::tui {

namespace detail {

// A sequence with a gap at the place of the last change, so that a run of changes at one
// place moves only the elements between it and the place before. Each element that crosses
// the gap passes through `cross(value)`, which lets a sequence keep the elements after the
// gap in another encoding.
template <class T>
class GapBuffer {
 public:
  std::size_t size() const { return store_.size() - gap_length(); }
  std::size_t gap() const { return gap_begin_; }
  T operator[](std::size_t i) const { return store_[i < gap_begin_ ? i : i + gap_length()]; }

  void assign(std::vector<T> values) {
    store_ = std::move(values);
    gap_begin_ = gap_end_ = store_.size();
  }

  template <class Cross>
  void move_gap(std::size_t index, Cross cross) {
    while (gap_begin_ > index) store_[--gap_end_] = cross(store_[--gap_begin_]);
    while (gap_begin_ < index) store_[gap_begin_++] = cross(store_[gap_end_++]);
  }
  void insert_at_gap(T value) {
    if (gap_begin_ == gap_end_) grow();
    store_[gap_begin_++] = value;
  }
  void erase_after_gap(std::size_t count) { gap_end_ += count; }
  // The elements from `from` on that lie together in store, up to `to` or the gap.
  std::pair<const T*, std::size_t> run(std::size_t from, std::size_t to) const {
    if (from < gap_begin_) return {store_.data() + from, std::min(to, gap_begin_) - from};
    return {store_.data() + from + gap_length(), to - from};
  }
  // Copies `count` elements from `from` to `out`, as stored (no re-encoding).
  template <class Out>
  Out copy(std::size_t from, std::size_t count, Out out) const {
    const std::size_t before = from < gap_begin_ ? std::min(count, gap_begin_ - from) : 0;
    out = std::copy_n(store_.begin() + static_cast<std::ptrdiff_t>(from), before, out);
    const std::size_t rest = from + before + gap_length();
    return std::copy_n(store_.begin() + static_cast<std::ptrdiff_t>(rest), count - before, out);
  }

 private:
  std::size_t gap_length() const { return gap_end_ - gap_begin_; }
  void grow() {
    const std::size_t after = store_.size() - gap_end_;
    const std::size_t capacity = store_.size() * 2 + 64;
    std::vector<T> bigger(capacity);
    for (std::size_t i = 0; i < gap_begin_; ++i) bigger[i] = store_[i];
    for (std::size_t i = 0; i < after; ++i) bigger[capacity - after + i] = store_[gap_end_ + i];
    store_ = std::move(bigger);
    gap_end_ = capacity - after;
  }

  std::vector<T> store_;
  std::size_t gap_begin_ = 0;
  std::size_t gap_end_ = 0;
};

}  // namespace detail

// The bytes of a multi-line text and where its lines start.
//
// A line ends at a CR LF pair (one line break of two bytes), at a lone LF or at a lone CR, so a
// file keeps whichever line ends it uses. Whether a CR is a break of its own or half of a pair
// depends on the byte after it, so an edit looks again at the breaks next to where it changed.
// The caret steps over whole characters, as the program's locale divides the text
// (text::Characters), and over a CR LF pair as one. A character takes one cell, a tab the
// cells up to the next multiple of kTabWidth, as terminals and POV-Ray count them.
//
// A change at one place costs the length of the change plus the distance from the place of
// the change before, never the length of the whole text: both the bytes and the line starts
// keep a gap at the last change, and the line starts after that gap count from the end of the
// text, so they stay right while the text before them grows or shrinks.
inline constexpr std::size_t kTabWidth = 8;
// The column a tab that starts at `column` ends at.
constexpr std::size_t next_tab_stop(std::size_t column) { return (column / kTabWidth + 1) * kTabWidth; }

class TextDocument {
 public:
  TextDocument();

  void assign(std::string_view text);
  // Replaces `length` bytes at `offset` (both clamped to the text) with `with`.
  void replace(std::size_t offset, std::size_t length, std::string_view with);

  std::size_t size() const { return bytes_.size(); }
  char at(std::size_t offset) const { return bytes_[offset]; }
  std::string str() const { return substr(0, size()); }
  std::string substr(std::size_t offset, std::size_t length) const;
  // The bytes [from, to) (clamped to the text) where they are stored, or copied into `scratch`
  // when the gap splits them. Valid until the next change.
  std::string_view view(std::size_t from, std::size_t to, std::string& scratch) const;

  std::size_t line_count() const { return starts_.size() + 1; }
  std::size_t line_start(std::size_t line) const;
  // Where the line's bytes end: at its line break, or at the end of the text for the last line.
  std::size_t line_content_end(std::size_t line) const;
  std::size_t line_length(std::size_t line) const { return line_content_end(line) - line_start(line); }
  // The line that holds `offset`; the end of a line's content belongs to that line.
  std::size_t line_of(std::size_t offset) const;

  // True between the CR and the LF of a pair, where no caret may stand.
  bool inside_line_break(std::size_t offset) const;
  // The caret stop after / before `offset`: one character, or a whole CR LF pair.
  std::size_t next_stop(std::size_t offset) const;
  std::size_t previous_stop(std::size_t offset) const;
  // The caret stop at or before `offset`: the start of the character or the pair it is inside.
  std::size_t stop_at(std::size_t offset) const;

  // The column of the cell where the character at `offset` starts: one cell for each
  // character of its line before it, a tab taking the cells up to the next tab stop.
  std::size_t column_of(std::size_t offset) const;
  // The offset of the character whose cells hold `column` in `line` (a tab's, for any of its
  // blanks), or the end of the line's content when it is shorter.
  std::size_t offset_at_column(std::size_t line, std::size_t column) const;
  // How many cells the line takes.
  std::size_t line_columns(std::size_t line) const;

  // The bytes of the line break that ends `line` ("\r\n", "\n" or "\r"); empty for the last.
  std::string_view line_break(std::size_t line) const;
  // The bytes of the first line break; empty when the text has none.
  std::string_view first_line_break() const { return line_break(0); }

 private:
  struct Walk {
    std::size_t bytes = 0;
    std::size_t column = 0;  // the column reached
  };
  // Steps over the characters from `from`, which stands at `column`, none starting at or
  // after `to`, while the column after each stays at most `limit`.
  Walk walk(const text::Characters& chars, std::size_t from, std::size_t to, std::size_t column,
            std::size_t limit) const;
  // Line starts before the gap are offsets; those after it count back from the end of the text.
  std::size_t decode_start(std::size_t index) const;
  // How many line starts (after the first line's) lie before `offset`.
  std::size_t starts_before(std::size_t offset) const;
  // Whether a line starts at `offset` (> 0): after an LF, or after a CR that no LF follows.
  bool starts_line(std::size_t offset) const;

  // How many characters lie between a line's start and `offset`, counted from the nearest
  // place counted before on that line.
  std::size_t columns_to(std::size_t start, std::size_t offset) const;

  detail::GapBuffer<char> bytes_;
  detail::GapBuffer<std::size_t> starts_;  // the start of each line after the first

  // Places of lines whose columns were counted: moving the caret, drawing and measuring a
  // long line count from them instead of from the line's start. An edit drops those it may
  // have changed.
  struct Mark {
    std::size_t line_start = 0;
    std::size_t offset = 0;
    std::size_t column = 0;
  };
  static constexpr std::size_t kMarks = 4;
  mutable std::array<Mark, kMarks> marks_{};
  mutable std::size_t mark_count_ = 0;
  mutable std::size_t next_mark_ = 0;
  void remember(Mark mark) const;
  // The mark on the line at `start` that lies furthest on at or before `offset` (by bytes) or
  // `column` (by columns); the line's start when there is none.
  Mark nearest_mark(std::size_t start, std::size_t offset, std::size_t column) const;
};

}  // namespace qd::tui
