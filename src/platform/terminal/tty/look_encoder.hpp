#pragma once

#include <array>
#include <string>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/terminal_style.hpp"
#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {

// The look (colours, bold, reverse) and the character set the terminal is in, as the bytes
// written so far leave them, and the fewest bytes that change them. A look is a cell's pair
// of DOS colours as one number, 0-255.
class LookEncoder {
 public:
  static constexpr int kUnknown = -2;  // nothing is known: the next change starts with sgr0
  static constexpr int kNormal = -1;   // after sgr0

  explicit LookEncoder(const TerminalCapabilities& caps);

  static int look_of(const Cell& cell) { return (cell.fg & 15) * 16 + (cell.bg & 15); }
  // A cell that erasing can leave, given its look: a space of no text character.
  static bool is_blank(const Cell& c) { return c.byte == ' ' && c.character == 0 && c.unused == 0; }

  // Blanks of the two looks show the same: one background, neither reversed.
  bool same_blank(int a, int b) const;
  // The look to write `cell` in: its own, or, for a blank on a terminal that erases in
  // colour, the present look's text colour with the cell's background where that shows the
  // same. Such a terminal's erased blanks already hold another text colour than the frame's,
  // so a written blank may too; a terminal that keeps each cell's colours for a redraw of its
  // own (a multiplexer, which erases in no colour) gets the frame's.
  int look_for(const Cell& cell) const { return look_for(cell, look_); }
  // Whether `cell` can be written while the terminal is in `look` with no change of look: the
  // look it would be written in then shows as `look` does.
  bool writes_in(const Cell& cell, int look) const;

  // Bold and reverse can only be turned off by going back to the normal look (sgr0), after
  // which the colours are set again; the SGR sequences of one change go out as one.
  void set(int look, std::string& out);
  void to_normal(std::string& out);
  // The caller sent sgr0 itself (in the modes set on entering): the look is the normal one.
  void normal_sent() { look_ = kNormal; }
  // Into or out of the line-drawing set (smacs, rmacs).
  void set_line_set(bool on, std::string& out);
  void forget();

  int current() const { return look_; }
  // 0 off, 1 on, -1 unknown.
  int line_set() const { return line_set_; }
  const TerminalStyle& style(int look) const { return looks_[index(look)].style; }
  // Erasing (or scrolling in) leaves cells of this look: its background without reverse,
  // where the terminal erases in colour (bce), or the normal look.
  bool erasable(int look) const { return looks_[index(look)].erasable; }
  // A blank cell of this look, as erasing leaves it.
  const Cell& blank(int look) const { return looks_[index(look)].blank; }
  // Whether a cursor move keeps the present look: the terminal says so (msgr), or the look
  // has neither bold nor reverse.
  bool survives_moves() const;

 private:
  // look_for with the terminal in `present`.
  int look_for(const Cell& cell, int present) const;
  struct Codes {
    TerminalStyle style;
    std::string foreground;  // setaf / setab with the colour filled in; empty without colour
    std::string background;
    Cell blank;
    bool erasable = false;
  };
  static std::size_t index(int look) { return static_cast<std::size_t>(look); }
  // What sgr0 does to the line-drawing set, read from the strings: it leaves it where it
  // holds rmacs (or rmacs's SGR parameters), keeps it where it touches no character set,
  // and may do either otherwise (the set is then unknown after sgr0).
  enum class AfterNormal { Leaves, Keeps, Unknown };
  static AfterNormal line_set_after_normal(const TerminalCapabilities& caps);
  void normal_done();

  std::string normal_;
  std::string bold_;
  std::string reverse_;
  std::string line_set_on_;
  std::string line_set_off_;
  bool move_in_looks_;
  bool erase_in_colour_;
  AfterNormal line_set_after_normal_;
  std::array<Codes, 256> looks_;
  int look_ = kUnknown;
  int line_set_ = -1;
};

}  // namespace qd::term
