/*
 * Replays terminal output into a grid of cells, so that tests can compare the screens that
 * different byte streams leave. feed() runs the bytes through a small state machine: plain ones
 * reach put() or control(), while escape sequences are gathered and carried out by escape() or
 * csi(). These move the shared cursor, change the current attributes, modes and scroll region, or
 * shift cells, and put() stamps each new character with that state.
 */
#include "support/vt_screen.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace qd::test {

std::string ScreenModel::row_text(int y) const {
  std::string text;
  for (int x = 0; x < width(); ++x) {
    const ShownCell c = at(x, y);
    // One byte per cell, with '?' for anything beyond ASCII, so an index in the text is also a
    // column.
    text += c.ch < 128 ? static_cast<char>(c.ch) : '?';
  }
  return text;
}

VtScreen::VtScreen(int width, int height) : VtScreen(width, height, Behaviour{}) {}

// The scroll region starts as the whole screen; top_ and bottom_ are zero-based rows, both
// inclusive.
VtScreen::VtScreen(int width, int height, Behaviour behaviour)
    : width_(width),
      height_(height),
      behaviour_(behaviour),
      cells_(static_cast<std::size_t>(width * height)),
      bottom_(height - 1) {}

VtScreen::Cell VtScreen::blank() const {
  // Erased and inserted cells take the current background where the terminal erases in
  // colour (bce), and the default colours elsewhere.
  Cell c;
  if (behaviour_.erase_in_colour) c.attributes.bg = attributes_.bg;
  return c;
}

bool VtScreen::shows_control(unsigned char b) const {
  // In the set SGR 11 and 12 choose, control characters show as glyphs, but for those that
  // always act: NUL, BS, LF, FF, CR, SO, SI and ESC (the Linux console's list).
  constexpr std::uint32_t kAlwaysAct = 0x0800F501;
  // Bit b of the mask stands for byte b. ESC is 0x1B, bit 27, which is set, so it acts; bit 9 is
  // clear, so a tab shows as a glyph here.
  return sgr_line_drawing_ && b < 0x20 && (kAlwaysAct >> b & 1) == 0;
}

void VtScreen::moved() {
  if (!behaviour_.move_in_looks && (attributes_.bold || attributes_.reverse)) attributes_ = {};
}

// The parser state lives in members, so a sequence or a UTF-8 character may be split between two
// calls.
void VtScreen::feed(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::Ground:
        if (utf8_left_ > 0 && (b & 0xC0) == 0x80) {
          // Each continuation byte adds six bits: E2 94 80 starts at 2, becomes 0x94, then 0x2500,
          // and is put when none are left.
          utf8_ = (utf8_ << 6) | (b & 0x3F);
          if (--utf8_left_ == 0) put(utf8_);
        } else if (b == 0x1B) {
          state_ = State::Escape;
        } else if (shows_control(b)) {
          // Must be tested before control(), which would otherwise act on the byte instead of
          // showing it.
          put(b);
        } else if (b < 0x20 || b == 0x7F) {
          control(byte);
        } else if (b < 0x80 || !behaviour_.utf8) {
          put(b);
        } else if ((b & 0xE0) == 0xC0) {
          utf8_ = b & 0x1F, utf8_left_ = 1;
        } else if ((b & 0xF0) == 0xE0) {
          utf8_ = b & 0x0F, utf8_left_ = 2;
        } else if ((b & 0xF8) == 0xF0) {
          utf8_ = b & 0x07, utf8_left_ = 3;
        }
        break;
      case State::Escape:
        if (b == '[') {
          state_ = State::Csi;
          params_.clear();
        } else if (b == '(' || b == ')' || b == '#') {
          intermediate_ = byte;
          state_ = State::EscapeIntermediate;
        } else {
          escape(byte);
          state_ = State::Ground;
        }
        break;
      case State::EscapeIntermediate:
        // '0' selects line drawing and any other byte leaves it. After '#' the byte is only
        // swallowed.
        if (intermediate_ == '(') g0_line_drawing_ = byte == '0';
        if (intermediate_ == ')') g1_line_drawing_ = byte == '0';
        state_ = State::Ground;
        break;
      case State::Csi:
        // A byte from 0x40 to 0x7E ends the sequence; anything else is kept as parameter text.
        if (b >= 0x40 && b <= 0x7E) {
          csi(byte, params_);
          state_ = State::Ground;
        } else {
          params_ += byte;
        }
        break;
    }
  }
}

void VtScreen::put(char32_t ch) {
  // A full row wraps only now, when another character arrives, so filling the bottom right cell
  // does not scroll by itself.
  if (wrap_pending_) {
    x_ = 0;
    line_feed();
    wrap_pending_ = false;
  }
  if (insert_) {
    // Goes from the right so that each cell is copied before it is overwritten; the last one drops
    // off the row.
    for (int x = width_ - 1; x > x_; --x) cell(x, y_) = at(x - 1, y_);
  }
  Cell& c = cell(x_, y_);
  c.ch = ch;
  c.line_drawing = sgr_line_drawing_ || (ch < 128 && (shifted_out_ ? g1_line_drawing_ : g0_line_drawing_));
  c.attributes = attributes_;
  last_ = ch;
  // When neither wrapping case below applies, the cursor stays in the last column and the next
  // character overwrites it.
  if (x_ < width_ - 1) {
    ++x_;
  } else if (behaviour_.auto_margin && auto_wrap_ && behaviour_.wrap_glitch) {
    wrap_pending_ = true;
  } else if (behaviour_.auto_margin && auto_wrap_) {
    x_ = 0;  // at once: on the bottom row of the region, the region scrolls
    line_feed();
  }
}

