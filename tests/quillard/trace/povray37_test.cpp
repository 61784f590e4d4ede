/*
 * Checks how a command line and library directories are put into the form POV-Ray 3.7 accepts. The
 * first tests compare the output of the rewriting functions with fixed texts and need no POV-Ray.
 * The Povray37Live tests then prove the same rules on the installed program: they collect runs in
 * a vector, let run_povray carry them out, and read status and output back from the same entries.
 * Many of them run a command both as written and rewritten, and expect the first to fail, which
 * shows that the rewrite is needed. Without povray they are skipped.
 */
#include "quillard/trace/povray37.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/os/process.hpp"
#include "quillard/settings/settings.hpp"
#include "quillard/trace/trace_command.hpp"
#include "quillard/trace/trace_preview.hpp"
#include "quillard/trace/trace_runner.hpp"
#include "support/povray_runs.hpp"
#include "support/temp_dir.hpp"
#include "support/working_directory.hpp"

namespace qd {
namespace {

using Words = std::vector<std::string>;
namespace fs = std::filesystem;
using test::povray_installed;
using test::PovrayRun;
using test::read_all;
using test::run_povray;

// A word can come out in four ways: unchanged, respelled, dropped and reported, or dropped
// silently, as a bare -o is. A scene name with no workable spelling is a further case: it stays in
// the command and is reported as well.
TEST(Povray37Rewrite, RespellsOnlyWhat37Rejects) {
  // A name is put in double quotes when it holds a blank or a # sign, and in single quotes when it
  // holds a double quote itself. With both kinds of quote in it neither works, so the scene name
  // is reported. A backslash or a non-ASCII letter is reported for the scene, while the output
  // name x\y.tga passes as it stands.
  const struct {
    std::string word;
    Words words;
    Words unsupported;
  } cases[] = {
      {"+a.3", {"+a0.3"}, {}},
      {"+a1", {"+a01"}, {}},
      {"+a0", {"+a00"}, {}},
      {"+a0.0", {"+a0.0"}, {}},
      {"+a05", {"+a05"}, {}},
      {"+a", {"+a"}, {}},
      {"+ax", {"+ax"}, {}},
      {"+b30", {"+b"}, {}},
      {"+b", {"+b"}, {}},
      {"+s10", {"+sr10"}, {}},
      {"+e.5", {"+er.5"}, {}},
      {"+sr10", {"+sr10"}, {}},
      {"+s", {}, {"+s"}},
      {"+e", {}, {"+e"}},
      {"+fd", {}, {"+fd"}},
      {"+fr", {}, {"+fr"}},
      {"+fZ", {}, {"+fZ"}},
      {"+ft", {"+ft"}, {}},
      {"+fC", {"+fC"}, {}},
      {"+f", {"+f"}, {}},
      {"+d43", {"+d43"}, {}},
      {"-dCC", {"-dCC"}, {}},
      {"+q9", {"+q9"}, {}},
      {"+", {"+"}, {}},
      {"-iCHESS.POV", {"-iCHESS.POV"}, {}},
      {"-imy scene.pov", {"-i\"my scene.pov\""}, {}},
      {"-omy scene.tga", {"-o\"my scene.tga\""}, {}},
      {"-ix#y.pov", {"-i\"x#y.pov\""}, {}},
      {"-ia\"b.pov", {"-i'a\"b.pov'"}, {}},
      {"-iit's \"x\".pov", {"-iit's \"x\".pov"}, {"-iit's \"x\".pov"}},
      {"-ix\\y.pov", {"-ix\\y.pov"}, {"-ix\\y.pov"}},
      {"-ox\\y.tga", {"-ox\\y.tga"}, {}},
      {"-i\xc3\xa9.pov", {"-i\xc3\xa9.pov"}, {"-i\xc3\xa9.pov"}},
      {"-o.tga", {"-o.tga"}, {}},
      {"-o", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const Words written{"povray", c.word};
    const Povray37Command command = rewrite_for_povray37(written);
    // The program's name leads the command and must come through untouched, also where the option
    // behind it is dropped.
    Words expected{"povray"};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(command.words, expected);
    EXPECT_EQ(command.unsupported, c.unsupported);
  }
}

TEST(Povray37Rewrite, WorkedExampleCommand) {
  const Words written{"povray", "-iCHESS.POV", "-oCHESS.tga", "+d43", "+ft", "+w320",
                      "+h200",  "+q9",         "+p",          "+a.3", "+b30"};
  // Only +a.3 and +b30 change; the other words keep both their spelling and their place.
  const Povray37Command command = rewrite_for_povray37(written);
  EXPECT_EQ(command.words, (Words{"povray", "-iCHESS.POV", "-oCHESS.tga", "+d43", "+ft", "+w320",
                                  "+h200", "+q9", "+p", "+a0.3", "+b"}));
  EXPECT_TRUE(command.unsupported.empty());
  // A command without even a program name must not be read past its end.
  EXPECT_TRUE(rewrite_for_povray37(Words{}).words.empty());
}

TEST(Povini, IncludesTheSystemSettingsThenLibraryDirectoriesWhole) {
  // One line for each treatment: a plain path, one with double quotes, an empty one that is
  // skipped, -L in place of +l, an option that names no library and is copied as it is, and two
  // directories that cannot be spelled, one for its non-ASCII byte and one for holding both kinds
  // of quote.
  const Words def{"+l/usr/share/povray-3.7/include", "+l/my scenes, v2; \"best\"", "+l", "-L/it's",
                  "+w320", "+l/sc\xe8nes", "+l/both \"'"};
  EXPECT_EQ(povini_text("/etc/povray/3.7/povray.ini", def),
            "Include_Ini=\"/etc/povray/3.7/povray.ini\"\n"
            "Library_Path=\"/usr/share/povray-3.7/include\"\n"
            "Library_Path='/my scenes, v2; \"best\"'\n"
            "Library_Path=\"/it's\"\n"
            "+w320\n");
  // What povini_text leaves out is exactly what is listed here, so that a directory does not
  // vanish unreported. The empty +l is not on the list, as it names nothing.
  EXPECT_EQ(unsupported_library_lines(def), (Words{"+l/sc\xe8nes", "+l/both \"'"}));
  // Without a system file there is no Include_Ini line at all, not one with an empty name.
  EXPECT_EQ(povini_text("", Words{"+l/inc"}), "Library_Path=\"/inc\"\n");
  EXPECT_EQ(povini_text("/my \"dir\"/povray.ini", {}), "Include_Ini='/my \"dir\"/povray.ini'\n");
}

TEST(Povini, CandidatesInPovraysOrder) {
  // The arguments are the POVINI value, the home directory and the current directory. An empty one
  // drops its candidate; joined to the rest of the path it would name a file under the root
  // directory instead.
  EXPECT_EQ(povray37_ini_candidates("/p/mine.ini", "/home/me", "/work"),
            (Words{"/p/mine.ini", "/work/povray.ini", "/home/me/.povray/3.7/povray.ini",
                   "/etc/povray/3.7/povray.ini", "/usr/local/etc/povray/3.7/povray.ini"}));
  EXPECT_EQ(povray37_ini_candidates("", "", "/work"),
            (Words{"/work/povray.ini", "/etc/povray/3.7/povray.ini",
                   "/usr/local/etc/povray/3.7/povray.ini"}));
  EXPECT_EQ(povray37_ini_candidates("", "", ""),
            (Words{"/etc/povray/3.7/povray.ini", "/usr/local/etc/povray/3.7/povray.ini"}))
      << "no candidate made from a current directory that is gone";
}

// ---- The rules proven against the installed POV-Ray 3.7 ----

constexpr const char* kScene =
    "#version 3.7;\n"
    "global_settings { assumed_gamma 1 }\n"
    "camera { location <0,0,-3> look_at 0 }\n"
    "light_source { <2,4,-3> color rgb 1 }\n"
    "sphere { 0, 1 pigment { color rgb <1,0,0> } }\n";

// Rewrites arguments that lack the program's name, as run_povray takes them. The name is put in
// front because the rewriting expects it there, and it comes first in the result, so erasing the
// first word removes that and no option.
Words rewritten(const Words& args) {
  Words words{"povray"};
  words.insert(words.end(), args.begin(), args.end());
  Words result = rewrite_for_povray37(words).words;
  result.erase(result.begin());
  return result;
}

// Gives each test a temporary directory of its own and skips the test when povray is missing; a
// skip in SetUp keeps the test body from running.
class Povray37Live : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!povray_installed()) GTEST_SKIP() << "povray is not installed";
  }
  // A directory of its own holding the scene under `scene_name`.
  std::string scene_dir(const std::string& scene_name) {
    // Each run gets a fresh directory, so that an out.tga left by one run cannot pass for the
    // output of another.
    const std::string dir = temp_.path() + "/run" + std::to_string(next_dir_++);
    fs::create_directory(dir);
    // The stream is a temporary, closed at the end of this statement, so the scene is on disk
    // before any run starts.
    std::ofstream(dir + "/" + scene_name, std::ios::binary) << kScene;
    return dir;
  }

