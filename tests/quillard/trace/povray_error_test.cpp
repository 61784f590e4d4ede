/*
 * Checks how povray_error turns the text POV-Ray prints into one message with the file and line it
 * points at. Two tests run tables of cases, one over captured output read from disk and one over
 * short made-up output that sets which line wins when several could. Two more pin down the parsing
 * of the "File '...' line N:" prefix. Every case goes through the same call, and an empty optional
 * means the output held nothing to report.
 */
#include "quillard/trace/povray_error.hpp"

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace qd {
namespace {

// Error output of the real POV-Ray 3.7 (Debian's povray), cut to the part after its banner.
std::string fixture(const std::string& name) {
  // Binary mode keeps line ends as captured. EXPECT is used because ASSERT cannot return from a
  // function with a result; a file that fails to open gives empty text, which then fails the
  // caller's check for an error.
  std::ifstream in(std::string(QUILLARD_POVRAY_OUTPUT) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PovrayErrorTest, TakesTheMessageThatTellsWhyFromRealOutput) {
  const struct {
    const char* fixture;
    std::string message;
    std::string file;
    // 0, together with an empty file name, is expected where the message names no place in a
    // scene.
    int line;
  } cases[] = {
      {"parse_error.txt",
       "Parse Error: Expected 'object or directive', undeclared identifier 'sphre' found instead", "BAD.POV", 3},
      {"parse_error_long_path.txt",
       "Parse Error: Expected 'object or directive', undeclared identifier 'sphre' found instead",
       "/tmp/pvcap/a_very_long_directory_name_for_testing_wrapping_of_povray/another_long_directory_name_here/BAD.POV",
       3},
      {"error_directive.txt", "Parse Error: Parse halted by #error directive: scene needs a camera", "ERR.POV", 3},
      {"missing_include.txt", "Parse Error: Cannot open include file nosuch.inc.", "INC.POV", 2},
      // A wrapped line that is 80 characters long, followed by the next message.
      {"missing_include_long_path.txt", "Parse Error: Cannot open include file nosuch.inc.",
       "/tmp/quillard-work-abcdefgh/scenes/INC.POV", 2},
      {"missing_image.txt", "Possible Parse Error: Cannot find image file.", "/tmp/pvcap/lib/IMG.POV", 2},
      {"missing_scene.txt", "Parse Error: Cannot open input file.", "", 0},
      {"rejected_option.txt", "Failed to parse command-line option", "", 0},
      // The warning of the parse before the render is not why the run ended.
      {"render_stopped.txt", "Render cancelled by user", "", 0},
  };
  for (const auto& row : cases) {
    const auto error = povray_error(fixture(row.fixture));
    // ASSERT, since the lines below dereference the optional; a failure here also skips the
    // remaining rows.
    ASSERT_TRUE(error) << row.fixture;
    EXPECT_EQ(error->message, row.message) << row.fixture;
    EXPECT_EQ(error->file, row.file) << row.fixture;
    EXPECT_EQ(error->line, row.line) << row.fixture;
  }
}

// A specific parse error beats the closing "Fatal error" and "Render failed" lines, and of two
// errors the later wins. A "Possible Parse Error" followed by the rendering banner gives way to
// the fatal error, yet a "Parse Error" printed ahead of the parsing banner still counts.
TEST(PovrayErrorTest, ClosingLinesOnlyWhenNothingMoreTellingCameBefore) {
  const struct {
    const char* name;
    std::string output;
    std::optional<std::string> message;
  } cases[] = {
      {"nothing POV-Ray marks", "sh: povray: not found\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"only the closing lines", "Fatal error in parser: Cannot parse input.\nRender failed\n",
       "Fatal error in parser: Cannot parse input."},
      {"only Render failed", "Render failed\n", "Render failed"},
      {"a warning of an earlier phase",
       "==== [Parsing...] ====\nPossible Parse Error: assumed_gamma not specified\n==== [Rendering...] ====\n"
       "Fatal error in renderer: Out of memory.\nRender failed\n",
       "Fatal error in renderer: Out of memory."},
      {"the parse's banner after its error, as on a busy machine",
       "File 'A.POV' line 3: Parse Error: No matching } found\n==== [Parsing...] ====\n"
       "Fatal error in parser: Cannot parse input.\nRender failed\n",
       "Parse Error: No matching } found"},
      {"the last of two errors, CR LF line ends",
       "File 'A.POV' line 1: Possible Parse Error: Cannot find file 'x.inc'\r\n"
       "File 'A.POV' line 1: Parse Error: Cannot open include file x.inc.\r\nRender failed\r\n",
       "Parse Error: Cannot open include file x.inc."},
      {"a warning is no error", "Parse Warning: Camera vectors are not perpendicular.\nRender failed\n",
       "Render failed"},
  };
  for (const auto& row : cases) {
    const auto error = povray_error(row.output);
    // Once both sides agree on having a value, a non-empty error guarantees that row.message can
    // be dereferenced below.
    ASSERT_EQ(error.has_value(), row.message.has_value()) << row.name;
    if (error) {
      EXPECT_EQ(error->message, *row.message) << row.name;
    }
  }
}

TEST(PovrayErrorTest, ALineNumberTheEditorCannotGoToIsNoLine) {
  for (const char* number : {"99999999999", "-3"}) {
    const auto error = povray_error(std::string("File 'A.POV' line ") + number + ": Parse Error: x\n");
    ASSERT_TRUE(error) << number;
    EXPECT_EQ(error->file, "A.POV") << number;
    EXPECT_EQ(error->line, 0) << number;
    EXPECT_EQ(error->message, "Parse Error: x") << number;
  }
}

TEST(PovrayErrorTest, FileNamesMayHoldQuotes) {
  const auto error = povray_error("File 'it's here.pov' line 12: Parse Error: No matching } found\n");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->file, "it's here.pov");
  EXPECT_EQ(error->line, 12);
  EXPECT_EQ(error->message, "Parse Error: No matching } found");
}

}  // namespace
}  // namespace qd
