/*
 * Drives the Dirpath form through a virtual terminal and checks its screen, its tab order, the
 * directories it puts into its two text boxes and the bytes it writes to POVRAY.DEF. Clicks, keys,
 * capture() and then() callbacks are queued and run() plays them in order, so a check on their
 * effect has to follow run() or sit inside a then(). By contrast, set_text() and form.handle() act
 * at once. The fixture shows the form in a temporary directory holding img and inc. Several tests
 * go on to the Ray1 panel, because Return removes the form and the panel's button loads a new one.
 */
#include "quillard/forms/dirpath.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/text/text_rules.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/program_fixture.hpp"
#include "support/working_directory.hpp"

namespace qd {
namespace {

using term::Key;

using test::WorkingDirectory;

// The number of slashes is also the list row of an absolute path, because the list shows each
// ancestor on a row of its own. For "/tmp/x" that is "/" on row 0, "tmp" on row 1 and "x" on row
// 2, and two slashes give 2.
std::size_t depth_of(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Screen cells of the form: its inside starts at (10, 4). Dir1's rows start at screen row 7.
constexpr int kListRow = 7;
constexpr int kListColumn = 12;
struct Click {
  int x, y;
};
constexpr Click kIncludeOption{38, 8};
constexpr Click kImageOption{38, 11};
constexpr Click kWriteDef{41, 14};
constexpr Click kHelp{65, 14};
constexpr Click kReturn{46, 18};
constexpr Click kCancel{63, 18};
// These last two cells belong to the Ray1 panel, not to Dirpath, so they mean something only once
// the panel is on the screen.
constexpr Click kPanelBrowse{12, 10};
constexpr Click kPanelWorkFileBrowse{22, 15};

class DirpathTest : public test::ProgramTest {
 protected:
  // Only queues the click; the form reacts during the next run().
  void click(Click c) { vt.click(c.x, c.y); }
  // Opens row `index` of the directory list by a double click.
  void open_row(std::size_t index) { vt.double_click(kListColumn, kListRow + static_cast<int>(index)); }
  // The rows of the temporary directory and its two subdirectories, as the list shows them.
  std::size_t root_row() const { return depth_of(dir.path()); }

  // Names sort as img, then inc, which fixes their list rows at root_row() + 1 and root_row() + 2.
  // The result is kept in a member so that the call can run as an initialiser.
  static bool make_tree(const test::TempDir& d) {
    return mkdir(d.file("img").c_str(), 0755) == 0 && mkdir(d.file("inc").c_str(), 0755) == 0;
  }

  // Members initialise in the order they are declared, and this order matters: the subdirectories
  // must exist and the working directory must be set before the form is shown, because Dir1 opens
  // at the current directory and lists it.
  bool tree = make_tree(dir);
  WorkingDirectory cwd{dir.path()};
  // Refers to the form of the first visit only. After a click on Return, find<Dirpath>() gives
  // nullptr, so tests that go further look the form up again.
  Dirpath& form = program.show<Dirpath>();
};

TEST_F(DirpathTest, ScreenAtLoad) {
  const std::string s = screen();
  // The screen text has 81 characters per row, 80 cells and a separator, so row y starts at y *
  // 81.
  const auto rows = [&](int y) { return s.substr(static_cast<std::size_t>(y) * 81, 80); };
  // The form is 63 columns wide from column 9, and the 13 letters of the title are centred in it:
  // (63 - 13) / 2 = 25.
  EXPECT_EQ(rows(3).substr(9, 63).find("LIBRARY PATHS"), 25u);
  EXPECT_EQ(rows(3)[9], '\xda');
  EXPECT_EQ(rows(20)[9], '\xc0');
  EXPECT_EQ(rows(20)[71], '\xd9');
  EXPECT_EQ(rows(5).substr(11, 20), " Select Directories ");
  EXPECT_EQ(rows(5).substr(43, 22), " Directories Selected ");
  // Dir1: a box over rows 6-19, columns 10-31, at the current directory.
  EXPECT_EQ(rows(6)[10], '\xda');
  EXPECT_EQ(rows(19)[31], '\xd9');
  EXPECT_EQ(form.Dir1->path(), dir.path());
  EXPECT_EQ(rows(kListRow).substr(11, 2), "\x1f/");
  // Frame1 over rows 7-12, columns 35-50; the buttons at column 37 on rows 8 and 11.
  EXPECT_EQ(rows(7).substr(35, 16), "\xda" + std::string(14, '\xc4') + "\xbf");
  EXPECT_EQ(rows(8).substr(35, 16), "\xb3 (\x07) Include  \xb3");
  EXPECT_EQ(rows(11).substr(35, 16), "\xb3 ( ) Image    \xb3");
  EXPECT_EQ(rows(12).substr(35, 16), "\xc0" + std::string(14, '\xc4') + "\xd9");
  // The framed text boxes, their text rows 8 and 11, right of the frame.
  for (int y : {7, 10}) EXPECT_EQ(rows(y).substr(51, 20), "\xda" + std::string(18, '\xc4') + "\xbf") << y;
  for (int y : {8, 11}) EXPECT_EQ(rows(y).substr(51, 20), "\xb3" + std::string(18, ' ') + "\xb3") << y;
  EXPECT_EQ(rows(14).substr(36, 12), " Write .DEF ");
  EXPECT_EQ(rows(14).substr(62, 8), "  Help  ");
  EXPECT_EQ(rows(18).substr(36, 21), "  Return to Control  ");
  EXPECT_EQ(rows(18).substr(58, 12), "   Cancel   ");

  // Each entry is a column, a row and two colours. The title bar's 5 is the same value that a
  // later visit must leave in title_bar_bg.
  const test::CellColours cells[] = {
      {40, 3, 5, 15},  // title bar, set by the load handler
      {12, 5, 14, 0},  // Label1
      {44, 5, 11, 0},  // Label2
      {36, 8, 7, 0},   // Frame1 and the option buttons
      {38, 14, 13, 0}, // Write .DEF
      {63, 14, 6, 0},  // Help
      {37, 18, 12, 0}, // Return to Control
      {59, 18, 7, 0},  // Cancel
      {52, 8, 7, 0},   // InDir_Sel_Txt
      {20, kListRow + static_cast<int>(root_row()), 1, 15},  // the bar on the current directory
  };
  expect_colours(cells);
}

TEST_F(DirpathTest, TabOrderHasOnlyTheSelectedOption) {
  std::vector<std::string> names;
  for (auto* c : form.tab_order()) names.push_back(c->name());
  // ImDir_Opt is missing because an option group takes one place in the tab order, held by its
  // selected button. Here that is index 3.
  EXPECT_EQ(names, (std::vector<std::string>{"Dir1", "Ok_Dir_Sel_Cmd", "InDir_Sel_Txt", "InDir_Opt", "ImDir_Sel_Txt",
                                             "Can_Dir_Sel_Cmd", "WriteDef_Cmd", "Help_Cmd"}));
  EXPECT_TRUE(form.InDir_Opt->value());
  EXPECT_FALSE(form.ImDir_Opt->value());
  EXPECT_EQ(form.focused(), form.Dir1);
  // An arrow on the group selects Image, which then takes Include's place.
  form.focus(*form.InDir_Opt);
  // handle() passes the key straight to the form, so the result can be checked without run().
  form.handle(term::KeyEvent{Key::Down});
  EXPECT_EQ(form.focused(), form.ImDir_Opt);
  EXPECT_EQ(form.tab_order()[3], form.ImDir_Opt);
}

TEST_F(DirpathTest, ChangesGoToIncludeWhileIncludeIsSelected) {
  // Dir1's box covers rows 6 to 19 with its borders, which leaves 12 rows for directories. A
  // deeper temporary directory would push inc off the page, and the clicks would land on other
  // rows.
  ASSERT_LT(root_row() + 2, 12u) << "the temporary directory lies too deep for one page";
  open_row(root_row() + 1);  // img
  vt.then([&] { EXPECT_EQ(form.InDir_Sel_Txt->text(), dir.file("img")); });
  // The temporary directory keeps its row while img is open, since its depth has not changed; only
  // the rows below it differ.
  open_row(root_row());  // back up to the temporary directory
  run();
  EXPECT_EQ(form.InDir_Sel_Txt->text(), dir.path());
  EXPECT_EQ(form.ImDir_Sel_Txt->text(), "");
  // The keyboard opens too: Down to "inc", Enter.
  vt.key(Key::Down).key(Key::Down).key(Key::Enter);
  // Going back up left the bar on the temporary directory, so the first Down reaches img and the
  // second inc.
  run();
  EXPECT_EQ(form.InDir_Sel_Txt->text(), dir.file("inc"));
}

TEST_F(DirpathTest, ChangesGoToImageWhileImageIsSelected) {
  // Gives the include box a text that no directory change would produce, so that a stray write to
  // it shows up.
  form.InDir_Sel_Txt->set_text("kept");
  click(kImageOption);
  vt.then([&] { EXPECT_EQ(form.ImDir_Sel_Txt->text(), "") << "selecting Image copies nothing"; });
  open_row(root_row() + 2);  // inc
  click(kIncludeOption);
  run();
  EXPECT_EQ(form.ImDir_Sel_Txt->text(), dir.file("inc"));
  EXPECT_EQ(form.InDir_Sel_Txt->text(), "kept") << "only the option selected at the change counts";
  EXPECT_TRUE(form.InDir_Opt->value());
}

TEST_F(DirpathTest, WriteDefWritesBothTextsWithoutAQuestionWhenThereIsNoFile) {
  // Leading blanks are dropped and trailing ones kept, and one blank is added before the line end.
  // So "  /usr/inc" becomes "+l/usr/inc " while "/usr/inc  " ends in three blanks, its own two and
  // the added one.
  struct Case {
    const char* include;
    const char* image;
    const char* bytes;
  } cases[] = {
      {"", "", "+l \r\n+l \r\n"},
      {"  /usr/inc", "   /home/img", "+l/usr/inc \r\n+l/home/img \r\n"},
      {"/usr/inc  ", "/my img ", "+l/usr/inc   \r\n+l/my img  \r\n"},
  };
  for (const auto& c : cases) {
    // Each turn leaves a file behind, and with it the next click would bring up the overwrite
    // question instead of the message checked here.
    std::remove(dir.file("POVRAY.DEF").c_str());
    captured.clear();
    form.InDir_Sel_Txt->set_text(c.include);
    form.ImDir_Sel_Txt->set_text(c.image);
    click(kWriteDef);
    // Queued between the click and the Enter that closes the message, so the captured screen still
    // shows it.
    capture();
    vt.key(Key::Enter);
    run();
    EXPECT_EQ(dir.read("POVRAY.DEF"), c.bytes) << c.include;
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_NE(captured[0].find("ADVICE"), std::string::npos);
    EXPECT_NE(captured[0].find("DEF File written!"), std::string::npos);
  }
}

TEST_F(DirpathTest, OverwriteQuestionCancelKeepsTheFileOkReplacesIt) {
  dir.write("POVRAY.DEF", "old");
  form.InDir_Sel_Txt->set_text("/inc");
  click(kWriteDef);
  capture();
  vt.key(Key::Enter);  // Cancel is the default
  run();
  EXPECT_EQ(dir.read("POVRAY.DEF"), "old");
  ASSERT_EQ(captured.size(), 1u) << "no message after Cancel";
  EXPECT_NE(captured[0].find("File already exists! Overwrite?"), std::string::npos);
  EXPECT_NE(captured[0].find("WARNING"), std::string::npos);

  captured.clear();
  click(kWriteDef);
  // Moves from the default Cancel button to OK. The capture now comes after the answer, so it
  // holds the final message and not the question.
  vt.key(Key::Tab);
  vt.key(Key::Enter);  // OK
  capture();
  vt.key(Key::Enter);
  run();
  EXPECT_EQ(dir.read("POVRAY.DEF"), "+l/inc \r\n+l \r\n");
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_NE(captured[0].find("DEF File written!"), std::string::npos);
}

TEST_F(DirpathTest, ADirectoryWithALineEndInItsNameIsRefused) {
  // A line end would split one directory over two lines of the file. It is refused in either box,
  // and also when the text is nothing but a line end, as in the third case.
  const std::pair<const char*, const char*> cases[] = {{"/inc\nx", "/img"}, {"/inc", "/img\r"}, {"\r\n", ""}};
  // The existing file serves two checks: its content must survive the refusal, and the refusal
  // must come before the overwrite question.
  dir.write("POVRAY.DEF", "old");
  for (const auto& [include, image] : cases) {
    captured.clear();
    form.InDir_Sel_Txt->set_text(include);
    form.ImDir_Sel_Txt->set_text(image);
    click(kWriteDef);
    capture();
    vt.key(Key::Enter);
    run();
    ASSERT_EQ(captured.size(), 1u) << "no overwrite question first";
    EXPECT_NE(captured[0].find("A directory name holds a line end!"), std::string::npos) << captured[0];
    EXPECT_NE(captured[0].find("WARNING"), std::string::npos);
    EXPECT_EQ(dir.read("POVRAY.DEF"), "old");
  }
}

TEST_F(DirpathTest, CommasQuotesAndSemicolonsReachThePanelWhole) {
  const std::string include = "/inc, \"v2\"; x", image = dir.file("my 'img', 2; \"b\"");
  // The image directory has to exist because its files are listed at the end; the include
  // directory is only carried along as text.
  mkdir(image.c_str(), 0755);
  dir.write("my 'img', 2; \"b\"/scene.pov", "x");
  form.InDir_Sel_Txt->set_text(include);
  form.ImDir_Sel_Txt->set_text(image);
  click(kWriteDef);
  vt.key(Key::Enter);
  click(kReturn);
  run();
  EXPECT_EQ(dir.read("POVRAY.DEF"), "+l" + include + " \r\n+l" + image + " \r\n");
  Ray1* panel = program.find<Ray1>();
  ASSERT_NE(panel, nullptr);
  // The panel's boxes show the last 15 characters. The include text has 13 and appears whole,
  // while the longer image path is cut.
  EXPECT_EQ(panel->Incl_Txt->text(), text::right(include, 15));
  EXPECT_EQ(panel->Img_Txt->text(), text::right(image, 15));
  click(kPanelWorkFileBrowse);  // lists the whole directory
  run();
  Filepath* files = program.find<Filepath>();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->File1->path(), image);
  // A directory taken from the cut text in the panel's box would not find this file, so the one
  // row shows that the whole path was used.
  ASSERT_EQ(files->File1->row_count(), 1);
  EXPECT_EQ(files->File1->file_name(0), "scene.pov");
}

TEST_F(DirpathTest, CancelEmptiesBothTextsAndNothingElse) {
  click(kImageOption);
  open_row(root_row() + 1);
  // The image box already holds the path of img, so both boxes have text when Cancel is clicked,
  // and not only the one whose option is selected.
  vt.then([&] { form.InDir_Sel_Txt->set_text("/inc"); });
  click(kCancel);
  run();
  EXPECT_EQ(form.InDir_Sel_Txt->text(), "");
  EXPECT_EQ(form.ImDir_Sel_Txt->text(), "");
  EXPECT_TRUE(form.ImDir_Opt->value());
  EXPECT_EQ(form.Dir1->path(), dir.file("img"));
  EXPECT_FALSE(dir.exists("POVRAY.DEF"));
  EXPECT_TRUE(program.is_shown(form));
}

TEST_F(DirpathTest, HelpTextByteForByte) {
  const std::vector<std::string> lines = {
      "To Set...                      Action",
      "---------                      ------",
      "Include Direc.     Ensure Include option is",
      "                   selected, then double",
      "                   click on directory.",
      "Image Direc.       Ensure Image option is",
      "                   selected, then double",
      "                   click on directory.",
      "",
      "To Activate...                 Action",
      "--------------                 ------",
      "Write .DEF         Ensure Include/Image dirs",
      "                   are chosen, then click on",
      "                   'Write .DEF'",
      "Return to Control  Click on 'Return to Control'",
  };
  std::string expected;
  // Line ends go between the lines only; the text does not end with one.
  for (const auto& line : lines) expected += (expected.empty() ? "" : "\r\n") + line;
  EXPECT_EQ(kDirpathHelpText, expected);

  click(kHelp);
  capture();
  vt.key(Key::Enter);
  run();
  ASSERT_EQ(captured.size(), 1u);
  const std::string& s = captured[0];
  EXPECT_NE(s.find("LIBRARY PATHS Help"), std::string::npos);
  const auto first = s.find(lines.front());
  const auto last = s.find(lines.back());
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  // Dividing an offset by 81 gives its row. Fifteen lines span 14 rows only if none of them is
  // wrapped or dropped.
  EXPECT_EQ(last / 81 - first / 81, 14u);
  EXPECT_EQ(screen().find("LIBRARY PATHS Help"), std::string::npos);
}

TEST_F(DirpathTest, ReturnShowsThePanelAndEveryVisitStartsAfresh) {
  click(kImageOption);
  open_row(root_row() + 1);
  click(kReturn);
  run();
  EXPECT_EQ(program.find<Dirpath>(), nullptr);
  Ray1* panel = program.find<Ray1>();
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(program.is_shown(*panel));
  EXPECT_EQ(panel->Img_Txt->text(), "") << "nothing was written";

  click(kPanelBrowse);
  run();
  EXPECT_EQ(program.find<Ray1>(), nullptr);
  Dirpath* again = program.find<Dirpath>();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(program.is_shown(*again));
  EXPECT_EQ(again->ImDir_Sel_Txt->text(), "");
  EXPECT_TRUE(again->InDir_Opt->value());
  // The first visit had opened img; the new form starts at the working directory again.
  EXPECT_EQ(again->Dir1->path(), dir.path());
  EXPECT_EQ(program.title_bar_bg, 5);
}

// A visit opens with POVRAY.DEF's directories whole, so picking only a new image directory
// keeps the include directory; a box the user empties is written empty.
TEST_F(DirpathTest, BoxesOpenWithTheDefDirectoriesAndWriteDefKeepsTheOneNotPicked) {
  const std::string include = "/usr/share/povray-3.7/include, \"v\"";
  // The fixture's form was loaded before this file existed, so the test leaves through the panel
  // and comes back to get a form that has read it.
  dir.write("POVRAY.DEF", "+l" + include + " \r\n+l/home/user/old scenes \r\n");
  click(kReturn);
  click(kPanelBrowse);
  run();
  Dirpath* visit = program.find<Dirpath>();
  ASSERT_NE(visit, nullptr);
  EXPECT_EQ(visit->InDir_Sel_Txt->text(), include);
  EXPECT_EQ(visit->ImDir_Sel_Txt->text(), "/home/user/old scenes");

  click(kImageOption);
  open_row(root_row() + 1);  // img
  click(kWriteDef);
  vt.key(Key::Tab).key(Key::Enter);  // OK to the overwrite question
  vt.key(Key::Enter);                // DEF File written!
  run();
  EXPECT_EQ(dir.read("POVRAY.DEF"), "+l" + include + " \r\n+l" + dir.file("img") + " \r\n");

  click(kCancel);
  click(kWriteDef);
  vt.key(Key::Tab).key(Key::Enter);
  vt.key(Key::Enter);
  run();
  EXPECT_EQ(dir.read("POVRAY.DEF"), "+l \r\n+l \r\n");
  click(kReturn);
  click(kPanelBrowse);
  run();
  // The earlier pointer belongs to a form that Return has removed, so it is fetched anew.
  visit = program.find<Dirpath>();
  ASSERT_NE(visit, nullptr);
  // The blank that ends "+l " in the file is not taken as part of the directory, so an empty entry
  // loads as an empty box.
  EXPECT_EQ(visit->InDir_Sel_Txt->text(), "");
  EXPECT_EQ(visit->ImDir_Sel_Txt->text(), "");
}

// The whole visit as a user makes it, from the panel and back to it.
TEST(DirpathJourney, PanelBrowsePickWriteReturnShowsTheDirectories) {
  test::TempDir dir;
  const std::string images = dir.file("scenes_for_the_library");
  // Made in the reverse of their list order: sorted by name, include comes on the row below the
  // temporary directory and the scenes directory after it.
  mkdir(images.c_str(), 0755);
  mkdir(dir.file("include").c_str(), 0755);
  WorkingDirectory cwd(dir.path());
  term::VirtualTerminal vt;
  Quillard program(vt);
  program.show<Ray1>();
  const int root = kListRow + static_cast<int>(depth_of(dir.path()));
  ASSERT_LT(root + 2, kListRow + 12);

  vt.click(kPanelBrowse.x, kPanelBrowse.y);
  vt.double_click(kListColumn, root + 1);  // include
  vt.click(kImageOption.x, kImageOption.y);
  vt.double_click(kListColumn, root);      // back up to the temporary directory...
  vt.double_click(kListColumn, root + 2);  // ...and into the scenes
  // There is no POVRAY.DEF yet, so a single Enter is enough: it closes the message that the file
  // was written.
  vt.click(kWriteDef.x, kWriteDef.y).key(Key::Enter);
  vt.click(kReturn.x, kReturn.y);
  program.run();

  EXPECT_EQ(dir.read("POVRAY.DEF"), "+l" + dir.file("include") + " \r\n+l" + images + " \r\n");
  Ray1* panel = program.find<Ray1>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->Incl_Txt->text(), text::right(dir.file("include"), 15));
  // The last 15 characters of "scenes_for_the_library".
  EXPECT_EQ(panel->Img_Txt->text(), "for_the_library");
  program.redraw();
  EXPECT_EQ(vt.row(7).substr(8, 15), "for_the_library");
}

}  // namespace
}  // namespace qd