  qd::test::TempDir temp_;
  int next_dir_ = 0;
};

// Makes a render cheap: 8 by 6 pixels and no display. The height of 6 is what the row numbers
// expected below are counted from.
Words tiny(Words args) {
  args.insert(args.end(), {"+w8", "+h6", "-d"});
  return args;
}

TEST_F(Povray37Live, OptionsRejectedAsWrittenAreAcceptedRewritten) {
  // The expected texts show that the option kept its meaning and was not merely accepted. A
  // fraction counts from the image height: .5 of 6 rows is 3, so the render starts at row 4. The
  // empty text for +b30 is found in any output, which leaves that row to its status and image.
  const struct {
    std::string word;
    std::string in_output;  // what 3.7 reports for the rewritten option
  } cases[] = {
      {"+a.3", "Threshold 0.300"}, {"+a1", "Threshold 1.000"},
      {"+a0", "Threshold 0.000"},  {"+b30", ""},
      {"+s2", "rows 2 to 6"},      {"+e4", "rows 1 to 4"},
      {"+s.5", "rows 4 to 6"},
  };
  std::vector<PovrayRun> runs;
  for (const auto& c : cases) {
    // The option under test comes before the ones tiny adds, and the same words are run in both
    // forms, so the spelling is the only difference within a pair.
    const Words written = tiny({"-iscene.pov", "-oout.tga", "+ft", c.word});
    runs.push_back({written, scene_dir("scene.pov")});
    runs.push_back({rewritten(written), scene_dir("scene.pov")});
  }
  run_povray(runs, temp_.path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].word);
    // Runs were added in pairs: the even index holds the command as written, the odd one its
    // rewritten form.
    const PovrayRun& as_written = runs[2 * i];
    const PovrayRun& respelled = runs[2 * i + 1];
    EXPECT_NE(as_written.status, 0) << as_written.output;
    EXPECT_EQ(respelled.status, 0) << respelled.output;
    EXPECT_NE(respelled.output.find(cases[i].in_output), std::string::npos) << respelled.output;
    EXPECT_TRUE(fs::exists(respelled.dir + "/out.tga"));
  }
}

