/*
 * Turns cells into output bytes through two tables of 256 entries that the constructor fills once,
 * one for UTF-8 and one for single-byte output. append() writes from the table that utf8_ selects,
 * and without UTF-8 it has the LookEncoder switch character sets first. cost() reads the same
 * tables without writing, so a caller can weigh output before choosing it.
 */
#include "platform/terminal/tty/glyph_encoder.hpp"

#include <algorithm>
#include <cstring>

#include "platform/terminal/cp437.hpp"
#include "platform/text/characters.hpp"

namespace qd::term {
namespace {

// The letter of each line glyph in the DEC line-drawing set (as terminfo's acsc names
// them), and the ASCII character shown where the terminal has no such glyph.
struct LineLetter {
  char letter;
  char fallback;
};

LineLetter line_letter(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::Horizontal: return {'q', '-'};
    case LineGlyph::Vertical: return {'x', '|'};
    case LineGlyph::TopLeft: return {'l', '+'};
    case LineGlyph::TopRight: return {'k', '+'};
    case LineGlyph::BottomLeft: return {'m', '+'};
    case LineGlyph::BottomRight: return {'j', '+'};
    case LineGlyph::TeeRight: return {'t', '+'};
    case LineGlyph::TeeLeft: return {'u', '+'};
    case LineGlyph::TeeDown: return {'w', '+'};
    case LineGlyph::TeeUp: return {'v', '+'};
    case LineGlyph::Cross: return {'n', '+'};
    case LineGlyph::Shade: return {'a', ':'};
    case LineGlyph::Block: return {'0', '#'};
    case LineGlyph::Diamond: return {'`', '+'};
    case LineGlyph::Bullet: return {'~', 'o'};
    case LineGlyph::Degree: return {'f', '\''};
    case LineGlyph::PlusMinus: return {'g', '#'};
    case LineGlyph::LessEqual: return {'y', '<'};
    case LineGlyph::GreaterEqual: return {'z', '>'};
    case LineGlyph::Pi: return {'{', '*'};
    case LineGlyph::Pound: return {'}', 'f'};
    case LineGlyph::ArrowUp: return {'-', '^'};
    case LineGlyph::ArrowDown: return {'.', 'v'};
    case LineGlyph::ArrowLeft: return {',', '<'};
    case LineGlyph::ArrowRight: return {'+', '>'};
    case LineGlyph::None: break;
  }
  // The letter 0 stands for no line glyph; the constructor does not ask for one when the glyph is
  // None.
  return {0, ' '};
}

}  // namespace

GlyphEncoder::GlyphEncoder(const TerminalCapabilities& caps, bool utf8) : utf8_(utf8) {
  for (int byte = 0; byte < 256; ++byte) {
    const Glyph& glyph = cp437_glyph(static_cast<std::uint8_t>(byte));
    std::string bytes;
    text::append_utf8(bytes, glyph.unicode);
    Wide& wide = wide_[static_cast<std::size_t>(byte)];
    // UTF-8 needs at most four bytes for a character, which is the room there is; the limit keeps
    // the copy inside the array.
    wide.length = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size(), wide.bytes.size()));
    std::memcpy(wide.bytes.data(), bytes.data(), wide.length);
    Narrow& narrow = narrow_[static_cast<std::size_t>(byte)];
    narrow.shown = glyph.ascii;
    if (glyph.line != LineGlyph::None) {
      const LineLetter line = line_letter(glyph.line);
      // The fallback stands unless the map below has the letter, so a terminal that draws only
      // some line glyphs gets ASCII for the others.
      narrow.shown = line.fallback;
      const std::string& map = caps.line_set_map;
      // The map is a run of pairs: a glyph's letter, then the byte that draws it in the line set.
      // For a horizontal line the search looks for 'q' and stores the byte after it. Stepping by
      // two keeps drawing bytes from being taken for letters, and an odd last byte is ignored.
      // Without a string to enter the set, no pair can be used.
      for (std::size_t i = 0; i + 1 < map.size() && !caps.line_set_on.empty(); i += 2) {
        if (map[i] == line.letter) {
          narrow.shown = map[i + 1];
          narrow.line_set = true;
          break;
        }
      }
    }
  }
}

const GlyphEncoder::Narrow& GlyphEncoder::narrow(const Cell& cell) const {
  static constexpr Narrow kUnshown{'?', false};
  return cell.character != 0 ? kUnshown : narrow_[cell.byte];
}

void GlyphEncoder::append(const Cell& cell, LookEncoder& looks, std::string& out) const {
  if (utf8_) {
    // A character of UTF-8 text shows as itself; every other cell by the code page's glyph.
    if (cell.character != 0) {
      text::append_utf8(out, cell.character);
    } else {
      const Wide& glyph = wide_[cell.byte];
      out.append(glyph.bytes.data(), glyph.length);
    }
    return;
  }
  const Narrow& glyph = narrow(cell);
  // The set must change before the glyph goes out, because the same byte draws something else in
  // the other set.
  looks.set_line_set(glyph.line_set, out);
  out += glyph.shown;
}

// Adds to `bytes` rather than setting it, so the costs of a run of cells can be summed; the count
// grows even when the answer is false.
bool GlyphEncoder::cost(const Cell& cell, int line_set, std::size_t& bytes) const {
  if (utf8_) {
    // Four is the most a character can take, so the cost may be too high but not too low.
    bytes += cell.character != 0 ? 4 : wide_[cell.byte].length;
    return true;
  }
  ++bytes;
  return cell.character == 0 && narrow_[cell.byte].line_set == (line_set == 1);
}

}  // namespace qd::term
