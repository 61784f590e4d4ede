#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qd::test {

// A model of a VT100/xterm screen, enough to replay what a curses program writes: cursor
// moves, scroll regions, insert/delete of characters and lines, erasing, SGR attributes,
// the DEC line-drawing set, UTF-8 text. Cells compare by character, character set and
// attributes, so two outputs that leave the same screen compare equal.
class VtScreen {
 public:
  VtScreen(int width, int height);
  void feed(std::string_view bytes);

  struct Attributes {
    int fg = -1;  // -1: the terminal's default
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
    bool blink = false;
    bool operator==(const Attributes&) const = default;
  };
  struct Cell {
    char32_t ch = ' ';
    bool line_drawing = false;
    Attributes attributes;
    bool operator==(const Cell&) const = default;
  };
  const Cell& at(int x, int y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  // Row `y` as text, line-drawing characters as their ASCII letters.
  std::string row_text(int y) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  Cell& cell(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  Cell blank() const;
  void put(char32_t ch);
  void control(char c);
  void escape(char c);
  void csi(char final, const std::string& params);
  void sgr(const std::vector<int>& p);
  void line_feed();
  void reverse_index();
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);
  void erase(int x0, int y0, int x1, int y1);  // inclusive, row-major

  int width_;
  int height_;
  std::vector<Cell> cells_;
  int x_ = 0;
  int y_ = 0;
  bool wrap_pending_ = false;
  int top_ = 0;
  int bottom_;
  Attributes attributes_;
  bool g0_line_drawing_ = false;
  bool g1_line_drawing_ = false;
  bool shifted_out_ = false;
  char32_t last_ = ' ';
  struct Saved {
    int x = 0, y = 0;
    Attributes attributes;
    bool g0 = false;
  } saved_;
  // Parser state.
  enum class State { Ground, Escape, EscapeIntermediate, Csi } state_ = State::Ground;
  char intermediate_ = 0;
  std::string params_;
  char32_t utf8_ = 0;
  int utf8_left_ = 0;
};

}  // namespace qd::test