TEST_F(Povray37Live, OptionsWithoutSpellingAreLeftOut) {
  const Words unsupported[] = {{"+fd"}, {"+fr"}, {"+s"}, {"+e"}, {"+s", "+e"}};
  std::vector<PovrayRun> runs;
  for (const Words& options : unsupported) {
    // The options go behind those of tiny, so that args.back() names one of them in the trace
    // below and the rewritten command must equal the plain one.
    Words written = tiny({"-iscene.pov", "-oout.img"});
    written.insert(written.end(), options.begin(), options.end());
    runs.push_back({written, scene_dir("scene.pov")});
    runs.push_back({rewritten(written), scene_dir("scene.pov")});
    // Nothing may remain of the option, not even an empty word.
    EXPECT_EQ(rewritten(written), tiny({"-iscene.pov", "-oout.img"}));
  }
  run_povray(runs, temp_.path());
  for (std::size_t i = 0; i < runs.size(); i += 2) {
    SCOPED_TRACE(runs[i].args.back());
    EXPECT_NE(runs[i].status, 0) << runs[i].output;
    EXPECT_EQ(runs[i + 1].status, 0) << runs[i + 1].output;
  }
}

TEST_F(Povray37Live, FileNamesAreQuotedWhere37NeedsIt) {
  // Each name holds one character that makes 3.7 refuse it unquoted. The name with a double quote
  // is the one that needs single quotes; the apostrophe is covered by double ones.
  const struct {
    std::string scene;  // the work file; the output takes its name with .tga
    std::string output;
  } cases[] = {
      {"my scene.pov", "my scene.tga"}, {"tab\tx.pov", "tab\tx.tga"}, {"x#y.pov", "x#y.tga"},
      {"x;y.pov", "x;y.tga"},           {"x=y.pov", "x=y.tga"},       {"x[y].pov", "x[y].tga"},
      {"it's.pov", "it's.tga"},         {"a\"b.pov", "a\"b.tga"},
  };
  std::vector<PovrayRun> runs;
  for (const auto& c : cases) {
    const Words written = tiny({"-i" + c.scene, "-o" + c.output, "+ft"});
    runs.push_back({written, scene_dir(c.scene)});
    runs.push_back({rewritten(written), scene_dir(c.scene)});
  }
  run_povray(runs, temp_.path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].scene);
    EXPECT_NE(runs[2 * i].status, 0) << runs[2 * i].output;
    EXPECT_EQ(runs[2 * i + 1].status, 0) << runs[2 * i + 1].output;
    // Looked up by the bare name: the quotes must serve POV-Ray's parsing and not become part of
    // the file name.
    EXPECT_TRUE(fs::exists(runs[2 * i + 1].dir + "/" + cases[i].output));
  }
}

