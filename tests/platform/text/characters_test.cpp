/*
 * Checks how text is divided into characters and how code points turn into bytes and back. A table
 * of texts, already cut into their characters, drives the UTF-8 walk in both directions, and the
 * byte-wise mode gets its own test. The last test switches the process locale to see which mode is
 * picked.
 */
#include "platform/text/characters.hpp"

#include <clocale>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qd::text {
namespace {

// A text and how it falls into characters under UTF-8, written as its characters.
struct Split {
  const char* what;
  std::vector<std::string> characters;
};

// Joining the pieces gives the text under test. A byte that belongs to no valid sequence is a
// character by itself, so over-long "\xE0\x80\xAF" counts as three. The five continuation bytes
// check that stepping back does not attach a distant one to the valid character before them.
const Split kSplits[] = {
    {"ASCII", {"a", "b", "\r", "\n"}},
    {"two-, three- and four-byte characters", {"\xC3\xB6", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x"}},
    {"a Latin-1 byte stands alone", {"W", "\xFC", "r"}},
    {"stray continuation bytes", {"\x80", "\xBF", "\xC3\xB6", "\xB6"}},
    {"a lead byte cut short", {"\xE2", "\x82", "a", "\xC3"}},
    {"a lead byte before a whole character", {"\xC3", "\xC3\xA9"}},
    {"over-long forms", {"\xC0", "\xAF", "\xE0", "\x80", "\xAF"}},
    {"a surrogate", {"\xED", "\xA0", "\x80"}},
    {"past U+10FFFF", {"\xF4", "\x90", "\x80", "\x80"}},
    {"five continuation bytes", {"\xE2\x82\xAC", "\x80", "\x80", "\x80", "\x80", "\x80"}},
};

TEST(Characters, Utf8StepsOverWholeValidSequencesOnly) {
  const Characters chars(true);
  for (const Split& split : kSplits) {
    SCOPED_TRACE(split.what);
    std::string text;
    // Expected offsets come from the piece lengths: the last table row, one three-byte character
    // and five stray bytes, gives 0, 3, 4, 5, 6, 7.
    std::vector<std::size_t> starts;
    for (const std::string& c : split.characters) {
      starts.push_back(text.size());
      text += c;
    }
    std::vector<std::size_t> forward;
    for (std::size_t at = 0; at < text.size(); at = chars.next(text, text.size(), at)) forward.push_back(at);
    EXPECT_EQ(forward, starts);
    std::vector<std::size_t> backward;
    // Each offset goes in at the front, so the backward walk ends up in ascending order and
    // compares directly with the same list.
    for (std::size_t at = text.size(); at > 0;) backward.insert(backward.begin(), at = chars.previous(text, text.size(), at));
    EXPECT_EQ(backward, starts);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
      // Offsets inside a character must lead back to its first byte: in "\xE2\x82\xAC", 0, 1 and 2
      // all give 0.
      for (std::size_t at = starts[i]; at < end; ++at) EXPECT_EQ(chars.start_of(text, text.size(), at), starts[i]) << at;
    }
    EXPECT_EQ(chars.count(text), starts.size());
    EXPECT_EQ(chars.first(text, 1), split.characters.front());
    EXPECT_EQ(chars.last(text, 1), split.characters.back());
    // With exactly two characters there is no third start, so the advance ends at the text's
    // length.
    EXPECT_EQ(chars.advance(text, 0, text.size(), 2), starts.size() > 2 ? starts[2] : text.size());
  }
}

TEST(Characters, WithoutUtf8EveryByteIsOne) {
  const Characters chars(false);
  const std::string text = "\xC3\xB6\xE2\x82\xAC";
  EXPECT_EQ(chars.count(text), text.size());
  EXPECT_EQ(chars.next(text, text.size(), 0), 1u);
  EXPECT_EQ(chars.previous(text, text.size(), 5), 4u);
  EXPECT_EQ(chars.start_of(text, text.size(), 1), 1u);
  EXPECT_EQ(chars.last(text, 2), "\x82\xAC");
  // Asking for more characters than the five there are gives the whole text.
  EXPECT_EQ(chars.first(text, 9), text);
}

TEST(Characters, DecodesAndEncodesCodePoints) {
  // Includes both sides of the length changes: U+07FF takes two bytes, U+0800 three, U+10000 four.
  for (const char32_t code : {U'\u00E9', U'\u07FF', U'\u0800', U'\u20AC', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    const std::string bytes = encode_utf8(code);
    EXPECT_EQ(decode_utf8(bytes).code_point, code);
    EXPECT_EQ(decode_utf8(bytes).length, bytes.size());
  }
  EXPECT_EQ(decode_utf8("\xC3\xA9").code_point, U'\u00E9');
  EXPECT_EQ(decode_utf8("\xE2\x82\xAC!").code_point, U'\u20AC');
  EXPECT_EQ(decode_utf8("\xF0\x9F\x98\x80").code_point, U'\U0001F600');
  EXPECT_EQ(decode_utf8("\xEF\xBF\xBD").length, 3u);
  // Length 0 covers plain ASCII as well as empty input, so a caller cannot advance by the length
  // alone.
  EXPECT_EQ(decode_utf8("a").length, 0u);
  EXPECT_EQ(decode_utf8("").length, 0u);
}

TEST(Characters, TheLocaleDecides) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_TRUE(utf8_locale());
  EXPECT_TRUE(Characters::of_locale().utf8());
  // The locale is process-wide, so this also leaves later tests in the "C" locale.
  std::setlocale(LC_ALL, "C");
  EXPECT_FALSE(utf8_locale());
}

}  // namespace
}  // namespace qd::text