void VtScreen::control(char c) {
  switch (c) {
    case '\r': x_ = 0, wrap_pending_ = false, moved(); break;
    case '\n': line_feed(); wrap_pending_ = false, moved(); break;
    case '\b': if (x_ > 0) --x_; wrap_pending_ = false, moved(); break;
    // Tab stops lie every eight columns: 5 goes to 8 and 8 to 16, held at the last column.
    case '\t': x_ = std::min(width_ - 1, (x_ / 8 + 1) * 8); break;
    case 0x0E: shifted_out_ = true; break;
    case 0x0F: shifted_out_ = false; break;
    default: break;
  }
}

void VtScreen::escape(char c) {
  switch (c) {
    // Saves the position, the attributes and the G0 choice; G1, the shift state and the modes are
    // not part of it.
    case '7': saved_ = {x_, y_, attributes_, g0_line_drawing_}; break;
    case '8':
      x_ = saved_.x, y_ = saved_.y, attributes_ = saved_.attributes, g0_line_drawing_ = saved_.g0;
      wrap_pending_ = false;
      break;
    case 'D': line_feed(), moved(); break;
    case 'E': x_ = 0, line_feed(), moved(); break;
    case 'M': reverse_index(), moved(); break;
    default: break;  // keypad modes and the like change nothing on the screen
  }
}

void VtScreen::line_feed() {
  // Only the region's bottom row scrolls. Below the region the cursor moves down and stops at the
  // last screen row.
  if (y_ == bottom_) scroll_up(top_, bottom_, 1);
  else if (y_ < height_ - 1) ++y_;
}

void VtScreen::reverse_index() {
  if (y_ == top_) scroll_down(top_, bottom_, 1);
  else if (y_ > 0) --y_;
}

void VtScreen::scroll_up(int top, int bottom, int n) {
  for (int i = 0; i < n; ++i) {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < width_; ++x) cell(x, y) = at(x, y + 1);
    for (int x = 0; x < width_; ++x) cell(x, bottom) = blank();
  }
}

void VtScreen::scroll_down(int top, int bottom, int n) {
  for (int i = 0; i < n; ++i) {
    // Copies from the bottom up, the reverse of scroll_up(), so that no row is overwritten before
    // it is read.
    for (int y = bottom; y > top; --y)
      for (int x = 0; x < width_; ++x) cell(x, y) = at(x, y - 1);
    for (int x = 0; x < width_; ++x) cell(x, top) = blank();
  }
}

void VtScreen::erase(int x0, int y0, int x1, int y1) {
  // The first row starts at x0, the last ends at x1 and those between are cleared whole: (5, 2) to
  // (3, 4) clears row 2 from column 5, row 3, and row 4 through column 3.
  for (int y = y0; y <= y1; ++y)
    for (int x = (y == y0 ? x0 : 0); x <= (y == y1 ? x1 : width_ - 1); ++x) cell(x, y) = blank();
}