TEST_F(Povray37Live, OutputWithoutNameIsNamedAfterTheScene) {
  // The rewrite drops the bare -o, after which POV-Ray takes the scene's name and the extension of
  // +ft: ab.pov gives ab.tga.
  const Words written = tiny({"-iab.pov", "-o", "+ft"});
  std::vector<PovrayRun> runs{{written, scene_dir("ab.pov")}, {rewritten(written), scene_dir("ab.pov")}};
  run_povray(runs, temp_.path());
  EXPECT_NE(runs[0].status, 0) << runs[0].output;
  EXPECT_EQ(runs[1].status, 0) << runs[1].output;
  EXPECT_TRUE(fs::exists(runs[1].dir + "/ab.tga"));
}

// Each format 3.7 writes, typed into the format box: POV-Ray adds its own extension where the
// panel adds none, and the image it writes is the one the picture after a run looks for.
TEST_F(Povray37Live, EveryFormatTypedWritesTheImageThePanelLooksFor) {
  // The typed text may be a letter alone or a letter with a description, in either case. The last
  // row shows that the scene's name keeps its capitals while the extension comes out in lower
  // case.
  const struct {
    const char* typed;
    const char* work_file;
    const char* image;
  } cases[] = {
      {"n", "scene.pov", "scene.png"},    {"p", "scene.pov", "scene.ppm"},  {"c", "scene.pov", "scene.tga"},
      {"t Targa", "scene.pov", "scene.tga"}, {"b", "scene.pov", "scene.bmp"}, {"j", "scene.pov", "scene.jpg"},
      {"e", "scene.pov", "scene.exr"},    {"h", "scene.pov", "scene.hdr"},  {"N", "SCENE.POV", "SCENE.png"},
  };
  std::vector<PovrayRun> runs;
  std::vector<std::string> looked_for;
  for (const auto& c : cases) {
    TraceInputs in;
    in.file_text = c.work_file;
    in.display = in.palette = "0";
    in.resolution = "w8xh6";
    in.format = c.typed;
    in.quality = "9";
    in.antialias = "0.0";
    const std::string work_file = c.work_file;
    // The span only points at work_file, so that string has to outlive the call; a temporary made
    // from the table's text would not do for a span kept in a variable.
    const TracePlan plan = plan_trace(in, std::span(&work_file, 1));
    ASSERT_EQ(plan.commands.size(), 1u);
    const Words& words = plan.commands[0].words;
    // Worked out from the planned words before they are rewritten, so the guess must agree with
    // what the rewritten command produces.
    looked_for.push_back(image_file_of(words));
    // The first planned word is the program's name, which rewritten adds itself.
    runs.push_back({rewritten(Words(words.begin() + 1, words.end())), scene_dir(c.work_file)});
  }
  run_povray(runs, temp_.path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].typed);
    EXPECT_EQ(runs[i].status, 0) << runs[i].output;
    EXPECT_EQ(looked_for[i], cases[i].image);
    Words images;
    for (const auto& entry : fs::directory_iterator(runs[i].dir)) {
      const std::string name = entry.path().filename();
      // Leaves out the scene and the files whose names start with povray-, so that what remains is
      // what the render wrote as images.
      if (name != cases[i].work_file && !name.starts_with("povray-")) images.push_back(name);
    }
    // Comparing the whole list also catches a second image, or one with its extension added twice.
    EXPECT_EQ(images, Words{cases[i].image});
  }
}

