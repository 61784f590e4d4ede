/*
 * Checks what is reported after a series of POV-Ray runs, using hand-made outcomes instead of real
 * processes. One function turns failed runs, and the files left unrun after a stop, into wrapped
 * text with CRLF line ends; the other extracts the file and line of each error. Both depend on how
 * a run ended as well as on its error output.
 */
#include "quillard/trace/trace_runner.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qd {
namespace {

using Kind = os::RunOutcome::Kind;

// Builds a run that ended by itself; the exit code decides whether it failed, and the error output
// only supplies the message.
TraceRun exited(std::string work_file, int code, std::string error_output) {
  TraceRun run{std::move(work_file), {}};
  run.outcome.kind = Kind::Exited;
  run.outcome.code = code;
  run.outcome.stderr_tail = std::move(error_output);
  return run;
}

// The message runs over two lines, the second starting with a space, so a reader that stops at the
// first newline would lose half of it. The lines around it must not reach the report.
constexpr const char* kParseError =
    "==== [Parsing...] ==========================================================\n"
    "File 'BAD.POV' line 3: Parse Error: Expected 'object or directive', undeclared\n"
    " identifier 'sphre' found instead\n"
    "Fatal error in parser: Cannot parse input.\n"
    "Render failed\n";

TEST(TraceFailureText, NamesEachFailedRunWithWhatPovraySaid) {
  TraceRun signalled{"KILLED.POV", {}};
  signalled.outcome.kind = Kind::Signalled;
  // For a signalled run the code holds the signal number, not an exit status.
  signalled.outcome.code = 9;
  TraceRun not_started{"GONE.POV", {}};
  not_started.outcome.kind = Kind::NotStarted;
  not_started.outcome.reason = "povray: No such file or directory";
  const std::vector<TraceRun> runs = {
      exited("OK.POV", 0, "Possible Parse Error: assumed_gamma not specified\n"),
      exited("BAD.POV", 1, kParseError),
      exited("USEINC.POV", 1,
             "File '/scenes/broken.inc' line 7: Parse Error: No matching } in 'sphere', camera found instead\n"
             "Render failed\n"),
      exited("NOPE.POV", 1, "Parse Error: Cannot open input file.\nFatal error in parser: Cannot parse input.\n"),
      exited("QUIET.POV", 1, "something else went wrong\n\n"),
      signalled,
      not_started,
  };
  // The file is named only when it differs from the work file, as with the include. At width 74
  // the USEINC.POV line breaks after 68 characters, because " 'sphere'," would make it 78;
  // continuation lines get two spaces. Output without a known message is preceded by the exit
  // status.
  EXPECT_EQ(*trace_failure_text(runs, 74),
            "These runs did not end well:\r\n"
            "BAD.POV: line 3: Parse Error: Expected 'object or directive', undeclared\r\n"
            "  identifier 'sphre' found instead\r\n"
            "USEINC.POV: /scenes/broken.inc line 7: Parse Error: No matching } in\r\n"
            "  'sphere', camera found instead\r\n"
            "NOPE.POV: Parse Error: Cannot open input file.\r\n"
            "QUIET.POV: exit status 1: something else went wrong\r\n"
            "KILLED.POV: ended by signal 9\r\n"
            "GONE.POV: not started: povray: No such file or directory");
  // A run with exit code 0 gives no text at all, even though its output contains "Parse Error".
  EXPECT_FALSE(trace_failure_text({runs[0]}, 74));
}

TEST(TraceFailureText, ATraceStoppedBetweenRunsThatEndedWellSaysOnlyThatItStopped) {
  const std::vector<std::string> rest = {"B.POV", "C.POV"};
  // The same kind of good run does give text once files are left over.
  EXPECT_EQ(*trace_failure_text({exited("A.POV", 0, "")}, 74, rest),
            "The TRACE was stopped.\r\nThe rest were not run: B.POV C.POV");
  // A failure replaces the sentence about stopping, but the files not run are still listed.
  EXPECT_EQ(*trace_failure_text({exited("A.POV", 1, "Render failed\n")}, 74, rest),
            "These runs did not end well:\r\nA.POV: Render failed\r\n"
            "The rest were not run: B.POV C.POV");
}

TEST(TraceFailureText, LongMessagesWrapWithinTheWidthAndStopAtThreeLines) {
  const std::string word_soup = "Parse Error: Parse halted by #error directive: " + std::string(20, 'w') +
                                " one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                                "fifteen sixteen seventeen eighteen nineteen twenty";
  // With no space to break at, this message has to be split inside the word to keep to the width.
  const std::string unbroken(100, 'x');
  for (const std::string& message : {word_soup, unbroken}) {
    const std::string text = *trace_failure_text({exited("A.POV", 1, "File 'A.POV' line 1: " + message + "\n")}, 40);
    std::vector<std::string> lines;
    // Stepping by two skips the CRLF. The <= makes a trailing CRLF count as an extra empty line,
    // which the size check below would catch.
    for (std::size_t start = 0, end; start <= text.size(); start = end + 2) {
      end = text.find("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
    }
    // One heading line plus the three lines allowed for the run.
    ASSERT_EQ(lines.size(), 4u) << text;
    for (const std::string& line : lines) EXPECT_LE(line.size(), 40u) << line;
    // The unbroken message contains no "Parse Error:", so its first line is exempt.
    EXPECT_TRUE(lines[1].starts_with("A.POV: line 1: Parse Error:") || message == unbroken) << lines[1];
    EXPECT_TRUE(lines[2].starts_with("  ")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("...")) << lines[3];
  }
}

TEST(ErrorLines, KeepsFailedRunsWithAFileAndLineAsFullPaths) {
  const std::vector<TraceRun> runs = {
      exited("BAD.POV", 1, kParseError),
      exited("OK.POV", 0, "File 'OK.POV' line 2: Possible Parse Error: a warning\n"),
      exited("NOPE.POV", 1, "Parse Error: Cannot open input file.\n"),
      exited("INC.POV", 1, "File '/lib/broken.inc' line 7: Parse Error: x\n"),
  };
  // OK.POV is dropped for its exit code despite naming a line, and NOPE.POV because its message
  // has no file and line.
  const std::vector<ErrorLine> lines = error_lines(runs, "/home/me/render");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].work_file, "BAD.POV");
  // A relative name is joined to the given directory, while the absolute include path below stays
  // as it is.
  EXPECT_EQ(lines[0].path, "/home/me/render/BAD.POV");
  EXPECT_EQ(lines[0].line, 3);
  EXPECT_EQ(lines[1].work_file, "INC.POV");
  EXPECT_EQ(lines[1].path, "/lib/broken.inc");
  EXPECT_EQ(lines[1].line, 7);
}

}  // namespace
}  // namespace qd
