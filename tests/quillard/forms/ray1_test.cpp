/*
 * Drives the main panel through a virtual terminal and checks the text, colours, focus and control
 * values it produces, from the first screen to exit. Keys and clicks are queued on vt and take
 * effect once run() reads them; a capture() queued between two inputs records the screen while a
 * box is still open. Other tests call setters, handle() or click handlers directly and check the
 * controls without run(). Screen positions are byte offsets into one string, so the checks depend
 * on its fixed row length.
 */
#include "quillard/forms/ray1.hpp"

#include <gtest/gtest.h>

#include "quillard/forms/info.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

class Ray1Test : public test::ProgramTest {
 protected:
  // Loaded while the fixture is built, after the base class has made program, so a test body
  // starts with the panel already shown. GoogleTest builds a new fixture for each test, so no
  // focus or scroll value carries over.
  Ray1& panel = program.show<Ray1>();
};

// The panel at first start, with neither settings file present. Frames are the code page 437
// line bytes; the title bar is the top border row.
TEST_F(Ray1Test, FirstStartScreenMatchesTheLayout) {
  const std::string s = screen();
  // A row is 80 cells plus one line-end byte, hence the stride of 81: row 2 starts at byte 162.
  // The slice leaves the line end out.
  const auto rows = [&](int y) { return s.substr(static_cast<std::size_t>(y) * 81, 80); };
  // Twelve characters centred in 80 columns: (80 - 12) / 2 = 34.
  EXPECT_EQ(rows(0).find("QuILLARD 1.1"), 34u);
  // Controls stand at their inner position plus the border: column x + 1, row y + 1.
  EXPECT_EQ(rows(2).substr(1, 24), ">>>  Library Paths   <<<");
  EXPECT_EQ(rows(2).substr(29, 18), ">> Display Card <<");
  EXPECT_EQ(rows(2).substr(53, 19), ">  Trace Options  <");
  EXPECT_EQ(rows(4).substr(1, 5), "Incl:");
  EXPECT_EQ(rows(4).substr(29, 19), "Click Arrow       \x19");
  EXPECT_EQ(rows(4).substr(53, 17), "[ ] Display Trace");
  EXPECT_EQ(rows(7).substr(1, 6), "Image:");
  EXPECT_EQ(rows(11).substr(52, 7), "Quality");
  // Twelve cells: an arrow at either end and ten between them, with the thumb on the first of the
  // ten because the value is 0.
  EXPECT_EQ(rows(11).substr(60, 12), "\x1b\xdb\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\x1a");
  // The literal is split after \xb3 because a hex escape takes in the hex digits that follow it;
  // unsplit, the 0 would become part of the escape.
  EXPECT_EQ(rows(11).substr(74, 5), "\xb3" "0  \xb3");
  EXPECT_EQ(rows(14).substr(74, 5), "\xb3" "0.0\xb3");
  EXPECT_EQ(rows(14).substr(52, 7), "Anti-Al");
  EXPECT_EQ(rows(15).substr(1, 5), "File:");
  EXPECT_EQ(rows(15).substr(21, 4), " Br ");
  EXPECT_EQ(rows(17).substr(54, 23), "[ ] Set Start/End Lines");
  EXPECT_EQ(rows(18).substr(3, 28), "MESSAGE:   Trace 0 Complete.");
  EXPECT_EQ(rows(19).substr(54, 4), "St: ");
  EXPECT_EQ(rows(22).substr(3, 12), " Write .CFG ");
  EXPECT_EQ(rows(22).substr(18, 12), "   TRACE    ");
  EXPECT_EQ(rows(22).substr(33, 12), "    Exit    ");
  EXPECT_EQ(rows(22).substr(58, 8), "  Help  ");
  EXPECT_EQ(rows(22).substr(69, 9), "  About  ");
  // The framed text box of Incl_Txt: rows 3-5, columns 7-24.
  EXPECT_EQ(rows(3).substr(7, 18), "\xda" + std::string(16, '\xc4') + "\xbf");
  EXPECT_EQ(rows(5).substr(7, 18), "\xc0" + std::string(16, '\xc4') + "\xd9");
}

