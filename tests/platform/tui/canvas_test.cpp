/*
 * Checks how text becomes cells on a one-row grid and how the helpers that measure and cut text
 * agree with that drawing. The locale decides the reading: under UTF-8 a valid sequence takes one
 * cell, otherwise each byte does. Each test therefore holds a locale scope while it draws and
 * measures.
 */
#include "platform/tui/canvas.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/locale_scope.hpp"

namespace qd::tui {
namespace {

// What one cell should show: a byte by its code page 437 glyph, or a character.
struct Shown {
  // One of the two fields is zero in the values built by the helpers below, so a cell drawn as a
  // byte never equals one drawn as a character.
  std::uint8_t byte;
  char32_t character;
  bool operator==(const Shown&) const = default;
};
Shown byte(std::uint8_t b) { return {b, 0}; }
Shown character(char32_t c) { return {0, c}; }

// Dots fill the grid first, so a cell the text did not reach shows up as a dot. A negative x
// starts the text to the left of the grid.
std::vector<Shown> drawn(std::string_view text, int width = 12, int x = 0) {
  term::Grid grid(width, 1, term::Cell{'.', 0, 7});
  std::optional<Point> cursor;
  Canvas canvas(grid, cursor);
  canvas.text(x, 0, text, 0, 7);
  std::vector<Shown> cells;
  for (int i = 0; i < width; ++i) cells.push_back({grid.at(i, 0).byte, grid.at(i, 0).character});
  return cells;
}

constexpr char32_t kReplacement = U'\uFFFD';

TEST(CanvasText, Utf8LocaleShowsOneCellPerCharacter) {
  const test::LocaleScope utf8(true);
  const struct {
    const char* what;
    std::string text;
    std::vector<Shown> cells;
  } cases[] = {
      {"two-byte letters", "W\xC3\xBCrfel",
       {byte('W'), character(U'\u00FC'), byte('r'), byte('f'), byte('e'), byte('l')}},
      {"a comment", "// Gr\xC3\xB6\xC3\x9F" "e \xC2\xA9",
       {byte('/'), byte('/'), byte(' '), byte('G'), byte('r'), character(U'\u00F6'), character(U'\u00DF'), byte('e'),
        byte(' '), character(U'\u00A9')}},
      {"a Latin-1 byte and a control byte by the code page", "W\xFCr\x01",
       {byte('W'), byte(0xFC), byte('r'), byte(0x01)}},
      {"stray continuation and a cut sequence", "\x80\xE2\x82",
       {byte(0x80), byte(0xE2), byte(0x82)}},
      {"wide and combining characters: one replacement glyph each, later columns in place",
       "a\xE4\xB8\xAD" "b" "e\xCC\x81" "c\xF0\x9F\x98\x80" "d",
       {byte('a'), character(kReplacement), byte('b'), byte('e'), character(kReplacement), byte('c'),
        character(kReplacement), byte('d')}},
      {"C1 control and a direction override as the replacement glyph", "\xC2\x85\xE2\x80\xAE" "x",
       {character(kReplacement), character(kReplacement), byte('x')}},
  };
  for (const auto& c : cases) {
    std::vector<Shown> want = c.cells;
    // The cells after the text must still hold the dot of the background.
    want.resize(12, byte('.'));
    EXPECT_EQ(drawn(c.text), want) << c.what;
    // The measured width must match the cells drawn, or text placed after it would land in the
    // wrong column.
    EXPECT_EQ(text_cells(c.text), static_cast<int>(c.cells.size())) << c.what;
  }
}

TEST(CanvasText, WithoutUtf8EveryByteIsOneCellAsBefore) {
  const test::LocaleScope c_locale(false);
  const std::string text = "W\xC3\xBC\xE4\xB8\xAD\x01";
  std::vector<Shown> want;
  for (unsigned char b : text) want.push_back(byte(b));
  want.resize(12, byte('.'));
  EXPECT_EQ(drawn(text), want);
  EXPECT_EQ(text_cells(text), 7);
  // Here a cut may fall inside a UTF-8 sequence, because each byte is a cell of its own.
  EXPECT_EQ(first_cells(text, 2), "W\xC3");
}

TEST(CanvasText, ClippingAndCuttingKeepWholeCharacters) {
  const test::LocaleScope utf8(true);
  // Drawn from column -1: the first character falls off the left, whole.
  std::vector<Shown> want = {character(U'\u00FC'), byte('x'), character(U'\u20AC')};
  EXPECT_EQ(drawn("\xC3\xB6\xC3\xBCx\xE2\x82\xAC", 3, -1), want);
  // The limit counts cells, not bytes: one cell keeps both bytes of the first letter.
  EXPECT_EQ(first_cells("\xC3\xB6\xC3\xBCx", 1), "\xC3\xB6");
  EXPECT_EQ(first_cells("\xC3\xB6\xC3\xBCx", 0), "");
  EXPECT_EQ(first_cells("ab", 5), "ab");
}

}  // namespace
}  // namespace qd::tui
