#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/tty/screen_shift.hpp"
#include "platform/terminal/terminal_style.hpp"
#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {

// Turns frames of cells into the bytes that show them on a terminal described by terminfo,
// knowing what the terminal shows already. Only cells that differ go out; rows that moved up
// or down are scrolled by the terminal (a scroll region, or deleting and inserting lines),
// cells that moved sideways in a row are shifted by it (inserting and deleting characters),
// where the terminal can; runs of blanks are erased; each change of colours is one sequence;
// the cursor takes the shortest way the terminal offers. Writes nothing itself: the caller
// sends what each call appends to `out`.
class ScreenWriter {
 public:
  ScreenWriter(TerminalCapabilities capabilities, bool utf8);

  // Into the program's screen (the alternate screen, the cursor hidden); what the terminal
  // shows is unknown until the next update clears it.
  void enter(std::string& out);
  // Back to the terminal as it was: normal looks, the whole screen scrolling, the cursor on
  // at the bottom left, the alternate screen left.
  void leave(std::string& out);
  // What a signal handler writes to give the terminal back, whatever state it is in.
  std::string emergency_reset() const;

  // Shows `wanted` at the top left of a terminal of `width` x `height` cells (at least the
  // grid's size), the cursor at `cursor` or hidden.
  void update(const Grid& wanted, std::optional<Point> cursor, int width, int height, std::string& out);
  // Clears the terminal and shows one line of text in its middle, the cursor hidden.
  void notice(std::string_view text, int width, int height, std::string& out);
  // What the terminal shows is unknown (it was resized or lent): the next update clears it.
  void forget();

  const std::string& bell() const { return bell_; }

 private:
  struct LookCodes {
    TerminalStyle style;
    std::string foreground;  // setaf / setab with the colour filled in; empty without colour
    std::string background;
    Cell blank;  // a blank cell of this look, as erasing leaves it
    bool erasable = false;  // erasing (bce) leaves cells of this look
  };
  struct Wide {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
  };
  struct Narrow {
    char shown = '?';
    bool line_set = false;
  };

  void clear_screen(int width, int height, std::string& out);
  void scroll_rows(const Grid& wanted, std::string& out);
  void apply_scroll(const Grid& wanted, int top, int bottom, int by, std::string& out);
  void shift_cells(const Grid& wanted, std::string& out);
  void emit_cell_shift(int y, const CellShift& shift, std::string& out);
  void draw_row(const Grid& wanted, int y, int first, int last, std::string& out);
  void write_cell(const Cell& cell, int x, int y, std::string& out);
  void write_corner(const Grid& wanted, int y, std::string& out);
  void append_glyph(const Cell& cell, std::string& out);
  void set_look(int look, std::string& out);
  void set_line_set(bool on, std::string& out);
  void to_normal(std::string& out);
  void move_to(int y, int x, std::string& out);
  void plan_move(int y, int x);
  void take_move(int y, int x, std::string& out);  // the move plan_move found
  bool column_move(int from, int to, bool pending, std::string& s);
  void set_cursor_visible(bool visible, std::string& out);
  void reset_region(std::string& out);
  void append_repeated(const std::string& with_count, const std::string& single, int count, std::string& out);
  static int look_of(const Cell& cell) { return (cell.fg & 15) * 16 + (cell.bg & 15); }
  bool down_is_safe() const;

  TerminalCapabilities caps_;
  bool utf8_;
  std::string bell_;
  std::array<LookCodes, 256> looks_;
  std::array<Wide, 256> wide_{};      // the UTF-8 of each byte's glyph
  std::array<Narrow, 256> narrow_{};  // each byte's glyph without UTF-8
  bool can_scroll_region_ = false;
  bool can_scroll_lines_ = false;
  bool can_shift_cells_ = false;
  bool keep_region_ = false;  // a scroll region may stay set between updates
  bool normal_ends_line_set_ = false;  // sgr0 also leaves the line-drawing set

  int width_ = 0;  // of the terminal
  int height_ = 0;
  Grid shown_;
  bool known_ = false;  // shown_ is what the terminal shows
  // The terminal's state as the bytes written so far leave it; -1: unknown.
  static constexpr int kUnknown = -2;
  static constexpr int kNormal = -1;
  int look_ = kUnknown;  // 0-255: a look of cells; kNormal after sgr0
  int line_set_ = -1;    // 0 off, 1 on
  int cursor_y_ = -1;
  int cursor_x_ = -1;
  bool wrap_pending_ = false;  // the last column was written: only absolute moves are sure
  int region_top_ = -1;        // the scroll region; -1: unknown
  int region_bottom_ = -1;
  int cursor_visible_ = -1;
  // Room for the moves being compared, kept to spare allocations.
  std::string best_;
  std::string scratch_;
  std::string row_;
  std::string column_;
};

}  // namespace qd::term
