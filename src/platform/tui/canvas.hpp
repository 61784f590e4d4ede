#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/cell.hpp"
#include "platform/text/characters.hpp"

namespace qd::tui {

using term::Colour;
using term::Point;
using term::Rect;
using term::Size;

// How many cells a text takes: one for each of its characters, as the program's locale
// divides it (text::Characters).
int text_cells(std::string_view bytes);
// The longest start of a text that takes at most `cells` cells; never half a character.
std::string_view first_cells(std::string_view bytes, int cells);

// How many cells of a name too long for its list its end keeps: its extension and the few
// characters before it, which tell `scene_dark.pov` from `scene_far.pov` and the scene from
// its picture.
inline constexpr int kNameEndCells = 9;
// A name as a list of `cells` columns shows it: whole when it fits, else its start, `~` and
// its last kNameEndCells characters (half the width, in a narrower list), `cells` in all.
std::string fitted_name(std::string_view name, int cells);

// A clipped, translated view of a grid. Controls draw only through a canvas, in their own
// coordinates; whatever falls outside the view is dropped.
//
// Text is drawn one cell per character, as the program's locale divides it when the canvas
// is made. Under UTF-8 a character one cell wide (wcwidth, under that locale) shows as
// itself, and any other multi-byte character as one replacement glyph, so every later column
// stays in place; every other byte shows by its code page 437 glyph.
class Canvas {
 public:
  Canvas(term::Grid& grid, std::optional<Point>& cursor);

  // A view of `r` (in this view's coordinates), clipped to this view.
  Canvas sub(Rect r) const;
  int width() const { return size_.width; }
  int height() const { return size_.height; }

  void put(int x, int y, std::uint8_t byte, Colour fg, Colour bg);
  // Puts the character at the start of `character` (its bytes, as characters() divides them)
  // at (x, y).
  void put_character(int x, int y, std::string_view character, Colour fg, Colour bg);
  // Draws a text from (x, y) rightwards; returns the column after its last character, or the
  // view's right edge when the text runs past it.
  int text(int x, int y, std::string_view bytes, Colour fg, Colour bg);
  // How the texts drawn here fall into characters.
  const text::Characters& characters() const { return characters_; }
  void fill(Rect r, std::uint8_t byte, Colour fg, Colour bg);
  // A single-line box around `r`.
  void frame(Rect r, Colour fg, Colour bg);
  // Puts the terminal's caret at (x, y) if that cell is visible.
  void set_cursor(int x, int y);

 private:
  Canvas(term::Grid& grid, std::optional<Point>& cursor, Point origin, Size size, Rect clip,
         text::Characters characters);
  bool visible(int x, int y) const;

  term::Grid* grid_;
  std::optional<Point>* cursor_;
  Point origin_;
  Size size_;
  Rect clip_;  // absolute grid coordinates
  text::Characters characters_;
};

}  // namespace qd::tui