// Names 3.7 cannot open however they are spelled are reported, not respelled.
TEST_F(Povray37Live, UnreadableScenesHaveNoSpelling) {
  // A backslash, a non-ASCII letter, and both kinds of quote in one name.
  const std::string names[] = {"x\\y.pov", "\xc3\xa9.pov", "it's \"x\".pov"};
  std::vector<PovrayRun> runs;
  for (const std::string& name : names) {
    ASSERT_EQ(rewrite_for_povray37(Words{"povray", "-i" + name}).unsupported, Words{"-i" + name});
    // Tries the name bare, in double and in single quotes, past the rewriting, which gives nine
    // runs; a success in any would mean that a spelling exists and the name should not be
    // reported.
    for (const std::string& spelling : {name, "\"" + name + "\"", "'" + name + "'"}) {
      runs.push_back({tiny({"-i" + spelling, "-oout.tga", "+ft"}), scene_dir(name)});
    }
  }
  run_povray(runs, temp_.path());
  for (const PovrayRun& run : runs) {
    EXPECT_NE(run.status, 0) << run.args.front() << "\n" << run.output;
  }
}

// Whichever candidate exists first is the file povray reads; each file sets its own height.
TEST_F(Povray37Live, ReadsTheFirstSettingsCandidateThatExists) {
  const std::string root = temp_.path();
  const std::string plain = scene_dir("scene.pov"), with_ini = scene_dir("scene.pov");
  // The root plays the home directory here: it is passed as such to povray37_ini_candidates and is
  // also given to run_povray.
  fs::create_directories(root + "/.povray/3.7");
  std::ofstream(root + "/.povray/3.7/povray.ini") << "Height=7\n";
  std::ofstream(with_ini + "/povray.ini") << "Height=9\n";
  std::ofstream(root + "/mine.ini") << "Height=11\n";
  // The files set heights 7, 9 and 11, so the size in the output tells which one was read. The
  // first case has no file in its own directory and falls to the home one; the last names a POVINI
  // file that does not exist and falls to the one in the current directory.
  const struct {
    std::string dir, povini;
    const char* height;
  } cases[] = {
      {plain, "", "8 by 7"},
      {with_ini, "", "8 by 9"},
      {with_ini, root + "/mine.ini", "8 by 11"},
      {with_ini, root + "/missing.ini", "8 by 9"},
  };
  std::vector<PovrayRun> runs;
  for (const auto& c : cases) {
    // Walks the candidates to the first that exists and checks that it is the file with the
    // expected height; the later ones may exist too, so the loop has to stop there.
    for (const std::string& candidate : povray37_ini_candidates(c.povini, root, c.dir)) {
      if (fs::is_regular_file(candidate)) {
        // Cuts the width off the expected size: "8 by 11" from its sixth character on is "11".
        EXPECT_EQ(read_all(candidate), "Height=" + std::string(c.height).substr(5) + "\n");
        break;
      }
    }
    Words environment;
    // Set only when the case has a value, so that the variable is absent, not empty, in the
    // others.
    if (!c.povini.empty()) environment.push_back("POVINI=" + c.povini);
    // No +h here, unlike in the other runs: a height on the command line would hide the one from
    // the settings file.
    runs.push_back({{"-iscene.pov", "-oout.tga", "+ft", "+w8", "-d"}, c.dir, environment});
  }
  run_povray(runs, root);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].status, 0) << runs[i].output;
    EXPECT_NE(runs[i].output.find(cases[i].height), std::string::npos) << runs[i].output;
  }
}

// Finds the settings file POV-Ray would read if POVINI were not set, or gives an empty string when
// there is none. The callers name it in an Include_Ini line, because a file named by POVINI is
// read in place of the others and would otherwise cut off the system's library paths.
std::string system_povray_ini(const std::string& home, const std::string& dir) {
  for (const std::string& candidate : povray37_ini_candidates("", home, dir))
    if (fs::is_regular_file(candidate)) return candidate;
  return {};
}

