/*
 * Pins down string helpers that work on bytes and ASCII alone, whatever the locale: trimming,
 * upper-casing, cutting from either end and comparing without case. Each test feeds literal
 * inputs, with edge cases such as empty text, tabs, NULs and bytes above 127.
 */
#include "platform/text/text_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qd::text {
namespace {

using namespace std::string_literals;

// A tab or a NUL is not a blank and also shields the blanks behind it, so "\tx \t" comes back
// whole.
TEST(TextRules, TrimsRemoveBlanksOnly) {
  const struct {
    std::string input, left, right, both;
  } cases[] = {
      {"", "", "", ""},
      {"   ", "", "", ""},
      {"  a b  ", "a b  ", "  a b", "a b"},
      {"\tx \t", "\tx \t", "\tx \t", "\tx \t"},
      {" \0 "s, "\0 "s, " \0"s, "\0"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("input \"" + c.input + "\"");
    EXPECT_EQ(trim_left(c.input), c.left);
    EXPECT_EQ(trim_right(c.input), c.right);
    EXPECT_EQ(trim(c.input), c.both);
  }
}

TEST(TextRules, UpperMapsAsciiLettersOnly) {
  EXPECT_EQ(upper("scene.pov"), "SCENE.POV");
  // The backquote, brace, at sign and bracket sit just outside the letter ranges, so a range check
  // that is off by one shows up here.
  EXPECT_EQ(upper("a-z{`@[\xe4\x82"), "A-Z{`@[\xe4\x82");
}

// A count beyond the length gives the whole text, and zero or a negative count gives none.
TEST(TextRules, LeftAndRightParts) {
  const struct {
    const char* text;
    long n;
    const char* left;
    const char* right;
  } cases[] = {
      {"CHESS.POV", 5, "CHESS", "S.POV"},
      {"CHESS.POV", 9, "CHESS.POV", "CHESS.POV"},
      {"CHESS.POV", 100, "CHESS.POV", "CHESS.POV"},
      {"CHESS.POV", 0, "", ""},
      {"CHESS.POV", -3, "", ""},
      {"", 2, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " n=" + std::to_string(c.n));
    EXPECT_EQ(left(c.text, c.n), c.left);
    EXPECT_EQ(right(c.text, c.n), c.right);
  }
}

TEST(TextRules, EqualsIgnoringAsciiCase) {
  EXPECT_TRUE(equals_ignoring_ascii_case("scene.pov", "SCENE.POV"));
  EXPECT_TRUE(equals_ignoring_ascii_case("", ""));
  EXPECT_FALSE(equals_ignoring_ascii_case("scene.pov", "scene.po"));
  // These two differ only in bit 0x20, like a letter and its capital, so a comparison that merely
  // masks that bit would fail here.
  EXPECT_FALSE(equals_ignoring_ascii_case("[", "{"));
  EXPECT_FALSE(equals_ignoring_ascii_case("\xe4", "\xc4"));
}

}  // namespace
}  // namespace qd::text
