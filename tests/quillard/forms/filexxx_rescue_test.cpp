#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/child_process.hpp"
#include "platform/os/rescue_file.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/held_rescue.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

// The editor on F.POV in the test directory. Screen cells: SAVE FILE at (5, 5), Return to
// Control at (66, 5); Text1's first text cell is (2, 8).
class RescueTest : public test::ProgramTest {
 protected:
  static constexpr int kButtonRow = 5, kSave = 5, kReturn = 66;
  const std::string kRescue = ".F.POV.quillard.rescue";

  void SetUp() override { dir.write("F.POV", "old\r\n"); }
  Filexxx& open_editor() {
    program.session.Img_Dir = dir.path();
    program.session.Cur_File = "F.POV";
    return program.show<Filexxx>();
  }
  // Records at this point of the script whether the rescue file is there and what it holds.
  void look() {
    vt.then([this] { seen.push_back(dir.exists(kRescue) ? dir.read(kRescue) : "none"); });
  }
  std::vector<std::string> seen;
};

// The rescue file follows the changed text once typing pauses, or after kRescueMostChanges
// changes without a pause, and goes when the text is as saved again.
TEST_F(RescueTest, FollowsTheTextOncePausesComeOrChangesPileUp) {
  open_editor();
  vt.type("a");
  look();  // a key a second: no pause yet
  vt.ctrl('l').pause(kRescueQuietMs).ctrl('l');
  look();
  for (int i = 1; i < kRescueMostChanges; ++i) vt.type("b");
  look();
  vt.type("b");
  look();
  vt.pause(kRescueQuietMs).ctrl('l');
  // Every b and the a go: back to the file's text.
  for (int i = 0; i < kRescueMostChanges + 1; ++i) vt.key(Key::Backspace);
  vt.pause(kRescueQuietMs).ctrl('l');
  look();
  run();
  const std::string bs(kRescueMostChanges - 1, 'b');
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], "none");
  EXPECT_EQ(seen[1], "aold\r\n");
  EXPECT_EQ(seen[2], "aold\r\n") << "kept before kRescueMostChanges changes";
  EXPECT_EQ(seen[3], "a" + bs + "bold\r\n") << "not kept after kRescueMostChanges changes";
  EXPECT_EQ(seen[4], "none") << "a rescue of the text as saved";
  struct stat info {};
  vt.type("c").pause(kRescueQuietMs).ctrl('l');
  run();
  ASSERT_EQ(::stat(dir.file(kRescue).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// SAVE FILE, Return with No and Return with the text as loaded all leave no rescue file;
// Cancel at Return keeps it.
TEST_F(RescueTest, GoesWithSaveAndWithLeaving) {
  const struct {
    const char* what;
    std::function<void(term::VirtualTerminal&)> leave;
    bool kept;
  } cases[] = {
      {"SAVE FILE", [](term::VirtualTerminal& vt) { vt.click(kSave, kButtonRow); }, false},
      {"Return, No", [](term::VirtualTerminal& vt) { vt.click(kReturn, kButtonRow).key(Key::Tab).key(Key::Enter); },
       false},
      {"Return, Cancel", [](term::VirtualTerminal& vt) { vt.click(kReturn, kButtonRow).key(Key::Enter); }, true},
      {"Return, the text as loaded",
       [](term::VirtualTerminal& vt) { vt.click(2, 8).key(Key::Delete).click(kReturn, kButtonRow); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("F.POV", "old\r\n");
    Filexxx& editor = open_editor();
    vt.type("x").pause(kRescueQuietMs).ctrl('l');
    run();
    ASSERT_TRUE(dir.exists(kRescue));
    c.leave(vt);
    vt.pause(kRescueQuietMs).ctrl('l');
    run();
    EXPECT_EQ(dir.exists(kRescue), c.kept);
    if (program.find<Filexxx>()) program.unload(editor);
    std::filesystem::remove(dir.file(kRescue));
  }
}

// A rescue file left by a Quillard that is gone is offered at load, naming where it is: Yes
// shows its text as changed text, which SAVE FILE writes, leaving no rescue file; No keeps
// the file's text and the rescue file until the next SAVE FILE. One equal to the file goes
// without a question.
TEST_F(RescueTest, ALeftRescueIsOfferedAtLoad) {
  const std::string quit_copy = "F.POV.save";
  const struct {
    const char* what;
    const std::string& left;  // the rescue file there
    const char* rescued;      // none: a text longer than loading keeps
    const char* answer;       // none: no question
    const char* shown;
    const char* saved;  // none: the rescued text
    bool kept;          // the rescue file is there after SAVE FILE
  } cases[] = {
      {"Yes", kRescue, "typed\r\nold\r\n", "Enter", "typed", nullptr, false},
      {"No", kRescue, "typed\r\nold\r\n", "Tab", "old  ", "old\r\n", false},
      {"equal to the file", kRescue, "old\r\n", nullptr, "old  ", "old\r\n", false},
      {"typed past the load limit", kRescue, nullptr, "Enter", "typed", nullptr, false},
      // A NAME.save goes once the file holds its text, and only then.
      {"NAME.save, Yes", quit_copy, "typed\r\nold\r\n", "Enter", "typed", nullptr, false},
      {"NAME.save, No", quit_copy, "typed\r\nold\r\n", "Tab", "old  ", "old\r\n", true},
  };
  // A text of 32 000 bytes, more than loading a file keeps, as typing may make it.
  std::string long_text;
  while (long_text.size() < 32000 - 7) long_text += "typed" + std::string(89, 'x') + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rescued = c.rescued ? c.rescued : long_text;
    dir.write("F.POV", "old\r\n");
    dir.write(c.left, rescued);
    captured_boxes.clear();
    capture();
    if (c.answer && std::string(c.answer) == "Tab") vt.key(Key::Tab);
    if (c.answer) vt.key(Key::Enter);
    Filexxx& editor = open_editor();
    run();
    ASSERT_EQ(captured_boxes.size(), 1u);
    if (c.answer) {
      EXPECT_EQ(captured_boxes[0].title, "WARNING");
      EXPECT_TRUE(captured_boxes[0].says("Unsaved text of F.POV from")) << captured_boxes[0].text;
      EXPECT_TRUE(captured_boxes[0].says(dir.file(c.left) + " Recover it?")) << captured_boxes[0].text;
      EXPECT_TRUE(dir.exists(c.left));
    } else {
      EXPECT_EQ(captured_boxes[0].title, "") << captured_boxes[0].text;
      EXPECT_FALSE(dir.exists(c.left));
    }
    EXPECT_EQ(row(8).substr(2, 5), c.shown);
    vt.click(kSave, kButtonRow);
    run();
    EXPECT_EQ(dir.read("F.POV"), c.saved ? c.saved : rescued);
    EXPECT_EQ(dir.exists(c.left), c.kept) << "the rescue file after SAVE FILE";
    EXPECT_FALSE(dir.exists(kRescue + ".1")) << "this editor's own rescue file after SAVE FILE";
    program.unload(editor);
    std::filesystem::remove(dir.file(c.left));
  }
}

// A rescue file a live Quillard holds means that Quillard edits the file: a WARNING says so,
// with its process id, before the file is loaded; this editor's own rescue goes elsewhere.
TEST_F(RescueTest, AnotherQuillardOnTheFileIsNamed) {
  std::optional<test::HeldRescue> other;
  other.emplace(dir.file("F.POV"), "theirs\r\n");
  ASSERT_TRUE(other->kept());
  const pid_t pid = other->pid();
  capture();
  vt.key(Key::Enter);
  open_editor();
  vt.type("mine").pause(kRescueQuietMs).ctrl('l');
  run();
  other.reset();
  ASSERT_EQ(captured_boxes.size(), 1u);
  EXPECT_EQ(captured_boxes[0].title, "WARNING");
  EXPECT_TRUE(captured_boxes[0].says("F.POV is open in another Quillard (process " + std::to_string(pid) + ")!"))
      << captured_boxes[0].text;
  EXPECT_EQ(dir.read(kRescue), "theirs\r\n");
  EXPECT_EQ(dir.read(kRescue + ".1"), "mineold\r\n");
}

// A quit signal with changed text, as the user nobody, a file name of 250 bytes: a copy
// goes beside the file under a name cut to fit; where the file's directory, the start
// directory and HOME take none, the rescue file in the state directory keeps it; where that
// takes none either, the line for standard error says the text could not be kept and names
// every place tried.
TEST_F(RescueTest, AQuitSaysWhereTheTextWentOrThatItWasLost) {
  const std::string name = std::string(246, 'n') + ".pov";
  const struct {
    const char* what;
    bool read_only;
    bool state_writable;
    const char* note;
  } cases[] = {
      {"a directory that takes files", false, true, "unsaved text written to "},
      {"read-only directories, a state directory", true, true, "unsaved text kept in "},
      {"read-only directories, no state directory", true, false, "unsaved text of "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir root;
    for (const char* sub : {"img", "start", "home", "state"}) std::filesystem::create_directory(root.file(sub));
    root.write("img/" + name, "old\r\n");
    if (!test::give_to_unprivileged_user(root.path())) GTEST_SKIP() << "no unprivileged user to run as";
    for (const char* sub : {"img", "start", "home", "state"}) test::give_to_unprivileged_user(root.file(sub));
    const mode_t closed = c.read_only ? 0555 : 0755;
    for (const char* sub : {"img", "start", "home"}) chmod(root.file(sub).c_str(), closed);
    chmod(root.file("state").c_str(), c.state_writable ? 0755 : 0555);
    const test::ChildRun child = test::run_in_child([&]() -> std::string {
      if (!test::drop_privileges()) return "skip: cannot run as an unprivileged user";
      if (access(root.file("img").c_str(), R_OK | X_OK) != 0) return "skip: the unprivileged user cannot reach it";
      setenv("HOME", root.file("home").c_str(), 1);
      setenv("XDG_STATE_HOME", root.file("state").c_str(), 1);
      Quillard app{vt, root.file("start")};
      app.session.Img_Dir = root.file("img");
      app.session.Cur_File = name;
      // Where no rescue file can be made, the load says so first.
      std::string warned;
      vt.then([&] { warned = test::open_message_box(app, vt).value_or(test::SeenBox{}).text; });
      if (!c.state_writable) vt.key(Key::Enter);
      app.show<Filexxx>();
      vt.type("x");
      vt.push(term::QuitEvent{SIGTERM});
      app.run();
      const std::string told = "cannot be kept for a crash: no rescue file can be made.";
      if ((warned.find(told) != std::string::npos) == c.state_writable) return "load warning: " + warned;
      return app.exit_notes.size() == 1 ? app.exit_notes[0] : "notes: " + std::to_string(app.exit_notes.size());
    });
    ASSERT_TRUE(child.finished) << child.output;
    if (child.output.starts_with("skip: ")) GTEST_SKIP() << child.output.substr(6);
    EXPECT_TRUE(child.output.starts_with(c.note)) << child.output;
    if (!c.read_only) {
      const std::string copy = child.output.substr(std::string(c.note).size());
      EXPECT_EQ(std::filesystem::path(copy).parent_path(), root.file("img"));
      EXPECT_LE(std::filesystem::path(copy).filename().string().size(), 255u);
      EXPECT_TRUE(std::filesystem::path(copy).filename().string().starts_with(name.substr(0, 200))) << copy;
      EXPECT_EQ(root.read(copy.substr(root.path().size() + 1)), "xold\r\n");
    } else if (c.state_writable) {
      EXPECT_NE(child.output.find(root.file("state/quillard/")), std::string::npos) << child.output;
    } else {
      EXPECT_NE(child.output.find(" could not be kept anywhere: tried "), std::string::npos) << child.output;
      for (const char* sub : {"img", "start", "home", "state"})
        EXPECT_NE(child.output.find(root.file(sub)), std::string::npos) << sub << " not named: " << child.output;
    }
    for (const char* sub : {"img", "start", "home", "state"}) chmod(root.file(sub).c_str(), 0755);
  }
}

}  // namespace
}  // namespace qd