TEST_F(Ray1Test, FirstStartColours) {
  // Column, row, foreground, background. Positions are screen cells with the border counted, so
  // {1, 4, 7, 0} is the first letter of "Incl:".
  const test::CellColours cells[] = {
      {5, 0, 5, 15},   // title bar: magenta, set by the load handler
      {1, 2, 14, 0},   // Label1 yellow / black
      {1, 4, 7, 0},    // Incl: on the form's white
      {29, 4, 15, 0},  // Dis_Cmb bright white / black
      {21, 14, 9, 0},  // B_Fil_Cmd light blue
      {3, 21, 2, 0},   // Wr_Cfg_Cmd green
      {58, 21, 6, 0},  // Help_Cmd brown
      {19, 18, 11, 4}, // Tr_Cmplt_Lbl light cyan / red
      {3, 18, 6, 0},   // Label14 brown / black
  };
  expect_colours(cells);
}

TEST_F(Ray1Test, TabVisitsTheTabStopsInTabIndexOrder) {
  const std::vector<std::string> order = {
      "Incl_Txt",   "Img_Txt",   "File_Txt",   "B_Fil_Cmd",   "B_Path_Cmd",    "Ex_Cmd",       "Dis_Cmb",
      "Pal_Cmb",    "Res_Cmb",   "For_Cmb",    "Dis_Tr_Chk",  "Verb_Chk",      "Pr_Ex_Chk",    "En_Ex_Chk",
      "Con_Tr_Chk", "Buf_Chk",   "Aa_Scl",     "Qual_Txt",    "Aa_Txt",        "Qual_Scroll",  "Tr_Cmd",
      "Wr_Cfg_Cmd", "Start_End_Chk", "End_Line_Txt", "St_Line_Txt", "Help_Cmd", "About_Cmd"};
  EXPECT_EQ(panel.focused()->name(), order.front());
  // Runs one step past the end: the 27th Tab gives 27 % 27 = 0, which checks the wrap to the first
  // stop.
  for (std::size_t i = 1; i <= order.size(); ++i) {
    panel.handle(term::KeyEvent{Key::Tab});
    EXPECT_EQ(panel.focused()->name(), order[i % order.size()]);
  }
  // Focus is back on the first stop, so the first backward Tab must wrap to About_Cmd, and the
  // last one ends on Incl_Txt again.
  for (std::size_t i = order.size(); i-- > 0;) {
    panel.handle(term::KeyEvent{Key::Tab, 0, {true, false, false}});
    EXPECT_EQ(panel.focused()->name(), order[i]);
  }
}

TEST_F(Ray1Test, OptionListsAreFilledOnceInOrder) {
  EXPECT_EQ(panel.Pal_Cmb->list_count(), 4);
  EXPECT_EQ(panel.For_Cmb->list_count(), 3);
  EXPECT_EQ(panel.Res_Cmb->list_count(), 6);
  EXPECT_EQ(panel.Dis_Cmb->list_count(), 19);
  EXPECT_EQ(panel.Pal_Cmb->item(3), "H Sierra HiCol");
  EXPECT_EQ(panel.Dis_Cmb->item(18), "P TIGA/HERC 24");
  // The number is right-aligned in a fixed width: 7 characters, 6 blanks and "1" make 14, as do
  // 10, 1 and "164".
  for (int i = 0; i < 6; ++i) EXPECT_EQ(panel.Res_Cmb->item(i).size(), 14u);
  EXPECT_EQ(panel.Res_Cmb->item(0), "w80xh60      1");
  EXPECT_EQ(panel.Res_Cmb->item(5), "w1024xh768 164");
  for (auto* c : {panel.Dis_Cmb, panel.Pal_Cmb, panel.Res_Cmb, panel.For_Cmb}) {
    EXPECT_EQ(c->text(), "Click Arrow");
    EXPECT_EQ(c->list_index(), -1);
  }
}

TEST_F(Ray1Test, ReadOutsFollowTheScrollBars) {
  EXPECT_EQ(panel.Qual_Txt->text(), "0");
  EXPECT_EQ(panel.Aa_Txt->text(), "0.0");
  for (int v = 1; v <= 9; ++v) {
    panel.Qual_Scroll->set_value(v);
    EXPECT_EQ(panel.Qual_Txt->text(), " " + std::to_string(v));
  }
  const char* aa[] = {" 0", " .1", " .2", " .3", " .4", " .5", " .6", " .7", " .8", " .9", " 1"};
  // Moves the bar off 0 so that the loop's first step is a real change; the starting read-out is
  // "0.0", while a change to 0 must give " 0".
  panel.Aa_Scl->set_value(5);
  for (int v = 0; v <= 10; ++v) {
    panel.Aa_Scl->set_value(v);
    EXPECT_EQ(panel.Aa_Txt->text(), aa[v]) << v;
  }
  panel.Qual_Scroll->set_value(0);
  EXPECT_EQ(panel.Qual_Txt->text(), " 0");
}

