#pragma once

#include <string>
#include <string_view>

namespace qd::test {

// What a terminal emulator shows in one cell: the character, whether the line-drawing set
// showed it, and its attributes.
struct ShownAttributes {
  int fg = -1;  // -1: the terminal's default
  int bg = -1;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool blink = false;
  bool operator==(const ShownAttributes&) const = default;
};
struct ShownCell {
  char32_t ch = ' ';
  bool line_drawing = false;
  ShownAttributes attributes;
  bool operator==(const ShownCell&) const = default;
};

// A terminal emulator that replays bytes: the tests' own model, or an independent one.
class ScreenModel {
 public:
  virtual ~ScreenModel() = default;
  virtual void feed(std::string_view bytes) = 0;
  virtual ShownCell at(int x, int y) const = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Row `y` as text, line-drawing characters as the letters that chose them.
  std::string row_text(int y) const;
};

}  // namespace qd::test
