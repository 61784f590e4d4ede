/*
 * Checks how the Ray1 panel fills its controls from POVRAY.DEF and QUILLARD.CFG and how it writes
 * QUILLARD.CFG back. The loading tests put both files in a temporary directory before showing the
 * panel, because showing it is what reads them. The writing tests line up a click, captures and
 * keys on the virtual terminal, then call run() to play them. A capture has to stand between the
 * input that opens a box and the key that closes it, or the box is missed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "platform/os/safe_write.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

class PanelSettingsTest : public test::ProgramTest {
 protected:
  Ray1& load_panel() { return program.show<Ray1>(); }
  // The text of every box that was open, in order.
  std::vector<std::string> boxes_seen() const { return captured; }
};

// The same QUILLARD.CFG is on disk for both loads, so the second result can only come from
// POVRAY.DEF having appeared. The eleventh number, 9, becomes the quality and the twelfth, 3,
// reads as " .3".
TEST_F(PanelSettingsTest, SavedOptionsComeBackOnlyWithPovrayDef) {
  dir.write("QUILLARD.CFG", "4,2,3,0,1,0,0,0,0,1,9,3\r\n");
  {
    Ray1& panel = load_panel();
    EXPECT_EQ(panel.Dis_Cmb->text(), "Click Arrow") << "without POVRAY.DEF nothing is read";
    EXPECT_EQ(panel.Dis_Tr_Chk->value, 0);
    program.unload(panel);
    program.run();
  }
  dir.write("POVRAY.DEF", "+l/usr/share/povray-3.7/include \r\n+l/home/user/scenes \r\n");
  Ray1& panel = load_panel();
  EXPECT_EQ(panel.Incl_Txt->text(), "ray-3.7/include") << "the last 15 characters";
  EXPECT_EQ(panel.Img_Txt->text(), "ome/user/scenes");
  EXPECT_EQ(panel.Dis_Cmb->text(), "4 Tseng 4000");
  EXPECT_EQ(panel.Pal_Cmb->text(), "G Grey Scale");
  EXPECT_EQ(panel.Res_Cmb->text(), "w640xh480   64");
  EXPECT_EQ(panel.For_Cmb->text(), "t Targa");
  EXPECT_EQ(panel.Dis_Tr_Chk->value, 1);
  EXPECT_EQ(panel.Verb_Chk->value, 0);
  EXPECT_EQ(panel.Buf_Chk->value, 1);
  EXPECT_EQ(panel.Qual_Scroll->value(), 9);
  EXPECT_EQ(panel.Qual_Txt->text(), " 9");
  EXPECT_EQ(panel.Aa_Txt->text(), " .3");
  EXPECT_EQ(program.session.def_image_dir, "/home/user/scenes");
}

TEST_F(PanelSettingsTest, ZeroValuesLeaveTheDesignTimeReadOuts) {
  dir.write("POVRAY.DEF", "+l \r\n+l \r\n");
  dir.write("QUILLARD.CFG", "-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n");
  Ray1& panel = load_panel();
  EXPECT_EQ(panel.Incl_Txt->text(), "");
  // A loaded 9 reads " 9" with a leading blank, so a bare "0" shows that loading a zero did not
  // rewrite the text.
  EXPECT_EQ(panel.Qual_Txt->text(), "0");
  EXPECT_EQ(panel.Aa_Txt->text(), "0.0");
}

TEST_F(PanelSettingsTest, BadSettingsFilesApplyWhatIsValid) {
  struct Case {
    std::string def;
    std::string cfg;
    const char* include;
    const char* display;
    int quality;
  } cases[] = {
      {"", "1,2", "", "1 VGA 320x200", 0},
      {"+", "99,0,0,0,0,0,0,0,0,0,42,0", "", "Click Arrow", 0},
      {"+linc", "x,,3", "inc", "Click Arrow", 0},
      {"+l/a\r\n", "2,0,0,0,7,0,0,0,0,0,5,11", "/a", "2 MVGA 360x480", 5},
      // NUL bytes are dropped wherever they stand.
      {std::string("+l/x\0y \r\n", 9), std::string("3\0,1", 4), "/xy", "3 Tseng 3000", 0},
  };
  for (const auto& c : cases) {
    // Each case gets its own directory, terminal and program, so no setting carries over from the
    // case before.
    test::TempDir d;
    d.write("POVRAY.DEF", c.def);
    d.write("QUILLARD.CFG", c.cfg);
    term::VirtualTerminal v;
    Quillard p(v, d.path());
    Ray1& panel = p.show<Ray1>();
    EXPECT_EQ(panel.Incl_Txt->text(), c.include) << c.def;
    EXPECT_EQ(panel.Dis_Cmb->text(), c.display) << c.cfg;
    EXPECT_EQ(panel.Qual_Scroll->value(), c.quality) << c.cfg;
  }
}

TEST_F(PanelSettingsTest, HugeSettingsFilesAreReadOnlyAsFarAsNeeded) {
  dir.write("POVRAY.DEF", "+l/inc \r\n+l/img \r\n" + std::string(8 << 20, 'x'));
  dir.write("QUILLARD.CFG", "1,1,1,1,1,1,1,1,1,1,1,1\r\n" + std::string(8 << 20, '9'));
  Ray1& panel = load_panel();
  EXPECT_EQ(panel.Img_Txt->text(), "/img");
  EXPECT_EQ(panel.Res_Cmb->list_index(), 1);
}

TEST_F(PanelSettingsTest, WriteCfgWithoutAFileWritesAndAdvises) {
  load_panel();
  vt.click(8, 22);
  capture();
  vt.key(Key::Enter);
  run();
  // Four untouched lists give -1 each, and the eight remaining values are 0.
  EXPECT_EQ(dir.read("QUILLARD.CFG"), "-1,-1,-1,-1,0,0,0,0,0,0,0,0\r\n");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("ADVICE"), std::string::npos);
  EXPECT_NE(captured[0].find("CONFIG File written!"), std::string::npos);
}

TEST_F(PanelSettingsTest, OverwriteQuestionCancelKeepsTheFileOkReplacesIt) {
  dir.write("QUILLARD.CFG", "old");
  Ray1& panel = load_panel();
  panel.Verb_Chk->value = 1;
  vt.click(8, 22);
  capture();
  vt.key(Key::Enter);  // Cancel is the default
  run();
  EXPECT_EQ(dir.read("QUILLARD.CFG"), "old");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("File already exists! Overwrite?"), std::string::npos);
  EXPECT_NE(captured[0].find("< OK >  < Cancel >"), std::string::npos);

  // The first answer changed nothing, so Verb_Chk is still 1 and shows up as the sixth number. Tab
  // moves from Cancel to OK, and two boxes follow: the question, then the advice.
  captured.clear();
  vt.click(8, 22).key(Key::Tab);
  capture();
  vt.key(Key::Enter);  // OK
  capture();
  vt.key(Key::Enter);
  run();
  EXPECT_EQ(dir.read("QUILLARD.CFG"), "-1,-1,-1,-1,0,1,0,0,0,0,0,0\r\n");
  ASSERT_EQ(captured.size(), 2u);
  EXPECT_NE(captured[1].find("CONFIG File written!"), std::string::npos);
}

TEST_F(PanelSettingsTest, WriteCfgNamesAStartDirectoryThatIsGone) {
  const std::string start = dir.file("start");
  mkdir(start.c_str(), 0755);
  Quillard gone(vt, start);
  gone.show<Ray1>();
  rmdir(start.c_str());
  vt.click(8, 22);
  // The box belongs to the second program, not the fixture's own, so that program is passed here
  // and run below.
  capture(gone);
  vt.key(Key::Enter);
  gone.run();
  ASSERT_EQ(captured_boxes.size(), 1u);
  const test::SeenBox& box = captured_boxes[0];
  EXPECT_EQ(box.title, "WARNING");
  EXPECT_TRUE(box.says("File not written! Start directory " + start + ": No such file or directory")) << box.text;
  // A failed write must not bring the directory back.
  EXPECT_FALSE(dir.exists("start"));
}

TEST_F(PanelSettingsTest, FailedWriteKeepsTheOldFileAndWarnsWithTheReason) {
  // A size limit smaller than the new line: the write fails with EFBIG.
  dir.write("QUILLARD.CFG", "old");
  // The limit holds for a whole process, so a child takes it and the parent's later tests can
  // still write files.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default SIGXFSZ would kill the child at the write, before any warning could be shown.
    os::ignore_file_size_signal();
    // Ten bytes hold "old" but not the new line, which is 29 bytes with its line end.
    rlimit limit{10, 10};
    setrlimit(RLIMIT_FSIZE, &limit);
    load_panel();
    // Tab and Enter accept the overwrite question uncaptured, so the warning is the only box
    // expected.
    vt.click(8, 22).key(Key::Tab).key(Key::Enter);
    capture();
    vt.key(Key::Enter);
    run();
    const bool warned = captured_boxes.size() == 1 && captured_boxes[0].title == "WARNING" &&
                        captured_boxes[0].says("File too large") && !captured_boxes[0].says("CONFIG File written!");
    // The exit code carries the result to the parent. _exit also skips destructors, so the child
    // cannot clean up the fixture the parent still uses.
    _exit(warned ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the WARNING with the system's reason was not shown";
  EXPECT_EQ(dir.read("QUILLARD.CFG"), "old");
}

}  // namespace
}  // namespace qd
