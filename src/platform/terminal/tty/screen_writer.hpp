#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/tty/cursor_planner.hpp"
#include "platform/terminal/tty/glyph_encoder.hpp"
#include "platform/terminal/tty/look_encoder.hpp"
#include "platform/terminal/tty/mode_reset.hpp"
#include "platform/terminal/tty/screen_shift.hpp"
#include "platform/terminal/tty/scroll_planner.hpp"
#include "platform/terminal/tty/terminfo.hpp"
#include "platform/terminal/tty/writer_costs.hpp"

namespace qd::term {

// Turns frames of cells into the bytes that show them on a terminal described by terminfo,
// knowing what the terminal shows already. Only cells that differ go out; rows that moved up
// or down are scrolled by the terminal (scroll_planner), cells that moved sideways in a row
// are shifted by it (screen_shift), where the terminal can; runs of blanks are erased and
// runs of one glyph repeated; a frame drawn anew goes onto a screen cleared in the look most
// of its blanks want, where the terminal erases in colour (erase_look); each change of looks
// is one sequence (look_encoder); the cursor takes the shortest way the terminal offers
// (cursor_planner). Each of these is taken only where it costs fewer bytes on this terminal
// (writer_costs). Writes nothing itself: the caller sends what each call appends to `out`.
//
// Nothing it sends leaves, at any byte, a mode that would outlive the program and that a
// shell does not reset: rows are scrolled by deleting and inserting lines, and by a scroll
// region (set back to the whole screen within the same frame) only on terminals that
// cannot delete and insert lines.
//
// A frame exists three times, each for its own reason. The application's grid is what the
// toolkit draws into; it changes while a frame is being built. The tty back end keeps a copy
// of the last one presented, so that it can draw the screen anew (after a resize, after a
// child program had the terminal, after output was dropped) without asking the application.
// The writer's shown_ is what the terminal shows now, which is not the wanted frame: after a
// scroll or a shift it holds cells the terminal brought in blank (kMovedInCell), after a
// notice or a resize nothing is known, and only the difference between it and the next
// frame goes out.
class ScreenWriter {
 public:
  ScreenWriter(TerminalCapabilities capabilities, bool utf8);

  // Into the program's screen (the alternate screen, the cursor hidden), every mode another
  // program may have left set turned off (see mode_reset), those that keep the cursor in
  // place first, so that the alternate screen, which saves the cursor and its state for the
  // way back, saves none of them; what the terminal shows is unknown until the next update
  // clears it.
  void enter(std::string& out);
  // Every mode set anew as enter() sets it, staying on the screen the terminal shows.
  void reset(std::string& out);
  // Back to the terminal as it was: normal looks, the whole screen scrolling, the cursor on
  // at the bottom left, the alternate screen left. A terminal without an alternate screen is
  // cleared instead, the cursor at the top left, so that no part of the frame is left under
  // the shell's prompt.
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
  void set_modes(std::string& out);
  void clear_screen(int width, int height, std::optional<int> look, std::string& out);
  void clear_for(const Grid& wanted, int width, int height, std::string& out);
  void scroll_rows(const Grid& wanted, std::string& out);
  void scroll_by_lines(const RowScroll& scroll, std::optional<int> blank_look, std::string& out);
  void scroll_by_region(const RowScroll& scroll, std::optional<int> blank_look, std::string& out);
  void set_blank_look(std::optional<int> blank_look, std::string& out);
  void record_scroll(const Grid& wanted, const RowScroll& scroll, std::optional<int> blank_look);
  void erased_row(const Grid& wanted, int y, std::optional<int> look);
  void shift_cells(const Grid& wanted, std::string& out);
  void emit_cell_shift(int y, const CellShift& shift, std::string& out);
  void draw_row(const Grid& wanted, int y, int first, int last, std::string& out);
  int look_ahead(const Cell* want, int x, int end) const;
  void write_cell(const Cell& cell, int x, int y, std::string& out);
  int write_run(const Cell* want, int x, int end, int y, std::string& out);
  void write_corner(const Grid& wanted, int y, std::string& out);
  void move_to(int y, int x, std::string& out);
  void take_move(const std::string& move, int y, int x, std::string& out);
  const std::string& plan_move(int y, int x);
  void set_cursor_visible(bool visible, std::string& out);
  void reset_region(std::string& out);
  bool region_is_whole() const;
  bool down_is_safe() const;

  TerminalCapabilities caps_;
  std::string bell_;
  ModeReset mode_reset_;
  LookEncoder looks_;
  GlyphEncoder glyphs_;
  CursorPlanner moves_;
  bool can_scroll_region_ = false;
  bool can_scroll_lines_ = false;
  bool can_shift_cells_ = false;
  WriterCosts costs_;

  int width_ = 0;  // of the terminal
  int height_ = 0;
  // What sets the scroll region back to the whole screen, for this height.
  std::string whole_region_;
  Grid shown_;
  bool known_ = false;  // shown_ is what the terminal shows
  // The terminal's state as the bytes written so far leave it; none: unknown.
  CursorPlace cursor_;
  struct Region {
    int top = 0;
    int bottom = 0;  // kToLastRow: the whole screen whatever its height (the ANSI reset)
  };
  static constexpr int kToLastRow = 1 << 30;
  std::optional<Region> region_;
  std::optional<bool> cursor_visible_;
};

}  // namespace qd::term
