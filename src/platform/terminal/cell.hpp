#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qd::term {

// One of the sixteen text colours, numbered in the DOS palette order
// (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white, 8-15 their bright forms).
using Colour = std::uint8_t;

// A screen cell and its colours: one byte, drawn through the code page 437 glyph table, or,
// when `character` is set, that character of a UTF-8 text (one cell wide, never a control),
// which a terminal without UTF-8 never gets.
struct Cell {
  std::uint8_t byte = ' ';
  Colour fg = 0;
  Colour bg = 7;
  std::uint8_t unused = 0;  // fills the gap before `character`: a cell has no padding bytes
  char32_t character = 0;
  // Rows are compared cell by cell on every frame: a cell compares as one 64-bit word.
  friend bool operator==(const Cell& a, const Cell& b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
  }
};
static_assert(sizeof(Cell) == sizeof(std::uint64_t) && std::has_unique_object_representations_v<Cell>);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool contains(Point p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
  Rect intersect(const Rect& o) const;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
};

// Sets `count` cells from `first` to `cell`, four cells to a store where it can.
inline void fill_cells(Cell* first, std::size_t count, const Cell& cell) {
  const Cell four[4] = {cell, cell, cell, cell};
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) std::memcpy(static_cast<void*>(first + i), four, sizeof four);
  for (; i < count; ++i) first[i] = cell;
}

// A rectangle of cells, row by row.
class Grid {
 public:
  Grid() = default;
  Grid(int width, int height, Cell fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Cell& at(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  void fill(Cell c);
  bool operator==(const Grid&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace qd::term