void VtScreen::csi(char final, const std::string& raw) {
  const bool private_mode = !raw.empty() && (raw[0] == '?' || raw[0] == '>' || raw[0] == '=');
  std::vector<int> p;
  std::string number;
  for (char c : private_mode ? raw.substr(1) : raw) {
    if (c == ';') {
      p.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
      number.clear();
    } else {
      number += c;
    }
  }
  // The last number has no semicolon after it, and empty input yields a single 0. So p is never
  // empty, which the reads of p[0] below rely on.
  p.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
  if (final == 'h' || final == 'l') {
    for (int mode : p) set_mode(private_mode, mode, final == 'h');
    return;
  }
  // Private sequences other than mode changes stop here, so they cannot pass for the ordinary ones
  // with the same final letter.
  if (private_mode) return;
  // A missing or zero parameter means the default. Erasing reads p[0] directly instead, because
  // there 0 and 1 differ.
  const auto arg = [&](std::size_t i, int fallback) { return i < p.size() && p[i] != 0 ? p[i] : fallback; };
  const int n = arg(0, 1);
  // A colour change after the last column must not cancel the wrap still due.
  if (final != 'm') wrap_pending_ = false;
  if (std::string_view("HfABCDGd").find(final) != std::string_view::npos) moved();
  switch (final) {
    case 'H': case 'f':
      // In origin mode rows count from the region's top: with top_ at 4, row 1 is screen row 4,
      // and the cursor cannot leave the region.
      y_ = origin_ ? std::clamp(top_ + arg(0, 1) - 1, top_, bottom_) : std::clamp(arg(0, 1) - 1, 0, height_ - 1);
      x_ = std::clamp(arg(1, 1) - 1, 0, width_ - 1);
      break;
    case 'A': y_ = std::max(0, y_ - n); break;
    case 'B': y_ = std::min(height_ - 1, y_ + n); break;
    case 'C': x_ = std::min(width_ - 1, x_ + n); break;
    case 'D': x_ = std::max(0, x_ - n); break;
    case 'G': x_ = std::clamp(n - 1, 0, width_ - 1); break;
    case 'd': y_ = std::clamp(n - 1, 0, height_ - 1); break;
    case 'K': {
      const int mode = p[0];
      if (mode == 0) erase(x_, y_, width_ - 1, y_);
      else if (mode == 1) erase(0, y_, x_, y_);
      else erase(0, y_, width_ - 1, y_);
      break;
    }
    case 'J': {
      const int mode = p[0];
      if (mode == 0) erase(x_, y_, width_ - 1, height_ - 1);
      else if (mode == 1) erase(0, 0, x_, y_);
      else erase(0, 0, width_ - 1, height_ - 1);
      break;
    }
    case 'X': erase(x_, y_, std::min(width_ - 1, x_ + n - 1), y_); break;
    case '@':
      // Outside the scroll region, inserting and deleting characters do nothing on libvterm
      // (the terminals of vim and neovim), though xterm does them: the harsher choice.
      if (y_ < top_ || y_ > bottom_) break;
      // With n 2 at column 10 of 80, column 79 takes 77 and so on down to 12, which takes 10;
      // columns 10 and 11 are then blanked.
      for (int x = width_ - 1; x >= x_ + n; --x) cell(x, y_) = at(x - n, y_);
      for (int x = x_; x < std::min(width_, x_ + n); ++x) cell(x, y_) = blank();
      break;
    case 'P':
      if (y_ < top_ || y_ > bottom_) break;
      // Runs left to right because cells move left; the n columns freed at the right edge are
      // blanked.
      for (int x = x_; x + n < width_; ++x) cell(x, y_) = at(x + n, y_);
      for (int x = std::max(x_, width_ - n); x < width_; ++x) cell(x, y_) = blank();
      break;
    // Scrolls only from the cursor's row to the region's bottom, so the rows above stay put.
    case 'L': if (y_ >= top_ && y_ <= bottom_) scroll_down(y_, bottom_, n); x_ = 0; break;
    case 'M': if (y_ >= top_ && y_ <= bottom_) scroll_up(y_, bottom_, n); x_ = 0; break;
    case 'S': scroll_up(top_, bottom_, n); break;
    case 'T': scroll_down(top_, bottom_, n); break;
    // Goes through put(), so repeats wrap, insert and take the current attributes like typed text.
    case 'b': for (int i = 0; i < n; ++i) put(last_); break;
    case 'r':
      // "5;20" gives rows 4 to 19, and no parameters restore the full screen.
      top_ = arg(0, 1) - 1, bottom_ = std::min(height_, arg(1, height_)) - 1;
      x_ = 0, y_ = origin_ ? top_ : 0;
      break;
    case 'm': sgr(p); break;
    default: break;  // reports and window operations change nothing on the screen
  }
}

void VtScreen::set_mode(bool private_mode, int mode, bool on) {
  if (!private_mode && mode == 4) insert_ = on;
  if (private_mode && mode == 6) {
    origin_ = on;
    // Switching origin mode either way sends the cursor home, to the region's top or the screen's.
    x_ = 0, y_ = on ? top_ : 0;
  }
  if (private_mode && mode == 7) auto_wrap_ = on;
  // The rest (the alternate screen, the cursor, the mouse) change nothing on the screen.
}

void VtScreen::sgr(const std::vector<int>& p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int v = p[i];
    // Kept apart from the attributes, so SGR 0 does not leave this set; only SGR 10 does.
    if (behaviour_.sgr_line_set && v >= 10 && v <= 12) sgr_line_drawing_ = v != 10;
    if (v == 0) attributes_ = {};
    else if (v == 1) attributes_.bold = true;
    else if (v == 4) attributes_.underline = true;
    else if (v == 5) attributes_.blink = true;
    else if (v == 7) attributes_.reverse = true;
    else if (v == 22) attributes_.bold = false;
    else if (v == 24) attributes_.underline = false;
    else if (v == 25) attributes_.blink = false;
    else if (v == 27) attributes_.reverse = false;
    else if (v >= 30 && v <= 37) attributes_.fg = v - 30;
    else if (v == 39) attributes_.fg = -1;
    else if (v >= 40 && v <= 47) attributes_.bg = v - 40;
    else if (v == 49) attributes_.bg = -1;
    else if (v >= 90 && v <= 97) attributes_.fg = v - 90 + 8;
    else if (v >= 100 && v <= 107) attributes_.bg = v - 100 + 8;
    else if ((v == 38 || v == 48) && i + 2 < p.size() && p[i + 1] == 5) {
      (v == 38 ? attributes_.fg : attributes_.bg) = p[i + 2];
      // Skips the two parameters just used. In "38;5;1" the 5 and 1 would otherwise also turn on
      // blink and bold.
      i += 2;
    }
  }
}

}  // namespace qd::test