// The whole way from the panel to the picture: POVRAY.DEF names the include and image
// directories, with a blank, a comma, a ';' and quotes in their names; the scene is found in
// the image directory and includes a file of each library.
TEST_F(Povray37Live, TraceRendersWithTheLibraryFileAndSystemSettings) {
  const std::string root = temp_.path();
  // Both names need quotes, but of different kinds: the image directory holds double quotes and so
  // must come out in single ones.
  const std::string work = root + "/work", include = root + "/my inc, v2; x", images = root + "/my \"scenes\", 2";
  for (const auto& dir : {work, include, images}) fs::create_directory(dir);
  std::ofstream(include + "/mine.inc") << "#declare Mine = Red;\n";
  // The order of the includes matters: mine.inc uses Red, which colors.inc declares. That file
  // comes from POV-Ray's own library, so the render succeeds only if the system settings were
  // taken in as well.
  std::ofstream(images + "/scene.pov") << "#version 3.7;\n#include \"colors.inc\"\n#include \"mine.inc\"\n"
                                       << "global_settings { assumed_gamma 1 }\n"
                                       << "camera { location <0,0,-3> look_at 0 }\n"
                                       << "light_source { <2,4,-3> color White }\n"
                                       << "sphere { 0, 1 pigment { color Mine } }\n";
  const std::string def = format_def(include, images);
  std::ofstream(work + "/" + std::string(kDefFileName), std::ios::binary) << def;

  const std::string system_ini = system_povray_ini(root, work);
  ASSERT_FALSE(system_ini.empty()) << "no povray.ini found";
  const std::string povini = root + "/povini.ini";
  // The directories go through the written form and back, so that the path from format_def over
  // read_def_lines to povini_text is tested as a whole.
  const Words def_lines = read_def_lines(def);
  EXPECT_TRUE(unsupported_library_lines(def_lines).empty());
  std::ofstream(povini) << povini_text(system_ini, def_lines);

  // Texts as the panel's boxes hold them, with descriptions behind the value and blanks in front
  // of it. The antialias value .3 is one that 3.7 rejects unless it is respelled.
  TraceInputs in;
  in.file_text = "scene.pov";
  in.display = "4 Tseng 4000";
  in.palette = "3 3-3-2 RGB";
  in.resolution = "w80xh60      1";
  in.format = "t Targa";
  in.quality = " 9";
  in.antialias = " .3";
  in.save_buffer = 1;
  in.start_end = 1;
  in.start_line = "2";
  in.end_line = "40";
  const Words files{"scene.pov"};
  const TracePlan plan = plan_trace(in, files);
  ASSERT_EQ(plan.commands.size(), 1u);
  // Takes the planned command with its program name, unlike the tests that go through rewritten;
  // the name is taken off again below for run_povray.
  const Povray37Command command = rewrite_for_povray37(plan.commands[0].words);
  EXPECT_TRUE(command.unsupported.empty());

  std::vector<PovrayRun> runs{{Words(command.words.begin() + 1, command.words.end()), work,
                               {"POVINI=" + povini}}};
  run_povray(runs, root);
  EXPECT_EQ(runs[0].status, 0) << runs[0].output;
  // The image lands in the current directory, although the scene was found in the image directory.
  EXPECT_TRUE(fs::exists(work + "/scene.tga")) << runs[0].output;
}

// Why each library directory is quoted, and which ones 3.7 cannot take even so: the include
// file is found only in the quoted directory whose name is ASCII.
TEST_F(Povray37Live, LibraryDirectoriesNeedQuotesAndAsciiNames) {
  const std::string root = temp_.path();
  const std::string system_ini = system_povray_ini(root, root);
  ASSERT_FALSE(system_ini.empty()) << "no povray.ini found";
  // The same awkward name fails at two different stages: unquoted, the settings file itself cannot
  // be parsed; quoted but not ASCII, it parses and the include is what fails. The expected message
  // tells the two apart, as both end with status 1.
  const struct {
    const char* what;
    std::string directory;
    bool quoted;
    int status;
    const char* said;
  } cases[] = {
      {"quoted", "/a b, c; d", true, 0, "POV-Ray finished"},
      {"as POVRAY.DEF writes it", "/a b, c; d", false, 1, "Failed to parse INI file"},
      {"beyond ASCII, quoted", "/sc\xc3\xa8nes", true, 1, "Cannot open include file mine.inc"},
  };
  std::vector<PovrayRun> runs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string dir = root + "/run" + std::to_string(i), library = dir + cases[i].directory;
    // Makes the run's directory along with the library below it, since each directory text starts
    // with a slash.
    fs::create_directories(library);
    std::ofstream(library + "/mine.inc") << "#declare Mine = 1;\n";
    std::ofstream(dir + "/scene.pov") << "#include \"mine.inc\"\n" << kScene;
    // The unquoted form is the line as format_def writes it, with +l in front and a blank behind.
    const std::string setting = cases[i].quoted ? "Library_Path=\"" + library + "\"" : "+l" + library + " ";
    std::ofstream(dir + "/povini.ini") << "Include_Ini=\"" << system_ini << "\"\n" << setting << "\n";
    runs.push_back({{"-iscene.pov", "-oout.tga", "+ft", "+w8", "+h8", "-d"}, dir, {"POVINI=" + dir + "/povini.ini"}});
  }
  run_povray(runs, root);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(runs[i].status, cases[i].status) << cases[i].what << "\n" << runs[i].output;
    EXPECT_NE(runs[i].output.find(cases[i].said), std::string::npos) << cases[i].what << "\n" << runs[i].output;
  }
}

