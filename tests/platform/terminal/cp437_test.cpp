#include "platform/terminal/cp437.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace qd::term {
namespace {

TEST(Cp437, SampleGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t unicode;
    char ascii;
    LineGlyph line;
  };
  const Case cases[] = {
      {0x00, U' ', ' ', LineGlyph::None},         {0x01, U'☺', 'o', LineGlyph::None},
      {0x07, U'•', '.', LineGlyph::Bullet},       {0x0D, U'♪', 'd', LineGlyph::None},
      {0x10, U'►', '>', LineGlyph::ArrowRight},   {0x1B, U'←', '<', LineGlyph::ArrowLeft},
      {0x1F, U'▼', 'v', LineGlyph::ArrowDown},    {'A', U'A', 'A', LineGlyph::None},
      {'~', U'~', '~', LineGlyph::None},          {0x7F, U'⌂', '^', LineGlyph::None},
      {0x80, U'Ç', 'C', LineGlyph::None},         {0x82, U'é', 'e', LineGlyph::None},
      {0x9C, U'£', 'L', LineGlyph::Pound},        {0xB0, U'░', '#', LineGlyph::Shade},
      {0xB3, U'│', '|', LineGlyph::Vertical},     {0xBA, U'║', '|', LineGlyph::Vertical},
      {0xBB, U'╗', '+', LineGlyph::TopRight},     {0xC4, U'─', '-', LineGlyph::Horizontal},
      {0xC5, U'┼', '+', LineGlyph::Cross},        {0xC9, U'╔', '+', LineGlyph::TopLeft},
      {0xCD, U'═', '=', LineGlyph::Horizontal},   {0xD9, U'┘', '+', LineGlyph::BottomRight},
      {0xDA, U'┌', '+', LineGlyph::TopLeft},      {0xDB, U'█', '#', LineGlyph::Block},
      {0xE1, U'ß', 'B', LineGlyph::None},         {0xE3, U'π', 'p', LineGlyph::Pi},
      {0xF8, U'°', 'o', LineGlyph::Degree},       {0xFF, U'\u00A0', ' ', LineGlyph::None},
  };
  for (const Case& c : cases) {
    const Glyph& g = cp437_glyph(c.byte);
    // The cast makes a failure print the byte's number, since a std::uint8_t streams as a raw
    // character.
    EXPECT_EQ(g.unicode, c.unicode) << "byte " << int(c.byte);
    EXPECT_EQ(g.ascii, c.ascii) << "byte " << int(c.byte);
    EXPECT_EQ(g.line, c.line) << "byte " << int(c.byte);
  }
}

// Whatever a name or a file holds, what reaches the terminal is a printable glyph one cell wide.
TEST(Cp437, EveryByteShowsAsOnePrintableCell) {
  // wcwidth answers by the LC_CTYPE locale, so it needs a UTF-8 one here. Where C.UTF-8 isn't
  // installed, setlocale returns null and the width check is skipped.
  const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  for (int b = 0; b < 256; ++b) {
    const Glyph& g = cp437_glyph(static_cast<std::uint8_t>(b));
    const char32_t u = g.unicode;
    // Shuts out C0 controls, DEL, C1 controls and everything from the surrogates up. Byte 0xFF
    // still passes, as U+00A0 lies just past 0x9F.
    EXPECT_TRUE(u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F) && u < 0xD800) << "byte " << b;
    EXPECT_TRUE(g.ascii >= 0x20 && g.ascii <= 0x7E) << "byte " << b;
    if (utf8) {
      EXPECT_EQ(wcwidth(static_cast<wchar_t>(u)), 1) << "byte " << b;
    }
  }
  // The locale belongs to the whole process, so it goes back to the one a program starts with
  // before other tests run.
  std::setlocale(LC_CTYPE, "C");
}

TEST(Cp437, EveryFrameCharacterHasALineGlyph) {
  for (int b = 0xB3; b <= 0xDA; ++b) {
    EXPECT_NE(cp437_glyph(static_cast<std::uint8_t>(b)).line, LineGlyph::None) << "byte " << b;
  }
}

}  // namespace
}  // namespace qd::term
