#pragma once

#include <cstdint>

namespace qd::term {

// The terminal's line-drawing set (the ACS characters of terminfo), for terminals whose
// locale cannot show Unicode. The terminal back end shows each from the terminal's own set.
enum class LineGlyph : std::uint8_t {
  None,
  Horizontal,
  Vertical,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
  TeeRight,  // ├ : a vertical line with a branch to the right
  TeeLeft,   // ┤
  TeeDown,   // ┬
  TeeUp,     // ┴
  Cross,
  Shade,
  Block,
  Diamond,
  Bullet,
  Degree,
  PlusMinus,
  LessEqual,
  GreaterEqual,
  Pi,
  Pound,
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
};

// How one byte looks on screen, as the DOS code page 437 draws it.
struct Glyph {
  char32_t unicode;  // the code point to show under a UTF-8 locale; never a control character
  LineGlyph line;    // the line-drawing character to show without UTF-8, if any
  char ascii;        // otherwise this printable ASCII character (32-126)
};

// The one table from a byte to its glyph: bytes 1-31 and 127 are the DOS symbols, 0 is blank.
const Glyph& cp437_glyph(std::uint8_t byte);

}  // namespace qd::term