// Ctrl+C reaches POV-Ray as SIGINT (it has the terminal's foreground), and a signal from
// outside is passed on to it: on SIGINT and SIGTERM 3.7 cancels the render and ends with its
// own status, which the runner takes as a run the user stopped; SIGHUP ends it at once.
// Each of the three renders runs a second before its signal, so that POV-Ray is parsing.
TEST_F(Povray37Live, ASignalledRenderEndsWithTheCancelledStatus) {
  using Kind = os::RunOutcome::Kind;
  // A cancelled render exits by itself with a status of its own, so its code is an exit status;
  // for SIGHUP the code is the number of the signal that ended the process.
  const struct {
    int signal;
    Kind kind;
    int code;
  } cases[] = {{SIGINT, Kind::Exited, kPovray37Cancelled},
               {SIGTERM, Kind::Exited, kPovray37Cancelled},
               {SIGHUP, Kind::Signalled, SIGHUP}};
  // Two hundred million turns of an empty loop keep the parser busy long after the signal has
  // come, so the render cannot finish first.
  constexpr const char* kSlowScene =
      "#declare I = 0;\n#while (I < 200000000) #declare I = I + 1; #end\nsphere { 0, 1 pigment { rgb 1 } }\n";
  unsetenv("COMSPEC");
  const TraceRunner runner(temp_.path() + "/POVRAY.DEF");
  for (const auto& c : cases) {
    const int signal = c.signal;
    SCOPED_TRACE(signal);
    const std::string dir = scene_dir("unused.pov");
    std::ofstream(dir + "/slow.pov") << kSlowScene;
    int wake[2];
    // Close-on-exec keeps both ends out of the POV-Ray process; the forked waker runs no other
    // program and so keeps its copy.
    ASSERT_EQ(pipe2(wake, O_CLOEXEC), 0);
    os::RunRequest request;
    // The argument names are relative, so this has to stay in scope until run_and_wait has
    // returned.
    const test::WorkingDirectory in_scene_dir(dir);
    request.argv = {"povray", "-islow.pov", "-oout.tga", "-d"};
    // A home directory without settings keeps the user's own povray.ini out of the run.
    request.set_env = {{"HOME", temp_.path()}};
    request.stop_fd = wake[0];
    // The byte on stop_fd merely wakes the runner; which signal to pass on is what this call
    // answers.
    request.stop_signal = [&]() -> std::optional<int> { return signal; };
    // The signal comes while POV-Ray parses: its loop takes many seconds.
    const pid_t waker = fork();
    if (waker == 0) {
      sleep(1);
      [[maybe_unused]] const ssize_t sent = write(wake[1], "x", 1);
      // Not exit, which would run the exit handlers and flush the output buffers this child copied
      // from the test program.
      _exit(0);
    }
    const os::RunOutcome outcome = os::run_and_wait(request);
    // Collects the waker, so that no finished child is left over for the next round.
    waitpid(waker, nullptr, 0);
    close(wake[0]);
    close(wake[1]);
    EXPECT_EQ(outcome.kind, c.kind) << outcome.stderr_tail;
    EXPECT_EQ(outcome.code, c.code) << outcome.stderr_tail;
    EXPECT_EQ(outcome.passed_on, signal);
    const bool cancelled = c.kind == Kind::Exited;
    // Compares two truth values, so the message must be there for SIGINT and SIGTERM and must be
    // missing for SIGHUP.
    EXPECT_EQ(outcome.stderr_tail.find("Render cancelled by user") != std::string::npos, cancelled)
        << outcome.stderr_tail;
    // A run ended by SIGHUP does not count as stopped by the user, although the signal was passed
    // on in the same way.
    EXPECT_EQ(runner.stopped_by_user(outcome), cancelled);
  }
}

}  // namespace
}  // namespace qd
