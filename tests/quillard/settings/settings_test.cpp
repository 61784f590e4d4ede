/*
 * Checks the text of the two settings files: the line of twelve numbers that format_cfg writes and
 * read_cfg reads, and the library path lines of format_def, read_def_lines and read_def. The
 * larger tests are tables whose rows pair input bytes with the expected result, and SCOPED_TRACE
 * names the row that failed. The readers get damaged input as well as what the writers produce,
 * since a bad field has to stay unset without moving its neighbours.
 */
#include "quillard/settings/settings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

namespace qd {
namespace {

using namespace std::string_literals;

using Fields = std::array<std::optional<int>, 12>;

// Lines the result up in the order of the numbers in the file, so that a row of expected values
// can be held against the input text place by place.
Fields fields_of(const CfgReadResult& r) {
  return {r.display, r.palette,    r.resolution,     r.format,      r.display_trace, r.verbose,
          r.pause,   r.early_exit, r.continue_trace, r.save_buffer, r.quality,       r.antialias};
}

// A field the reader left unset, as distinct from a 0 or -1 that stood in the file.
constexpr std::nullopt_t none = std::nullopt;

TEST(CfgFormat, OneLineOfTwelveNumbers) {
  PanelSettings example;
  example.display = 4;
  example.palette = 2;
  example.resolution = 3;
  example.format = 0;
  example.display_trace = 1;
  example.save_buffer = 1;
  example.quality = 9;
  example.antialias = 3;
  EXPECT_EQ(format_cfg(example), "4,2,3,0,1,0,0,0,0,1,9,3\r\n");
  // Twelve digits, eleven commas and the CR LF make 25 bytes.
  EXPECT_EQ(format_cfg(example).size(), 25u);

  EXPECT_EQ(format_cfg(PanelSettings{}), "-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n");
}

TEST(CfgFormat, ReadsBackWhatItWrites) {
  // These are the highest values read_cfg accepts; the "ranges" row below goes one above them in
  // the display, palette, resolution, format, quality and antialias places and gets nothing.
  const PanelSettings written{18, 3, 5, 2, 1, 1, 1, 1, 1, 1, 9, 10};
  const Fields expected{18, 3, 5, 2, 1, 1, 1, 1, 1, 1, 9, 10};
  EXPECT_EQ(fields_of(read_cfg(format_cfg(written))), expected);
  EXPECT_EQ(fields_of(read_cfg(format_cfg(PanelSettings{}))),
            (Fields{-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CfgRead, AppliesEachValidFieldAndOnlyThose) {
  // A field keeps its place even when it is empty or no number: in "x,2,,abc,1" the 2 is still the
  // palette and the 1 the display trace. Halves go to the even neighbour, so 2.5 and 1.5 both give
  // 2, and 9.5 gives 10. The NUL row needs its s suffix, or the string would end at the first
  // byte, and its split literals, or \0 and the 4 would be read as one octal escape.
  const struct {
    const char* what;
    std::string bytes;
    Fields expected;
  } cases[] = {
      {"hand-edited blanks and lines", " 4 , 2\r\n3 0\n1,0,0,0,0,1\r\n9,3\r\n",
       {4, 2, 3, 0, 1, 0, 0, 0, 0, 1, 9, 3}},
      {"fewer than twelve", "4,2,3\r\n", {4, 2, 3, none, none, none, none, none, none, none, none, none}},
      {"empty file", "", Fields{}},
      {"not numbers", "x,2,,abc,1,-,0,0,0,1,9,3\r\n", {none, 2, none, none, 1, none, 0, 0, 0, 1, 9, 3}},
      {"ranges",
       "19,4,6,3,2,-1,1,0,1,0,10,11\r\n",
       {none, none, none, none, none, none, 1, 0, 1, 0, none, none}},
      {"lowest values", "-1,-1,-1,-1,0,0,0,0,0,0,0,0", {-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"below the lists", "-2,-2,-2,-2,0,0,0,0,0,0,-1,-1",
       {none, none, none, none, 0, 0, 0, 0, 0, 0, none, none}},
      {"fractions round halves to even", "2.5,1.5,0.4,1e0,0.6,0,0,0,0,0,8.5,9.5",
       {2, 2, 0, 1, 1, 0, 0, 0, 0, 0, 8, 10}},
      {"huge magnitudes", "1e300,-1e300,1e999,0,0,0,0,0,0,0,0,0",
       {none, none, none, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"NUL bytes dropped", "\0" "4,\0" "2,3,0,1,0,0,0,0,1,9,3\r\n"s,
       {4, 2, 3, 0, 1, 0, 0, 0, 0, 1, 9, 3}},
      {"more than twelve", "1,1,1,1,1,1,1,1,1,1,1,1,7,7\r\n", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(fields_of(read_cfg(c.bytes)), c.expected);
  }
}

TEST(CfgRead, HugeFileReadsOnlyItsFirstFields) {
  const std::string huge_number(1 << 20, '7');
  const std::string bytes = "4," + huge_number + ",3,0,1,0,0,0,0,1,9,3\r\n" + std::string(1 << 20, 'x');
  EXPECT_EQ(fields_of(read_cfg(bytes)), (Fields{4, none, 3, 0, 1, 0, 0, 0, 0, 1, 9, 3}));
}

TEST(DefFormat, TwoLibraryPathLines) {
  EXPECT_EQ(format_def("C:\\POVRAY\\INCLUDE", "C:\\POVRAY\\IMAGES"),
            "+lC:\\POVRAY\\INCLUDE \r\n+lC:\\POVRAY\\IMAGES \r\n");
  // Leading blanks go, but the trailing one stays and the writer's own blank follows it, hence two
  // before the CR LF.
  EXPECT_EQ(format_def("   /usr/share/povray ", ""), "+l/usr/share/povray  \r\n+l \r\n");
}

TEST(DefRead, LinesAreReadWhole) {
  // CR, LF and CR LF each end a line, and a line end at the very end starts no further line.
  // Trailing blanks are cut but a trailing tab is kept.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"+l/a \r\n+l/b \r\n", {"+l/a", "+l/b"}},
      {" \t+l/a, b  \r+l\"c\"\n\n+l/d", {"+l/a, b", "+l\"c\"", "", "+l/d"}},
      {"x\ty\t\r\n\r\n", {"x\ty\t", ""}},
      {"", {}},
  };
  for (const auto& [bytes, lines] : cases) EXPECT_EQ(read_def_lines(bytes), lines) << bytes;
  EXPECT_TRUE(breaks_def_line("/a\nb"));
  EXPECT_TRUE(breaks_def_line("/a\r"));
  EXPECT_FALSE(breaks_def_line("/a, \"b\"; c"));
}

TEST(DefRead, DropsTheOptionLettersAndShowsTheLastFifteen) {
  // The first two characters are dropped whatever they are, so "+l and -L lose as much as +l does,
  // and a line shorter than that gives an empty name. The shown part is the last fifteen
  // characters: C:\POVRAY\INCLUDE has 17 and loses its C: on the screen.
  const struct {
    const char* what;
    std::string bytes;
    std::string include_full, include_shown, image_full, image_shown;
  } cases[] = {
      {"as written", format_def("C:\\POVRAY\\INCLUDE", "/tmp/img"),
       "C:\\POVRAY\\INCLUDE", "\\POVRAY\\INCLUDE", "/tmp/img", "/tmp/img"},
      {"empty directories", "+l \r\n+l \r\n", "", "", "", ""},
      {"twenty characters", "+l/home/me/pov/include \r\n+l/home/me/pov/images \r\n",
       "/home/me/pov/include", "/me/pov/include", "/home/me/pov/images", "e/me/pov/images"},
      {"another tool's first line", "-Lx/usr/include/povray/x \r\n+l/i\r\n",
       "x/usr/include/povray/x", "nclude/povray/x", "/i", "/i"},
      {"fifteen exactly", "+l123456789012345\r\n+l1234567890123456\r\n",
       "123456789012345", "123456789012345", "1234567890123456", "234567890123456"},
      {"one line only", "+l/inc \r\n", "/inc", "/inc", "", ""},
      {"short lines", "+\r\nx\r\n", "", "", "", ""},
      {"empty file", "", "", "", "", ""},
      {"NULs, and LF line ends", "+l/in\0c\n+l/img\n"s, "/inc", "/inc", "/img", "/img"},
      {"commas, quotes and ';' are part of the name", format_def("/a, \"b\"", "/my dir; 'c', d"),
       "/a, \"b\"", "/a, \"b\"", "/my dir; 'c', d", "/my dir; 'c', d"},
      {"lines that start or end with a quote", "+l\"/q\" \r\n\"+l/x\r\n", "\"/q\"", "\"/q\"", "l/x", "l/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DefReadResult r = read_def(c.bytes);
    EXPECT_EQ(r.include.full, c.include_full);
    EXPECT_EQ(r.include.shown, c.include_shown);
    EXPECT_EQ(r.image.full, c.image_full);
    EXPECT_EQ(r.image.shown, c.image_shown);
  }
}

}  // namespace
}  // namespace qd