TEST_F(Ray1Test, ChoosingAnItemByKeyboardShowsIt) {
  // Tab to Res_Cmb, open it (with no bar, as nothing is chosen), go down three times and pick.
  for (int i = 0; i < 8; ++i) vt.key(Key::Tab);
  // The first Down goes from -1 to item 0, so three of them reach item 2.
  vt.key(Key::F4).key(Key::Down).key(Key::Down).key(Key::Down).key(Key::Enter);
  run();
  EXPECT_EQ(panel.Res_Cmb->list_index(), 2);
  EXPECT_EQ(row(12).substr(29, 14), "w320xh200   15");
}

TEST_F(Ray1Test, HelpShowsItsTextAndOkCloses) {
  // Column 59 is inside the Help button, which covers columns 58 to 65. The capture must stand
  // before Enter in the queue, or the box would be closed when the screen is recorded.
  vt.click(59, 22);
  capture();
  vt.key(Key::Enter);
  run();
  ASSERT_EQ(captured.size(), 1u);
  const std::string& s = captured[0];
  EXPECT_NE(s.find("Quillard Help"), std::string::npos);
  const auto line1 = s.find("To Set...                      Action");
  const auto line16 = s.find("Exit                 Click on 'Exit'.");
  ASSERT_NE(line1, std::string::npos);
  ASSERT_NE(line16, std::string::npos);
  EXPECT_EQ(line16 / 81 - line1 / 81, 15u) << "sixteen lines, the ninth empty";
  EXPECT_EQ(screen().find("Quillard Help"), std::string::npos);
}

TEST(Ray1HelpText, LinesAndColumns) {
  std::vector<std::string> lines;
  std::string text = kRay1HelpText;
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2))
    lines.push_back(text.substr(0, at));
  lines.push_back(text);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[8], "");
  // The search starts at column 15 to skip the left-hand text: "To Set..." fills columns 0 to 8
  // and "Action" starts at 31.
  for (int i : {0, 1, 9, 10}) EXPECT_EQ(lines[static_cast<std::size_t>(i)].find_first_not_of(' ', 15), 31u) << i;
  for (int i : {5, 7, 12, 14}) EXPECT_EQ(lines[static_cast<std::size_t>(i)].find_first_not_of(' '), 21u) << i;
  EXPECT_EQ(lines[2].substr(21), "Click blue 'Browse' button.");
}

TEST_F(Ray1Test, AboutOpensCentredOverThePanelAndOkClosesIt) {
  vt.click(70, 22);
  run();
  auto* info = program.find<Info>();
  ASSERT_NE(info, nullptr);
  // Centred on 80 x 25 with halves rounded down: (80 - 63) / 2 = 8 and (25 - 15) / 2 = 5.
  EXPECT_EQ(info->rect, (term::Rect{8, 5, 63, 15}));
  EXPECT_TRUE(program.is_loaded(panel));
  EXPECT_EQ(program.access_key_fg, 4);
  const std::string s = screen();
  EXPECT_EQ(s.substr(5 * 81 + 8, 63).find("About Quillard 1.1"), 22u);
  EXPECT_EQ(s.substr(13 * 81 + 9 + 17, 23), " Version 1.1 - 18/4/93 ");
  // A second About neither reloads nor moves it.
  info->rect.x = 3;
  // The changed x is the evidence: a form loaded or centred again would stand at 8, not 3.
  panel.About_Cmd_Click();
  EXPECT_EQ(program.find<Info>(), info);
  EXPECT_EQ(info->rect.x, 3);
  info->Command1_Click();
  run();
  EXPECT_EQ(program.find<Info>(), nullptr);
  EXPECT_TRUE(program.is_shown(panel));
}

TEST_F(Ray1Test, ExitEndsWithStatusZero) {
  vt.click(38, 22).key(Key::Tab);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(vt.pending(), 1u) << "the click ends it on its release; the Tab is never read";
}

}  // namespace
}  // namespace qd
