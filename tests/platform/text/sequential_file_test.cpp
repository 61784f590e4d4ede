/*
 * Checks reading and writing of text held in memory as bytes, where CR ends a line and a LF
 * straight after it belongs to that ending. A reader is built over a string and moves forward with
 * each call, so the order of reads matters and each case starts with a fresh one. Whole lines,
 * text fields and number fields follow different rules for LF, blanks and quotes. Reads past the
 * end give empty text or no number instead of failing.
 */
#include "platform/text/sequential_file.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qd::text {
namespace {

using namespace std::string_literals;

// The end is tested before each read, so empty input gives no lines at all, while a last line
// without a CR still counts as one.
std::vector<std::string> all_lines(const std::string& bytes) {
  SequentialReader reader(bytes);
  std::vector<std::string> lines;
  while (!reader.eof()) lines.push_back(reader.read_line());
  return lines;
}

TEST(SequentialReader, Lines) {
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\r\n", {"a\nb"}},
      {"a\rb", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"last", {"last"}},
      {"x\0y\r\n"s, {"xy"}},
      {"a\r\n\nb", {"a", "\nb"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bytes \"" + c.bytes + "\"");
    EXPECT_EQ(all_lines(c.bytes), c.lines);
  }
}

TEST(SequentialReader, CountsDroppedNuls) {
  // The s suffix keeps the embedded NULs, which a plain literal would cut off at. One stands
  // before the letter and two after it, hence a count of 3.
  SequentialReader reader("\0a\0\0\r\n"s);
  EXPECT_EQ(reader.read_line(), "a");
  EXPECT_EQ(reader.dropped_nuls(), 3u);
}

TEST(SequentialReader, ReadLineAtEndGivesEmptyText) {
  SequentialReader reader("");
  EXPECT_TRUE(reader.eof());
  EXPECT_EQ(reader.read_line(), "");
  EXPECT_EQ(reader.read_text_field(), "");
  EXPECT_EQ(reader.read_number_field(), std::nullopt);
}

TEST(SequentialReader, TextFields) {
  const struct {
    std::string bytes;
    std::vector<std::string> fields;
  } cases[] = {
      {"+lC:\\POVRAY\\INCLUDE \r\n+lC:\\IMG \r\n", {"+lC:\\POVRAY\\INCLUDE", "+lC:\\IMG"}},
      {"+l \r\n+l \r\n", {"+l", "+l"}},
      {"a,b\r\nc", {"a", "b", "c"}},
      {" \t\n x  ,  y\r\n", {"x", "y"}},
      {"\"a, b\" , c\r\n", {"a, b", "c"}},
      {"\"quoted\"\r\nnext\r\n", {"quoted", "next"}},
      {"\"open to the end", {"open to the end"}},
      {"li\nne\r\n", {"line"}},
      {"n\0ul\r\n"s, {"nul"}},
      {"only", {"only", ""}},
      {"", {"", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bytes \"" + c.bytes + "\"");
    SequentialReader reader(c.bytes);
    std::vector<std::string> fields;
    // The expected list sets how many reads are made, so a case can ask for more fields than the
    // bytes hold: "only" gives its one field and then an empty one.
    for (std::size_t i = 0; i < c.fields.size(); ++i) fields.push_back(reader.read_text_field());
    EXPECT_EQ(fields, c.fields);
  }
}

TEST(SequentialReader, NumberFields) {
  using Numbers = std::vector<std::optional<double>>;
  // An unreadable field is still consumed, so "x,5" gives no number and then 5. Values too large
  // or too small for a double, such as 1e400 and 1e-400, count as unreadable too. The split
  // literal "\0" "7 stops the compiler from reading \07 as one octal escape.
  const struct {
    std::string bytes;
    Numbers numbers;
  } cases[] = {
      {"4,2,-1\r\n", {4, 2, -1, std::nullopt}},
      {" 4 , 2\r\n 3", {4, 2, 3}},
      {"4\r\n2\n3 5", {4, 2, 3, 5}},
      {"+2,.5,5.,1E2,2d1,-1.5e-1", {2, 0.5, 5, 100, 20, -0.15}},
      {"x,5", {std::nullopt, 5}},
      {"4,,2", {4, std::nullopt, 2}},
      {"1e400,1e-400,1.2.3,--1,1e,.,-,inf,nan,0x10,5!", Numbers(11, std::nullopt)},
      {"\0" "7\0,8"s, {7, 8}},
      {"", {std::nullopt}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bytes \"" + c.bytes + "\"");
    SequentialReader reader(c.bytes);
    Numbers numbers;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) numbers.push_back(reader.read_number_field());
    EXPECT_EQ(numbers, c.numbers);
  }
}

// The writer adds CR LF and changes nothing else: the trailing blank and the lone LF inside the
// third line come out as given.
TEST(SequentialWriter, EachLineEndsWithCrLf) {
  SequentialWriter writer;
  writer.write_line("+lC:\\POVRAY ");
  writer.write_line("");
  writer.write_line("a\nb");
  EXPECT_EQ(writer.bytes(), "+lC:\\POVRAY \r\n\r\na\nb\r\n");
}

}  // namespace
}  // namespace qd::text
