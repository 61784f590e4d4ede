#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/tty/look_encoder.hpp"
#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {

// The bytes that show a cell's glyph: its UTF-8 under a UTF-8 locale; otherwise the code
// page's ASCII stand-in, or a letter of the terminal's line-drawing set (acsc) for the line
// glyphs it has.
class GlyphEncoder {
 public:
  GlyphEncoder(const TerminalCapabilities& caps, bool utf8);

  // Appends the glyph, going into or out of the line-drawing set first where it must.
  void append(const Cell& cell, LookEncoder& looks, std::string& out) const;
  // What appending the glyph costs, in bytes, where the terminal is in the right set; false
  // where the set would have to change (`line_set` is LookEncoder::line_set()).
  bool cost(const Cell& cell, int line_set, std::size_t& bytes) const;
  bool utf8() const { return utf8_; }

 private:
  struct Wide {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;
  };
  struct Narrow {
    char shown = '?';
    bool line_set = false;
  };
  // Cells of UTF-8 characters are made only under a UTF-8 locale; were one to come, it shows as '?'.
  const Narrow& narrow(const Cell& cell) const;

  bool utf8_;
  std::array<Wide, 256> wide_{};      // the UTF-8 of each byte's glyph
  std::array<Narrow, 256> narrow_{};  // each byte's glyph without UTF-8
};

}  // namespace qd::term
