/*
 * Checks how the settings of the trace panel become POV-Ray command lines. plan_trace takes the
 * inputs and a list of work files and returns either a refusal or one command for each file, both
 * as a single line and as separate words. Most tests start from first_start(), change one setting
 * and compare the piece of the command that it controls. The exact blanks in the line matter to
 * these checks, including doubled and trailing ones.
 */
#include "quillard/trace/trace_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qd {
namespace {

using Words = std::vector<std::string>;

// The panel as it stands at the first start, with one work file chosen.
TraceInputs first_start() {
  TraceInputs in;
  in.file_text = "SKYVASE.POV";
  // The prompt text is not treated as empty: its first letter serves as the code, which is why
  // -dCC and +fC appear in the expected lines.
  in.display = in.palette = in.resolution = in.format = "Click Arrow";
  in.quality = "0";
  in.antialias = "0.0";
  return in;
}

// The one command for `in` and a single work file.
TraceCommand only_command(const TraceInputs& in, const std::string& work_file = "SKYVASE.POV") {
  const std::vector<std::string> files{work_file};
  TracePlan plan = plan_trace(in, files);
  // The streamed text is evaluated only when the check fails, and then the refusal has a value to
  // show.
  EXPECT_FALSE(plan.refusal.has_value()) << *plan.refusal;
  // The fatal ASSERT macros need a function that returns void, so a wrong count is reported by
  // hand and an empty command is returned.
  if (plan.commands.size() != 1) {
    ADD_FAILURE() << plan.commands.size() << " commands";
    return {};
  }
  return plan.commands.front();
}

// Display code 4 and palette code 3 join into +d43, and the leading blank of the quality is
// dropped. Some options bring a blank of their own in front, which gives the double blanks in the
// line; the words have none of them.
TEST(TraceCommand, WorkedExampleWithTwoWorkFiles) {
  TraceInputs in;
  in.file_text = "CHESS.POV";
  in.display = "4 Tseng 4000";
  in.palette = "3 3-3-2 RGB";
  in.resolution = "w320xh200   15";
  in.format = "t Targa";
  in.display_trace = 1;
  in.pause = 1;
  in.save_buffer = 1;
  in.quality = " 9";
  in.antialias = " .3";

  const std::vector<std::string> files{"CHESS.POV", "GLASS.POV"};
  const TracePlan plan = plan_trace(in, files);
  ASSERT_FALSE(plan.refusal.has_value());
  ASSERT_EQ(plan.commands.size(), 2u);
  EXPECT_EQ(plan.commands[0].line,
            "povray -iCHESS.POV -oCHESS.tga +d43 +ft +w320 +h200 +q9  +p +a.3  +b30 ");
  EXPECT_EQ(plan.commands[0].line.size(), 71u);
  EXPECT_EQ(plan.commands[0].words, (Words{"povray", "-iCHESS.POV", "-oCHESS.tga", "+d43", "+ft",
                                           "+w320", "+h200", "+q9", "+p", "+a.3", "+b30"}));
  EXPECT_EQ(plan.commands[1].line,
            "povray -iGLASS.POV -oGLASS.tga +d43 +ft +w320 +h200 +q9  +p +a.3  +b30 ");
}

// With display off the piece starts with a minus, -d. The unknown format C adds no extension to
// the output name, and the unreadable resolution falls back to 1024 x 768.
TEST(TraceCommand, FirstStartPanel) {
  const TraceCommand command = only_command(first_start());
  EXPECT_EQ(command.line, "povray -iSKYVASE.POV -oSKYVASE -dCC +fC +w1024 +h768 +q0 +a0.0 ");
  EXPECT_EQ(command.words, (Words{"povray", "-iSKYVASE.POV", "-oSKYVASE", "-dCC", "+fC", "+w1024",
                                  "+h768", "+q0", "+a0.0"}));
}

// Short text is split by length: n is half of the length less one, with halves rounded to the even
// number, and the width piece is the first n characters, the height piece the last n. "w80xh60"
// has 7 characters, so n = 3 gives w80 and h60; "w80xh6" has 6, so 2.5 becomes 2 and the width is
// cut to w8. Text that fills ten characters but is no size in the lower-case form gives 1024 x
// 768.
TEST(TraceCommand, ResolutionRule) {
  const struct {
    const char* resolution;
    const char* piece;
  } cases[] = {
      {"w80xh60      1", "+w80 +h60 "},
      {"w160xh120    4", "+w160 +h120 "},
      {"w320xh200   15", "+w320 +h200 "},
      {"w640xh480   64", "+w640 +h480 "},
      {"w800xh600  100", "+w800 +h600 "},
      {"w1024xh768 164", "+w1024 +h768 "},
      {"Click Arrow", "+w1024 +h768 "},
      {"", "+ + "},
      {"w", "+ + "},    // n = 0
      {"w8", "+ + "},   // 0.5 goes to 0
      {"w86", "+w +6 "},
      {"w8x6", "+w8 +x6 "},  // 1.5 goes to 2
      {"w8xh6", "+w8 +h6 "},
      {"w80xh6", "+w8 +h6 "},  // 2.5 goes to 2
      {"w800xh60", "+w800 +xh60 "},  // 3.5 goes to 4
      {"w80xh60   ", "+w80 +h60 "},
      // A typed size that fills the first ten characters is taken as typed, any digits.
      {"w1920xh1080", "+w1920 +h1080 "},
      {"w7680xh4320  33177", "+w7680 +h4320 "},
      {"  w1280xh720", "+w1280 +h720 "},
      {"w800xh60 wide", "+w800 +h60 "},
      {"w123456789012xh1", "+w123456789012 +h1 "},
      {"w1920x1080", "+w1024 +h768 "},
      {"W1920XH1080", "+w1024 +h768 "},
      {"w1920xh1080p", "+w1024 +h768 "},
      {"wxh1080 tall", "+w1024 +h768 "},
  };
  for (const auto& c : cases) {
    TraceInputs in = first_start();
    in.resolution = c.resolution;
    const std::string line = only_command(in).line;
    const std::string before = "+fC ";
    // The resolution piece is what stands between the format and quality pieces; verbose has to
    // stay off here, as +v would fall between them.
    const auto start = line.find(before) + before.size();
    EXPECT_EQ(line.substr(start, line.find("+q0") - start), c.piece) << '"' << c.resolution << '"';
  }
}

// The code is the first character that is not blank, and its case counts: t gives .tga, while T is
// passed on as +fT without an extension. An empty format leaves a bare +f.
TEST(TraceCommand, FormatCodeChoosesTheExtension) {
  const struct {
    const char* format;
    const char* format_piece;
    const char* output;
  } cases[] = {
      {"t Targa", "+ft ", "-oSKYVASE.tga"},
      {"d Dump", "+fd ", "-oSKYVASE.qrt"},
      {"r Raw", "+fr ", "-oSKYVASE.raw"},
      {"   t Targa", "+ft ", "-oSKYVASE.tga"},
      {"T Targa", "+fT ", "-oSKYVASE"},
      {"Click Arrow", "+fC ", "-oSKYVASE"},
      {"", "+f ", "-oSKYVASE"},
  };
  for (const auto& c : cases) {
    TraceInputs in = first_start();
    in.format = c.format;
    const TraceCommand command = only_command(in);
    SCOPED_TRACE(command.line);
    EXPECT_NE(command.line.find(std::string(" -dCC ") + c.format_piece + "+w1024"), std::string::npos);
    EXPECT_EQ(command.words.at(2), c.output);
  }
}

// Four characters go whatever they are: SCENE.IN becomes SCEN, not SCENE. A name of four
// characters or fewer leaves nothing before the extension.
TEST(TraceCommand, OutputNameLosesTheLastFourCharacters) {
  const struct {
    const char* work_file;
    const char* output;
  } cases[] = {
      {"SCENE.IN", "-oSCEN.tga"},
      {"my scene.pov", "-omy scene.tga"},
      {".pov", "-o.tga"},
      {"ab", "-o.tga"},
      {"", "-o.tga"},
  };
  TraceInputs in = first_start();
  in.format = "t Targa";
  for (const auto& c : cases) {
    const TraceCommand command = only_command(in, c.work_file);
    EXPECT_EQ(command.words.at(1), std::string("-i") + c.work_file);
    EXPECT_EQ(command.words.at(2), c.output);
    const std::string start = std::string("povray -i") + c.work_file + " " + c.output + " -dCC ";
    EXPECT_EQ(command.line.substr(0, start.size()), start);
  }
}

// Only the value 1 switches an option on. Display and verbose both at 2 are therefore off, and the
// pair is not refused as it would be at 1.
TEST(TraceCommand, OptionPiecesAndWhatCountsAsOn) {
  const struct {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*set)(TraceInputs&);
    const char* options;  // the line after "-oSKYVASE "
  } cases[] = {
      {"nothing on", [](TraceInputs&) {}, "-dCC +fC +w1024 +h768 +q0 +a0.0 "},
      {"display only", [](TraceInputs& in) { in.display_trace = 1; }, "+dCC +fC +w1024 +h768 +q0 +a0.0 "},
      {"verbose only", [](TraceInputs& in) { in.verbose = 1; }, "-dCC +fC +w1024 +h768 +v +q0 +a0.0 "},
      {"all but display and start/end",
       [](TraceInputs& in) { in.verbose = in.pause = in.early_exit = in.continue_trace = in.save_buffer = 1; },
       "-dCC +fC +w1024 +h768 +v +q0  +p  +x +a0.0  +c  +b30 "},
      {"values other than 1 are off",
       [](TraceInputs& in) {
         in.display_trace = in.verbose = in.pause = in.early_exit = 2;
         in.continue_trace = in.save_buffer = in.start_end = -1;
       },
       "-dCC +fC +w1024 +h768 +q0 +a0.0 "},
      {"start/end with empty lines", [](TraceInputs& in) { in.start_end = 1; },
       "-dCC +fC +w1024 +h768 +q0 +a0.0  +s  +e "},
      {"start/end lines typed",
       [](TraceInputs& in) {
         // Leading blanks are dropped and trailing ones kept: "  10" becomes +s10, and "20 "
         // becomes +e20 with its own blank before the one that ends the piece.
         in.start_end = 1;
         in.start_line = "  10";
         in.end_line = "20 ";
       },
       "-dCC +fC +w1024 +h768 +q0 +a0.0  +s10  +e20  "},
      {"lines ignored without start/end",
       [](TraceInputs& in) { in.start_line = "10", in.end_line = "20"; },
       "-dCC +fC +w1024 +h768 +q0 +a0.0 "},
      {"read-outs as typed, list codes without leading blanks",
       [](TraceInputs& in) {
         // Quality keeps the x after its inner blank, and an empty antialias leaves a bare +a. For
         // display only the G is used, and the empty palette adds nothing, so the piece is -dG.
         in.quality = "  9 x";
         in.antialias = "";
         in.display = "  G VESA SVGA";
         in.palette = "";
       },
       "-dG +fC +w1024 +h768 +q9 x +a "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TraceInputs in = first_start();
    c.set(in);
    EXPECT_EQ(only_command(in).line, std::string("povray -iSKYVASE.POV -oSKYVASE ") + c.options);
  }
}

// File names stay whole with their leading and doubled blanks, since a split would name other
// files. Typed values do split: quality " 9  x" gives +q9 and x, and start line "1 2" gives +s1
// and 2.
TEST(TraceCommand, WordsSplitAtBlanksExceptTheFileNames) {
  TraceInputs in = first_start();
  in.quality = " 9  x";
  in.start_end = 1;
  in.start_line = "1 2";
  const TraceCommand command = only_command(in, " my  scene.pov");
  EXPECT_EQ(command.words, (Words{"povray", "-i my  scene.pov", "-o my  scene", "-dCC", "+fC", "+w1024",
                                  "+h768", "+q9", "x", "+a0.0", "+s1", "2", "+e"}));
}

TEST(TraceCommand, Refusals) {
  const std::vector<std::string> files{"SKYVASE.POV"};
  TraceInputs in = first_start();
  in.display_trace = in.verbose = 1;
  TracePlan plan = plan_trace(in, files);
  EXPECT_EQ(plan.refusal, "Cannot have DISPLAY and VERBOSE on together!\r\nPlease turn one setting off.");
  EXPECT_TRUE(plan.commands.empty());

  // The missing input file is found first; only the text box is tested, not the work list.
  in.file_text = "";
  // Display and verbose are still both on, so two refusals apply and the one about the input file
  // has to win.
  plan = plan_trace(in, files);
  EXPECT_EQ(plan.refusal, "Input File not selected!");
  EXPECT_TRUE(plan.commands.empty());

  // A single blank already counts as a chosen file; only an empty box is refused.
  in.file_text = " ";
  in.verbose = 0;
  EXPECT_EQ(plan_trace(in, files).refusal, std::nullopt);
  // An empty work list is no refusal: the plan just has no commands, so a caller must check for
  // both.
  EXPECT_EQ(plan_trace(in, {}).refusal, std::nullopt);
  EXPECT_TRUE(plan_trace(in, {}).commands.empty());
}

}  // namespace
}  // namespace qd
