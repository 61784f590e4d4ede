#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/screen_model.hpp"

namespace qd::test {

// A model of a VT100/xterm screen, enough to replay what a curses program writes: cursor
// moves, scroll regions, insert/delete of characters and lines, erasing, SGR attributes,
// the DEC line-drawing set, UTF-8 text, insert mode, origin mode and auto-wrap. It behaves
// as the terminal it stands for where terminals differ (Behaviour), and where a terminal's
// behaviour is left open it takes the least forgiving choice. Cells compare by character, character set and attributes, so two
// outputs that leave the same screen compare equal.
class VtScreen : public ScreenModel {
 public:
  // Where terminals differ, as their terminfo entries say; the default is xterm's.
  struct Behaviour {
    bool auto_margin = true;      // am: writing the last column wraps ...
    bool wrap_glitch = true;      // xenl: ... only when the next character comes
    bool erase_in_colour = true;  // bce: erased cells take the background colour
    // msgr: moving keeps bold and reverse. Without it, a move in bold or reverse ends
    // every attribute (terminals differ here; this is the harshest).
    bool move_in_looks = true;
    // SGR 10 leaves and SGR 11 and 12 enter the line-drawing set (the SCO and ANSI.SYS
    // consoles), as well as the DEC designations.
    bool sgr_line_set = false;
    bool utf8 = true;  // bytes are UTF-8; otherwise each byte is one character
  };

  using Attributes = ShownAttributes;
  using Cell = ShownCell;

  VtScreen(int width, int height);
  VtScreen(int width, int height, Behaviour behaviour);
  void feed(std::string_view bytes) override;
  Cell at(int x, int y) const override { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  int width() const override { return width_; }
  int height() const override { return height_; }
  int cursor_x() const { return x_; }
  int cursor_y() const { return y_; }
  // A scroll region other than the whole screen is set.
  bool scroll_region_set() const { return top_ != 0 || bottom_ != height_ - 1; }

 private:
  Cell& cell(int x, int y) { return cells_[static_cast<std::size_t>(y * width_ + x)]; }
  Cell blank() const;
  void put(char32_t ch);
  void control(char c);
  void escape(char c);
  void csi(char final, const std::string& params);
  void set_mode(bool private_mode, int mode, bool on);
  void sgr(const std::vector<int>& p);
  void line_feed();
  void moved();  // the cursor was moved by a control or a sequence
  bool shows_control(unsigned char b) const;
  void reverse_index();
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);
  void erase(int x0, int y0, int x1, int y1);  // inclusive, row-major

  int width_;
  int height_;
  Behaviour behaviour_;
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
  bool sgr_line_drawing_ = false;
  bool insert_ = false;
  bool origin_ = false;
  bool auto_wrap_ = true;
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
