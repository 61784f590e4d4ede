/*
 * Runs TRACE from the main panel against a shell script named povray and checks the arguments, the
 * settings file and the warnings that result. The fixture puts the script first in PATH; the
 * script appends what it receives to a log in the temporary directory, and the tests read that log
 * back. FAKE_STATUS, FAKE_ERROR and FAKE_SIGNAL choose how a run ends, and COMSPEC, DISPLAY,
 * WAYLAND_DISPLAY and TMPDIR choose the way TRACE starts it. All of these belong to the test
 * process, so they must be set before the queued click is run. An absent log means that no run was
 * started.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/child_process.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

// A stand-in ray tracer: records its arguments, one per line between > and <, and the
// POVINI it was given, then exits with $FAKE_STATUS after printing $FAKE_ERROR on stderr, or
// ends by the signal $FAKE_SIGNAL.
constexpr const char* kFakeProgram =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '>%s<\\n' \"$a\"; done >> \"$FAKE_LOG\"\n"
    "echo \"POVINI=$POVINI\" >> \"$FAKE_LOG\"\n"
    "[ -n \"$POVINI\" ] && cat \"$POVINI\" >> \"$FAKE_LOG\"\n"
    "[ -n \"$FAKE_ERROR\" ] && echo \"$FAKE_ERROR\" >&2\n"
    "[ -n \"$FAKE_SIGNAL\" ] && kill -s \"$FAKE_SIGNAL\" $$\n"
    "exit ${FAKE_STATUS:-0}\n";

class TraceTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    bin = dir.path() + "/bin";
    // The directory must exist before the script is written into it.
    mkdir(bin.c_str(), 0755);
    const std::string fake = dir.write("bin/povray", kFakeProgram);
    // Without the execute bits a PATH search could not start the script.
    chmod(fake.c_str(), 0755);
    // Copied into a string at once, since the setenv below may invalidate the pointer getenv
    // returned.
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // In front, so the script is found before any installed povray; the old entries stay because
    // the script itself needs cat.
    setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    setenv("FAKE_LOG", dir.file("log").c_str(), 1);
    // With COMSPEC set, TRACE hands a whole command line to that program; without it, povray is
    // started directly with separate arguments.
    unsetenv("COMSPEC");
    // The environment outlives a test, and some tests leave these set, so they are cleared here
    // for the next one.
    unsetenv("FAKE_STATUS");
    unsetenv("FAKE_ERROR");
    unsetenv("FAKE_SIGNAL");
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
      if (const char* value = std::getenv(name)) saved_windows.emplace_back(name, value);
    // POV-Ray has a window system for its display unless a test takes it away.
    setenv("DISPLAY", ":99", 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("COMSPEC");
    // Removed before the saved values go back, so a process that had no DISPLAY at the start has
    // none afterwards.
    unsetenv("DISPLAY");
    for (const auto& [name, value] : saved_windows) setenv(name.c_str(), value.c_str(), 1);
  }

  // The worked example's panel: two work files, "4 Tseng 4000", "3 3-3-2 RGB", 320 x 200,
  // Targa, Display Trace, Prompt prior exit and Save Buffer on, quality 9, anti-alias .3.
  Ray1& worked_example() {
    // TRACE reads the session when it runs, so a test may still lower Work_Count after this call
    // to trace CHESS.POV alone.
    program.session.Work_File = {"CHESS.POV", "GLASS.POV", "", "", ""};
    program.session.Work_Count = 2;
    Ray1& panel = program.show<Ray1>();
    // List indexes count from 0, and the leading character of an item is what reaches the command
    // line: "4 Tseng 4000" and "3 3-3-2 RGB" together give +d43.
    panel.Dis_Cmb->set_list_index(4);
    panel.Pal_Cmb->set_list_index(1);
    panel.Res_Cmb->set_list_index(2);
    panel.For_Cmb->set_list_index(0);
    panel.Dis_Tr_Chk->value = 1;
    panel.Pr_Ex_Chk->value = 1;
    panel.Buf_Chk->value = 1;
    // The scroll bars are moved rather than the text boxes set, so the read-outs follow: 9 gives
    // +q9, and 3 reads " .3" and gives +a.3.
    panel.Qual_Scroll->set_value(9);
    panel.Aa_Scl->set_value(3);
    return panel;
  }

  void trace(Ray1& panel) {
    // Queued rather than called, so that the click runs inside run() with the terminal being read.
    // The captured reference stays valid because run() comes before the return.
    vt.then([&] { panel.Tr_Cmd_Click(); });
    run();
  }

  // TRACE, with the screen captured when its box opens and the box answered with Enter.
  void trace_answering_one_box(Ray1& panel) {
    vt.then([&] { panel.Tr_Cmd_Click(); });
    // Must be queued between the click and Enter: the box reads the queue while it is open, so
    // this records it before Enter closes it.
    capture();
    vt.key(Key::Enter);
    run();
  }

  std::string bin;
  std::string saved_path;
  // Holds only variables that were set, so an unset one is not brought back as an empty string.
  std::vector<std::pair<std::string, std::string>> saved_windows;
};

TEST_F(TraceTest, CommandInterpreterGetsTheCommandLineByteForByte) {
  // Ends each argument with a bar and each call with a new line. The log therefore shows that the
  // whole command is one argument after /C, with its double and trailing blanks kept.
  const std::string comspec = dir.write("bin/command", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$FAKE_LOG\"\necho >> \"$FAKE_LOG\"\n");
  chmod(comspec.c_str(), 0755);
  setenv("COMSPEC", comspec.c_str(), 1);
  unsetenv("DISPLAY");  // the line is the same with a window system or without
  Ray1& panel = worked_example();
  trace(panel);
  EXPECT_EQ(dir.read("log"),
            "/C|povray -iCHESS.POV -oCHESS.tga +d43 +ft +w320 +h200 +q9  +p +a.3  +b30 |\n"
            "/C|povray -iGLASS.POV -oGLASS.tga +d43 +ft +w320 +h200 +q9  +p +a.3  +b30 |\n");
  EXPECT_EQ(panel.Tr_Cmplt_Lbl->caption, " 2");
  // The terminal is given up and taken back once for each of the two runs.
  EXPECT_EQ(vt.suspends(), 2);
  EXPECT_EQ(vt.resumes(), 2);
  EXPECT_TRUE(program.is_shown(panel));
}

TEST_F(TraceTest, PovrayStartsDirectlyWithOptionsForVersion37AndTheLibraryPaths) {
  // A directory is what stands between +l and the trailing blank. The second one holds blanks, a
  // comma, a semicolon and double quotes, so the settings file must wrap it in single quotes,
  // while the first gets double quotes.
  dir.write("POVRAY.DEF", "+l/usr/share/povray-3.7/include \r\n+l/my scenes, 2; \"x\" \r\n");
  Ray1& panel = worked_example();
  program.session.Work_Count = 1;
  trace(panel);
  const std::string log = dir.read("log");
  // The script logs its arguments first, then POVINI and that file's contents, so the part before
  // "POVINI=" is the argument list. Compared with the command interpreter's line, +a.3 has become
  // +a0.3, +b30 is +b, and the extra blanks produce no empty arguments.
  EXPECT_EQ(log.substr(0, log.find("POVINI=")),
            ">-iCHESS.POV<\n>-oCHESS.tga<\n>+d43<\n>+ft<\n>+w320<\n>+h200<\n>+q9<\n>+p<\n>+a0.3<\n>+b<\n");
  EXPECT_NE(log.find("Library_Path=\"/usr/share/povray-3.7/include\"\nLibrary_Path='/my scenes, 2; \"x\"'\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(panel.Tr_Cmplt_Lbl->caption, " 1");
}

TEST_F(TraceTest, WithoutAWindowSystemPovrayGetsNoDisplayOfItsOwn) {
  struct Case {
    const char* display;
    const char* wayland;
    int display_trace;
    const char* display_word;
  } cases[] = {
      {nullptr, nullptr, 1, ">-d<"},
      {"", "", 1, ">-d<"},
      {nullptr, "wayland-0", 1, ">+d43<"},
      {":0", nullptr, 1, ">+d43<"},
      {nullptr, nullptr, 0, ">-d43<"},
  };
  for (const Case& c : cases) {
    // A null means the variable is absent, which is a different case from the empty string.
    c.display ? setenv("DISPLAY", c.display, 1) : unsetenv("DISPLAY");
    c.wayland ? setenv("WAYLAND_DISPLAY", c.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
    Ray1& panel = worked_example();
    // Has to follow worked_example(), which switches Display Trace on and sets the count to 2 in
    // each round.
    panel.Dis_Tr_Chk->value = c.display_trace;
    program.session.Work_Count = 1;
    trace(panel);
    const std::string log = dir.read("log");
    EXPECT_EQ(log.substr(0, log.find("POVINI=")),
              ">-iCHESS.POV<\n>-oCHESS.tga<\n" + std::string(c.display_word) + "\n>+ft<\n>+w320<\n>+h200<\n>+q9<\n>+p<\n>+a0.3<\n>+b<\n")
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
    // The script appends, so a log left here would put this round's arguments in front of the next
    // round's.
    std::remove(dir.file("log").c_str());
  }
}

TEST_F(TraceTest, NamesWithBlanksAndShellCharactersArriveAsOneArgument) {
  program.session.Work_File[0] = "my $(touch x) ;*.pov";
  program.session.Work_Count = 1;
  Ray1& panel = program.show<Ray1>();
  trace(panel);
  const std::string log = dir.read("log");
  // The double quotes are part of the argument itself, added around the name; the blanks have not
  // split it.
  EXPECT_EQ(log.substr(0, log.find('\n')), ">-i\"my $(touch x) ;*.pov\"<");
  // A shell that expanded the name would have run the touch.
  EXPECT_FALSE(dir.exists("x"));
}

TEST_F(TraceTest, RefusalsShowTheirWarningAndRunNothing) {
  struct Case {
    const char* file_text;
    int display, verbose;
    const char* warning;
  } cases[] = {
      {"", 0, 0, "Input File not selected!"},
      {"", 1, 1, "Input File not selected!"},
      {"A.POV", 1, 1, "Cannot have DISPLAY and VERBOSE on together!"},
  };
  for (const auto& c : cases) {
    program.session.Work_File[0] = "A.POV";
    program.session.Work_Count = 1;
    Ray1& panel = program.show<Ray1>();
    panel.File_Txt->set_text(c.file_text);
    panel.Dis_Tr_Chk->value = c.display;
    panel.Verb_Chk->value = c.verbose;
    // Captures add up across rounds; without this the size check would fail in the second round.
    captured.clear();
    trace_answering_one_box(panel);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find(c.warning), std::string::npos) << captured[0];
    EXPECT_NE(captured[0].find("WARNING"), std::string::npos);
    EXPECT_FALSE(dir.exists("log"));
    EXPECT_EQ(panel.Tr_Cmplt_Lbl->caption, " 0");
  }
}

TEST_F(TraceTest, NoWorkFilesRunsAndShowsNothing) {
  // A name is present but Work_Count is not raised: the count, not the array's contents, decides
  // what is run.
  program.session.Work_File[0] = "A.POV";
  Ray1& panel = program.show<Ray1>();
  trace(panel);
  EXPECT_FALSE(dir.exists("log"));
  EXPECT_EQ(vt.suspends(), 0);
}

TEST_F(TraceTest, FailedRunsAreNamedInOneWarningAfterTheLoop) {
  setenv("FAKE_STATUS", "1", 1);
  setenv("FAKE_ERROR", "Parse Error: No matching } in {", 1);
  Ray1& panel = worked_example();
  panel.Dis_Tr_Chk->value = 0;
  trace_answering_one_box(panel);
  // The count is of runs, not of successes: CHESS.POV fails, GLASS.POV is still run, and both
  // failures share one box.
  EXPECT_EQ(panel.Tr_Cmplt_Lbl->caption, " 2") << "the count is kept as it was";
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("CHESS.POV: Parse Error: No matching } in {"), std::string::npos) << captured[0];
  EXPECT_NE(captured[0].find("GLASS.POV: Parse Error: No matching } in {"), std::string::npos) << captured[0];
}

// Ctrl+C reaches POV-Ray alone (it has the terminal's foreground): a run that ends by SIGINT,
// or with POV-Ray's status for a cancelled render, stops the whole TRACE.
TEST_F(TraceTest, ARunStoppedByTheUserStartsNoFurtherRun) {
  const struct {
    const char* variable;
    const char* value;
  } stops[] = {{"FAKE_SIGNAL", "INT"}, {"FAKE_STATUS", "2"}};
  for (const auto& stop : stops) {
    setenv(stop.variable, stop.value, 1);
    program.session.Work_File = {"A.POV", "B.POV", "C.POV", "", ""};
    program.session.Work_Count = 3;
    Ray1& panel = program.show<Ray1>();
    captured.clear();
    trace_answering_one_box(panel);
    // Otherwise the signal from the first round would still end the run in the second, before the
    // script reached its exit status.
    unsetenv(stop.variable);
    const std::string log = dir.read("log");
    // Read first, then emptied, so the next round sees only its own runs.
    dir.write("log", "");
    EXPECT_EQ(log.find(">-iB.POV<"), std::string::npos) << stop.value << ": a second run started\n" << log;
    // The interrupted run is counted; B.POV and C.POV are not.
    EXPECT_EQ(panel.Tr_Cmplt_Lbl->caption, " 1") << stop.value;
    ASSERT_EQ(captured.size(), 1u) << stop.value;
    EXPECT_NE(captured[0].find("A.POV: stopped by the user"), std::string::npos) << captured[0];
    EXPECT_NE(captured[0].find("The rest were not run: B.POV C.POV"), std::string::npos) << captured[0];
    EXPECT_TRUE(program.is_shown(panel));
  }
}

TEST_F(TraceTest, TheEditorOpensAFailedFileAtItsErrorLineUntilTheNextTrace) {
  dir.write("CHESS.POV", "// chess\r\n#version 3.7;\r\nsphre { 0, 1 }\r\n");
  setenv("FAKE_STATUS", "1", 1);
  setenv("FAKE_ERROR", ("File '" + dir.file("CHESS.POV") + "' line 3: Parse Error: undeclared identifier").c_str(), 1);
  Ray1& panel = worked_example();
  panel.Dis_Tr_Chk->value = 0;
  program.session.Work_Count = 1;
  trace_answering_one_box(panel);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("CHESS.POV: line 3: Parse Error: undeclared identifier"), std::string::npos)
      << captured[0];

  program.session.Img_Dir = dir.path();
  program.session.Cur_File = "CHESS.POV";
  Filexxx& editor = program.show<Filexxx>();
  EXPECT_EQ(editor.Text1->caret(), 25u) << "the start of line 3";
  EXPECT_EQ(editor.Text1->sel_length(), 0u);
  // The same file spelt another way is the same file; another file opens at its start.
  const struct {
    std::string img_dir, name;
    std::size_t caret;
  } loads[] = {{dir.path() + "/.", "CHESS.POV", 25}, {dir.path(), "GLASS.POV", 0}};
  for (const auto& load : loads) {
    dir.write(load.name == "GLASS.POV" ? "GLASS.POV" : "unused", "a\r\nb\r\nc\r\n");
    program.session.Img_Dir = load.img_dir;
    program.session.Cur_File = load.name;
    // Loads again into the form already shown, taking the directory and name from the session, so
    // both must be set first.
    editor.Filexxx_Load();
    EXPECT_EQ(editor.Text1->caret(), load.caret) << load.img_dir << " " << load.name;
  }

  unsetenv("FAKE_STATUS");
  unsetenv("FAKE_ERROR");
  // The loop above left GLASS.POV here; the last check needs the file that had an error line.
  program.session.Cur_File = "CHESS.POV";
  trace(panel);
  EXPECT_TRUE(program.session.error_lines.empty()) << "a later TRACE replaces what was kept";
  editor.Filexxx_Load();
  EXPECT_EQ(editor.Text1->caret(), 0u);
}

TEST_F(TraceTest, AMissingRayTracerIsNamed) {
  // Replaces the whole PATH, so neither the script nor an installed povray can be found; TearDown
  // puts it back.
  setenv("PATH", dir.file("nowhere").c_str(), 1);
  program.session.Work_File[0] = "A.POV";
  program.session.Work_Count = 1;
  Ray1& panel = program.show<Ray1>();
  trace_answering_one_box(panel);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("A.POV: not started: povray"), std::string::npos) << captured[0];
}

TEST_F(TraceTest, ANameVersion37CannotTakeInALaterWorkFileStopsTheWholeTrace) {
  // The first name is acceptable and the second holds a byte above 127. That A.POV is not run
  // either shows that all the names are checked before the first start.
  program.session.Work_File = {"A.POV", "sc\xe8ne.pov", "", "", ""};
  program.session.Work_Count = 2;
  Ray1& panel = program.show<Ray1>();
  trace_answering_one_box(panel);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("-isc\xe8ne.pov"), std::string::npos) << captured[0];
  EXPECT_FALSE(dir.exists("log"));
}

TEST_F(TraceTest, ALibraryDirectoryVersion37CannotTakeIsNamedBeforeAnythingRuns) {
  dir.write("POVRAY.DEF", "+l/usr/share/povray-3.7/include \r\n+l/sc\xe8nes \r\n");
  program.session.Work_File[0] = "A.POV";
  program.session.Work_Count = 1;
  Ray1& panel = program.show<Ray1>();
  trace_answering_one_box(panel);
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("POV-Ray 3.7 cannot take these options:"), std::string::npos) << captured[0];
  EXPECT_NE(captured[0].find("+l/sc\xe8nes"), std::string::npos) << captured[0];
  EXPECT_FALSE(dir.exists("log"));
}

TEST_F(TraceTest, AStartDirectoryThatIsGoneIsNamedAndNothingRuns) {
  const std::string start = dir.file("start");
  mkdir(start.c_str(), 0755);
  // A separate program is needed because the start directory is given at construction. It still
  // exists then and is removed only once the panel is shown, so the failure comes up at TRACE.
  Quillard gone(vt, start);
  gone.session.Work_File[0] = "A.POV";
  gone.session.Work_Count = 1;
  Ray1& panel = gone.show<Ray1>();
  rmdir(start.c_str());
  vt.then([&] { panel.Tr_Cmd_Click(); });
  // Names the program to record, since the box belongs to this one and not to the fixture's.
  capture(gone);
  vt.key(Key::Enter);
  gone.run();
  ASSERT_EQ(captured_boxes.size(), 1u);
  const test::SeenBox& box = captured_boxes[0];
  EXPECT_TRUE(box.says("Start directory " + start + ": No such file or directory")) << box.text;
  EXPECT_TRUE(box.says("Nothing was traced.")) << box.text;
  EXPECT_FALSE(dir.exists("log"));
}

TEST_F(TraceTest, FormatsVersion37LacksAreNamedBeforeAnythingRuns) {
  program.session.Work_File[0] = "A.POV";
  program.session.Work_Count = 1;
  Ray1& panel = program.show<Ray1>();
  for (const char* format : {"d Dump", "r Raw"}) {
    captured.clear();
    captured_boxes.clear();
    panel.For_Cmb->set_text(format);
    trace_answering_one_box(panel);
    ASSERT_EQ(captured_boxes.size(), 1u);
    const test::SeenBox& box = captured_boxes[0];
    EXPECT_TRUE(box.says("POV-Ray 3.7 cannot take these options:")) << box.text;
    // The option takes the first character of the typed text: "d Dump" gives +fd and "r Raw" gives
    // +fr.
    EXPECT_TRUE(box.says(std::string("+f") + format[0])) << box.text;
    EXPECT_TRUE(box.says("Type a format POV-Ray 3.7 writes into File Format instead:")) << box.text;
    EXPECT_TRUE(box.says("n PNG, t Targa, c compressed Targa, p PPM, b BMP,")) << box.text;
    EXPECT_FALSE(dir.exists("log"));
  }
}

// TMPDIR naming a directory that is not there: POVINI names a file in /tmp, which holds the
// library paths, and which is gone once the runs are over, before the WARNING of a failed run.
TEST_F(TraceTest, TheSettingsFileFallsBackToTmpAndGoesBeforeAnyWarning) {
  const char* const set = std::getenv("TMPDIR");
  // Copied before TMPDIR is overwritten; afterwards the pointer serves only to tell whether the
  // variable was set.
  const std::string saved = set ? set : "";
  setenv("TMPDIR", "/nonexistent", 1);
  setenv("FAKE_STATUS", "1", 1);
  dir.write("POVRAY.DEF", "+l/the/include \r\n+l \r\n");
  program.session.Work_File[0] = "A.POV";
  program.session.Work_Count = 1;
  Ray1& panel = program.show<Ray1>();
  std::string povini;
  bool gone_while_warning = false;
  vt.then([&] { panel.Tr_Cmd_Click(); });
  // Must be queued before Enter: only while the box is open can it show that the file went before
  // the warning came.
  vt.then([&] {  // the WARNING is open now
    const std::string log = dir.read("log");
    // Skips the 7 characters of "POVINI=", so the name runs from there to the line end.
    const std::size_t at = log.find("POVINI=") + 7;
    povini = log.substr(at, log.find('\n', at) - at);
    gone_while_warning = access(povini.c_str(), F_OK) != 0;
  });
  capture();
  vt.key(Key::Enter);
  run();
  if (set) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  unsetenv("FAKE_STATUS");
  EXPECT_EQ(povini.rfind("/tmp/quillard-", 0), 0u) << povini;
  EXPECT_NE(dir.read("log").find("Library_Path=\"/the/include\""), std::string::npos) << dir.read("log");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("These runs did not end well"), std::string::npos) << captured[0];
  EXPECT_TRUE(gone_while_warning) << "the settings file outlived the runs";
}

// No temporary directory takes the settings file (TMPDIR not there, /tmp read-only): a
// WARNING says so and nothing runs.
TEST_F(TraceTest, NoPlaceForTheSettingsFileRunsNothing) {
  program.session.Work_File[0] = "A.POV";
  program.session.Work_Count = 1;
  Ray1& panel = program.show<Ray1>();
  const test::ChildRun child = test::run_in_child([&]() -> std::string {
    // The order matters: a mount namespace of its own, made private so nothing spreads outside;
    // then /tmp bound onto itself, which makes it a mount point; only then can it be remounted
    // read-only by itself. Where the system refuses a step, the reason is returned as a skip.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("/tmp", "/tmp", nullptr, MS_BIND, nullptr) != 0 ||
        mount(nullptr, "/tmp", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
      return std::string("skip: ") + std::strerror(errno);
    }
    setenv("TMPDIR", "/nonexistent", 1);
    trace_answering_one_box(panel);
    // The box's text travels back as the return value, and the checks outside the child read it
    // from there.
    return captured.empty() ? std::string("no box") : captured[0];
  });
  ASSERT_TRUE(child.finished);
  // The skip is declared out here, in the test body, because GTEST_SKIP has to return from the
  // test itself.
  if (child.output.starts_with("skip: ")) GTEST_SKIP() << "cannot make /tmp read-only: " << child.output.substr(6);
  for (const char* said : {"Settings file for POV-Ray not written!", "/nonexistent: No such file or directory",
                           "/tmp: Read-only file system", "Nothing was traced."}) {
    EXPECT_NE(child.output.find(said), std::string::npos) << said << " in\n" << child.output;
  }
  EXPECT_FALSE(dir.exists("log")) << "a run started";
}

}  // namespace
}  // namespace qd
