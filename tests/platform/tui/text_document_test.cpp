#include "platform/tui/text_document.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/text/characters.hpp"
#include "support/locale_scope.hpp"

namespace qd::tui {
namespace {

// The line starts found by scanning the whole text: what the incremental index must match.
// A line starts after an LF, and after a CR that no LF follows.
std::vector<std::size_t> scanned_line_starts(const std::string& text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) starts.push_back(i + 1);
  return starts;
}

void expect_same_as(const TextDocument& doc, const std::string& text) {
  ASSERT_EQ(doc.str(), text);
  const auto starts = scanned_line_starts(text);
  ASSERT_EQ(doc.line_count(), starts.size());
  for (std::size_t line = 0; line < starts.size(); ++line) ASSERT_EQ(doc.line_start(line), starts[line]) << line;
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    const auto line = static_cast<std::size_t>(after - starts.begin()) - 1;
    ASSERT_EQ(doc.line_of(offset), line) << offset;
  }
}

TEST(TextDocument, LinesBreakAtCrLfAtALoneLfAndAtALoneCr) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;  // each line's bytes without its line break
  } cases[] = {
      {"", {""}},
      {"abc", {"abc"}},
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"a\nb\n", {"a", "b", ""}},
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\rb\r\n", {"a", "b", ""}},
      {"\r\r\n\n", {"", "", "", ""}},
      {"\r\n", {"", ""}},
      {"a\r", {"a", ""}},
      {"\n\r", {"", "", ""}},
  };
  for (const auto& c : cases) {
    TextDocument doc;
    doc.assign(c.text);
    std::vector<std::string> lines;
    for (std::size_t line = 0; line < doc.line_count(); ++line)
      lines.push_back(doc.substr(doc.line_start(line), doc.line_length(line)));
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(TextDocument, CaretStopsTakeACrLfPairWhole) {
  TextDocument doc;
  doc.assign("a\r\nb\n\rc");
  // Offsets:  a=0 CR=1 LF=2 b=3 LF=4 CR=5 c=6 end=7
  EXPECT_TRUE(doc.inside_line_break(2));
  EXPECT_FALSE(doc.inside_line_break(1));
  EXPECT_FALSE(doc.inside_line_break(6)) << "a CR after an LF is a lone CR";
  EXPECT_EQ(doc.next_stop(1), 3u);
  EXPECT_EQ(doc.previous_stop(3), 1u);
  EXPECT_EQ(doc.next_stop(4), 5u);
  EXPECT_EQ(doc.next_stop(5), 6u);
  EXPECT_EQ(doc.previous_stop(6), 5u);
  EXPECT_EQ(doc.next_stop(7), 7u);
  EXPECT_EQ(doc.previous_stop(0), 0u);
}

TEST(TextDocument, FirstLineBreakTellsTheTextsLineEnd) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"abc", ""}, {"a\r\nb\n", "\r\n"}, {"a\nb\r\n", "\n"},
      {"a\rb\nc", "\r"}, {"\n", "\n"}, {"\r", "\r"},
  };
  for (const auto& [text, expected] : cases) {
    TextDocument doc;
    doc.assign(text);
    EXPECT_EQ(doc.first_line_break(), expected) << text;
  }
}

TEST(TextDocument, ReplaceJoinsAndSplitsPairs) {
  TextDocument doc;
  doc.assign("x\ry\nz");
  doc.replace(2, 1, "");  // the lone CR meets the LF: one CR LF break now
  expect_same_as(doc, "x\r\nz");
  EXPECT_EQ(doc.line_length(0), 1u);
  doc.replace(2, 0, "-");  // parted again: the CR is a line break of its own
  expect_same_as(doc, "x\r-\nz");
  EXPECT_EQ(doc.line_count(), 3u);
  doc.replace(3, 1, "\r");  // a CR before the LF's place makes another pair's first half
  expect_same_as(doc, "x\r-\rz");
  doc.replace(4, 0, "\n");  // an LF after a CR joins it
  expect_same_as(doc, "x\r-\r\nz");
  EXPECT_EQ(doc.line_length(1), 1u);
}

// Random edits at places near and far from each other, checked after each against a plain
// string and a full scan: the gaps and the count-from-the-end line starts must stay right.
TEST(TextDocument, RandomEditsMatchAPlainString) {
  std::mt19937 random(20240607);
  const std::string alphabet = "ab\r\n\n ";
  for (int round = 0; round < 40; ++round) {
    TextDocument doc;
    std::string plain;
    for (int step = 0; step < 200; ++step) {
      const std::size_t offset = random() % (plain.size() + 2);  // sometimes past the end
      const std::size_t length = random() % 5;
      std::string with;
      for (std::size_t i = random() % 6; i > 0; --i) with += alphabet[random() % alphabet.size()];
      doc.replace(offset, length, with);
      const std::size_t at = std::min(offset, plain.size());
      plain.replace(at, std::min(length, plain.size() - at), with);
      expect_same_as(doc, plain);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

// Columns count cells from the line's start (a tab to the next multiple of 8), whatever places
// were counted before and whatever edits came between: checked against a plain count after
// every edit and query.
TEST(TextDocument, Utf8ColumnsStayRightAcrossEdits) {
  const test::LocaleScope utf8(true);
  const text::Characters chars(true);
  std::mt19937 random(1252);
  const std::string pieces[] = {"a", "\xC3\xB6", "\xE2\x82\xAC", "\xC3", "\xB6", "\r\n", "\n", "abcdefgh", "\t"};
  TextDocument doc;
  std::string plain;
  // Cells from a line's start: one a character, a tab up to the next multiple of 8.
  const auto cells = [&](std::size_t start, std::size_t at) {
    std::size_t column = 0;
    for (std::size_t i = start; i < at; i = chars.next(plain, plain.size(), i))
      column = plain[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
  };
  // The character whose cells hold `column`, or the line's end.
  const auto at_cell = [&](std::size_t start, std::size_t end, std::size_t column) {
    std::size_t i = start;
    while (i < end && cells(start, chars.next(plain, plain.size(), i)) <= column) i = chars.next(plain, plain.size(), i);
    return i;
  };
  for (int step = 0; step < 3000; ++step) {
    const std::size_t offset = plain.empty() ? 0 : random() % (plain.size() + 1);
    if (step % 3 == 0) {
      std::string with;
      for (std::size_t i = random() % 4; i > 0; --i) with += pieces[random() % std::size(pieces)];
      const std::size_t length = std::min<std::size_t>(random() % 3, plain.size() - offset);
      doc.replace(offset, length, with);
      plain.replace(offset, length, with);
    }
    const std::size_t line = doc.line_of(offset);
    const std::size_t start = doc.line_start(line);
    const std::size_t end = doc.line_content_end(line);
    const std::size_t at = std::min(chars.start_of(plain, plain.size(), offset), end);
    ASSERT_EQ(doc.column_of(at), cells(start, at)) << step;
    const std::size_t column = random() % 20;
    ASSERT_EQ(doc.offset_at_column(line, column), at_cell(start, end, column)) << step;
    ASSERT_EQ(doc.line_columns(line), cells(start, end)) << step;
  }
}

}  // namespace
}  // namespace qd::tui
