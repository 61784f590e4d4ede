/*
 * Drives the Filepath form, which lists the files of the image directory and gathers up to five of
 * them in a work list that Return hands to the session and the Ray1 panel. The fixture creates the
 * files and sets session.Img_Dir but leaves showing the form to each test, because the form picks
 * its directory when it loads. Clicks, keys and captures are queued until run() plays them, so
 * work_list() is read after run() or inside a then(). The tests cover the limit of five,
 * duplicates, names that are not scenes, absent directories, long names and the way from the panel
 * and back.
 */
#include "quillard/forms/filepath.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "quillard/forms/ray1.hpp"
#include "support/locale_scope.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

// Screen cells of the form: its inside starts at (10, 3). File1's rows start at screen row 6,
// the work list's at row 8.
struct Click {
  int x, y;
};
// Add and Remove act on the current selection, so a click on a row has to be queued before them.
constexpr Click kAdd{38, 7};
constexpr Click kRemove{38, 11};
constexpr Click kHelp{64, 15};
constexpr Click kReturn{40, 19};
constexpr Click kCancel{63, 19};
// A cell of the Ray1 panel, unlike the others: its button opens this form.
constexpr Click kPanelBr{22, 15};

// Kept in the order in which the list shows them, because an index here is also a row of File1.
// The capital extension of d.POV must still count as a scene, and notes.txt is the one entry that
// brings up the advice.
const std::vector<std::string> kFiles = {"a.pov", "b.pov", "c.pov", "d.POV", "notes.txt"};

class FilepathTest : public test::ProgramTest {
 protected:
  // The initialiser of images has already run when this body starts, although the member is
  // declared last. The files and Img_Dir are in place before a test can call open().
  FilepathTest() {
    mkdir(images.c_str(), 0755);
    for (const auto& name : kFiles) dir.write("img/" + name, "x");
    program.session.Img_Dir = images;
  }
  // Called after a test has made its own changes to the session or the directory, since the form
  // reads them on loading.
  Filepath& open() { return program.show<Filepath>(); }
  void click(Click c) { vt.click(c.x, c.y); }
  // Holds for a list that is not scrolled: index 0 is screen row 6.
  void select_file(int index) { vt.click(12, 6 + index); }
  void pick_entry(int index) { vt.click(50, 8 + index); }
  // For a name that is not a scene the advice opens on top of the form, and the caller must queue
  // the Enter that closes it before going on.
  void add_file(int index) {
    select_file(index);
    click(kAdd);
  }
  // Copies the entries as the control holds them at this moment, in full length and not as they
  // are cut on the screen.
  std::vector<std::string> work_list(const Filepath& form) const {
    std::vector<std::string> items;
    for (int i = 0; i < form.File_Cmb->list_count(); ++i) items.push_back(form.File_Cmb->item(i));
    return items;
  }

  const std::string images = dir.file("img");
};

TEST_F(FilepathTest, ScreenAtLoad) {
  Filepath& form = open();
  EXPECT_EQ(form.File1->path(), images);
  const std::string s = screen();
  const auto rows = [&](int y) { return s.substr(static_cast<std::size_t>(y) * 81, 80); };
  // The 10 letters of the title are centred in the form's 63 columns: (63 - 10) / 2 is 26, rounded
  // down.
  EXPECT_EQ(rows(2).substr(9, 63).find("WORK FILES"), 26u);
  EXPECT_EQ(rows(21)[9], '\xc0');
  EXPECT_EQ(rows(21)[71], '\xd9');
  EXPECT_EQ(rows(4).substr(14, 13), " Select File ");
  EXPECT_EQ(rows(4).substr(48, 18), " File(s) Selected ");
  // File1: a box over rows 5-20, columns 10-29, listing the image directory.
  EXPECT_EQ(rows(5).substr(10, 20), "\xda" + std::string(18, '\xc4') + "\xbf");
  EXPECT_EQ(rows(20).substr(10, 20), "\xc0" + std::string(18, '\xc4') + "\xd9");
  // The first row inside the box is screen row 6, one below its top border, and the names start in
  // column 11.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows(6 + i).substr(11, kFiles[i].size()), kFiles[i]);
  // File_Cmb: the edit line on row 6, a rule under it, its list below.
  EXPECT_EQ(rows(7).substr(48, 19), std::string(19, '\xc4'));
  EXPECT_EQ(rows(7)[47], ' ');
  EXPECT_EQ(rows(7).substr(33, 12), "    Add     ");
  EXPECT_EQ(rows(11).substr(33, 12), "   Remove   ");
  EXPECT_EQ(rows(15).substr(33, 12), "    Edit    ");
  EXPECT_EQ(rows(15).substr(61, 8), "  Help  ");
  EXPECT_EQ(rows(19).substr(32, 23), "   Return to Control   ");
  EXPECT_EQ(rows(19).substr(58, 12), "   Cancel   ");

  const test::CellColours cells[] = {
      {40, 2, 5, 15},  // title bar, set by the load handler
      {15, 4, 14, 0},  // Label1
      {49, 4, 11, 0},  // Label2
      {34, 7, 4, 0},   // Add
      {34, 11, 4, 0},  // Remove
      {34, 15, 2, 0},  // Edit
      {62, 15, 6, 0},  // Help
      {33, 19, 12, 0}, // Return to Control
      {59, 19, 7, 0},  // Cancel
      {50, 9, 7, 0},   // the work list
      {12, 6, 7, 0},   // File1, nothing selected
  };
  expect_colours(cells);
  std::vector<std::string> names;
  for (auto* c : form.tab_order()) names.push_back(c->name());
  EXPECT_EQ(names, (std::vector<std::string>{"File1", "Can_Fil_Sel_Cmd", "Ok_Fil_Sel_Cmd", "Fil_Ed_Cmd", "File_Cmb",
                                             "Add_Cmd", "Rem_Cmd", "Help_Cmd"}));
}

TEST_F(FilepathTest, FiveAddsThenTheWarningAndRemoveMakesRoomForOneMore) {
  Filepath& form = open();
  for (int i = 0; i < 3; ++i) add_file(i);
  // Files already in the list may be added again, so these two bring it to five, the most it
  // takes.
  add_file(0);
  add_file(1);
  // b.pov is still selected from the add before, so this is a real sixth attempt. Without a
  // selection Add would do nothing and no warning would appear.
  click(kAdd);
  capture();
  vt.key(Key::Enter);
  run();
  EXPECT_EQ(work_list(form), (std::vector<std::string>{"a.pov", "b.pov", "c.pov", "a.pov", "b.pov"}));
  ASSERT_EQ(captured.size(), 1u) << "scene files get no advice; the sixth Add is refused";
  EXPECT_NE(captured[0].find("WARNING"), std::string::npos);
  EXPECT_NE(captured[0].find("Up to 5 Files only may be selected!"), std::string::npos);

  // Removal goes by position and not by name: entry 1 is the first b.pov, and the second one stays
  // at the end of the list.
  pick_entry(1);
  click(kRemove);
  vt.then([&] { EXPECT_EQ(work_list(form), (std::vector<std::string>{"a.pov", "c.pov", "a.pov", "b.pov"})); });
  // With four entries left there is room again, and the new one goes to the end and not into the
  // gap.
  add_file(3);
  run();
  EXPECT_EQ(work_list(form), (std::vector<std::string>{"a.pov", "c.pov", "a.pov", "b.pov", "d.POV"}));
}

TEST_F(FilepathTest, AddWithoutASelectionAndRemoveWithoutAnEntryDoNothing) {
  Filepath& form = open();
  // Nothing is selected in either list yet, so both clicks must leave the form as it is.
  click(kAdd);
  click(kRemove);
  add_file(2);
  click(kRemove);  // the new entry is not selected in the work list
  run();
  EXPECT_EQ(work_list(form), (std::vector<std::string>{"c.pov"}));
}

TEST(SceneFileName, LastThreeCharactersAreComparedWithPovIgnoringCase) {
  // Only the last three characters count, so "pov" passes without a dot, while "scene.pov " ends
  // in "ov " and fails. Names shorter than three characters are no scenes. The byte 0xCF is 0x80
  // above a capital O and must not be taken for one.
  struct Case {
    const char* name;
    bool scene;
  } cases[] = {
      {"SCENE.POV", true}, {"scene.pov", true}, {"Scene.Pov", true}, {"pov", true},
      {"notes.txt", false}, {"scene.pov ", false}, {"ov", false}, {"", false}, {"scene.p\xcfv", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_scene_file_name(c.name), c.scene) << c.name;
}

TEST_F(FilepathTest, AnotherFileIsAcceptedWithTheAdvice) {
  Filepath& form = open();
  add_file(4);
  capture();
  vt.key(Key::Enter);
  run();
  EXPECT_EQ(work_list(form), (std::vector<std::string>{"notes.txt"}));
  ASSERT_EQ(captured.size(), 1u);
  const std::string& s = captured[0];
  EXPECT_NE(s.find("ADVICE"), std::string::npos);
  const auto first = s.find("This is not a .POV file.");
  const auto second = s.find("It may be edited,but not traced.");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // The two sentences stand on neighbouring rows: an offset divided by 81 is a row of the screen.
  EXPECT_EQ(second / 81, first / 81 + 1);
}

TEST_F(FilepathTest, DuplicatesAreStoredAsTheyAre) {
  open();
  add_file(0);
  add_file(0);
  click(kReturn);
  run();
  // Two entries with one name take two places and count as two.
  EXPECT_EQ(program.session.Work_Count, 2);
  EXPECT_EQ(program.session.Work_File[0], "a.pov");
  EXPECT_EQ(program.session.Work_File[1], "a.pov");
}

TEST_F(FilepathTest, ReturnStoresTheListAndLeavesLaterEntries) {
  program.session.Work_File = {"old0", "old1", "old2", "old3", "old4"};
  // The form does not take over these five: its list starts empty, otherwise the adds below would
  // be refused.
  program.session.Work_Count = 5;
  open();
  // Added out of alphabetical order, to show that the session keeps the order of adding.
  add_file(2);
  add_file(0);
  add_file(3);
  click(kReturn);
  run();
  // Return writes only as many places as the list has entries. Three entries replace places 0 to
  // 2, and old3 and old4 remain, so Work_Count is what tells how many names are current.
  EXPECT_EQ(program.session.Work_File, (std::array<std::string, 5>{"c.pov", "a.pov", "d.POV", "old3", "old4"}));
  EXPECT_EQ(program.session.Work_Count, 3);
  EXPECT_EQ(program.find<Filepath>(), nullptr);
  Ray1* panel = program.find<Ray1>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->File_Txt->text(), "c.pov");
}

TEST_F(FilepathTest, CancelEmptiesTheListAndReturnThenStoresNothing) {
  program.session.Work_File = {"old0", "old1", "old2", "old3", "old4"};
  program.session.Work_Count = 5;
  Filepath& form = open();
  add_file(0);
  add_file(1);
  click(kCancel);
  // Checked between the two clicks: Cancel has emptied the form's list, but the session changes
  // only on Return.
  vt.then([&] {
    EXPECT_EQ(form.File_Cmb->list_count(), 0);
    EXPECT_EQ(program.session.Work_Count, 5) << "Cancel does not touch the session";
  });
  click(kReturn);
  run();
  // Returning with an empty list sets the count to 0 and overwrites none of the names, so the old
  // ones are still there but no longer counted.
  EXPECT_EQ(program.session.Work_Count, 0);
  EXPECT_EQ(program.session.Work_File, (std::array<std::string, 5>{"old0", "old1", "old2", "old3", "old4"}));
}

TEST_F(FilepathTest, AnEmptyImageDirectoryListsTheStartDirectory) {
  dir.write("start.pov", "x");
  program.session.Img_Dir = "";
  Filepath& form = open();
  // The start directory also holds the subdirectory img, which does not count as a row: only files
  // are listed.
  ASSERT_EQ(form.File1->row_count(), 1);
  EXPECT_EQ(form.File1->file_name(0), "start.pov");
}

TEST_F(FilepathTest, AMissingImageDirectoryShowsAnEmptyList) {
  // The first path does not exist, and the second exists but is a file. Both must give an empty
  // list.
  for (const std::string& img_dir : {dir.file("gone"), images + "/a.pov"}) {
    program.session.Img_Dir = img_dir;
    Filepath& form = open();
    EXPECT_EQ(form.File1->row_count(), 0) << img_dir;
    // Clicks where the first file would be. With no row there nothing gets selected, and Add has
    // nothing to take.
    select_file(0);
    click(kAdd);
    run();
    EXPECT_EQ(form.File_Cmb->list_count(), 0) << img_dir;
    // The next turn needs a form that loads with the other path, so this one is removed first.
    program.unload(form);
    run();
  }
}

TEST_F(FilepathTest, HelpTextByteForByte) {
  const std::vector<std::string> lines = {
      "To Activate..                  Action",
      "-------------                  ------",
      "Add files to       Click on file in left",
      "Work List          list, then on 'Add'",
      "                   to add to work list.",
      "",
      "Remove files       Click on file in work",
      "from Work List     list, then on 'Remove'",
      "                   to remove from list.",
      "",
      "Edit               Ensure file to edit is",
      "                   chosen from work list,",
      "                   then click on 'Edit'",
      "Return to Control  Click on 'Return to Control'",
  };
  std::string expected;
  for (const auto& line : lines) expected += (expected.empty() ? "" : "\r\n") + line;
  EXPECT_EQ(kFilepathHelpText, expected);

  open();
  click(kHelp);
  capture();
  vt.key(Key::Enter);
  run();
  ASSERT_EQ(captured.size(), 1u);
  const std::string& s = captured[0];
  EXPECT_NE(s.find("WORK FILES Help"), std::string::npos);
  const auto first = s.find(lines.front());
  const auto last = s.find(lines.back());
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  // Fourteen lines lie 13 rows apart from first to last if each takes exactly one row.
  EXPECT_EQ(last / 81 - first / 81, 13u);
}

// The panel's Br button: the image directory is the text of Img_Txt, except that the cut form
// of a longer POVRAY.DEF directory stands for the whole directory. The cut keeps the last 15
// characters: under UTF-8 whole characters, so the box never shows half of one.
TEST(WorkFileBrowse, ImageDirectoryComesFromTheTextBox) {
  // With "/home/user/povray/scenes" in the file the box shows "r/povray/scenes", yet the browse
  // uses the whole path. An emptied box differs from an untouched one: it gives an empty directory
  // and not the one from the file.
  struct Case {
    const char* def_image;  // nullptr: no POVRAY.DEF
    const char* typed;      // nullptr: the text as loaded
    const char* img_dir;
    const char* shown = nullptr;  // what Img_Txt holds after loading, when checked
    bool utf8 = false;
  } cases[] = {
      {"/home/user/povray/scenes", nullptr, "/home/user/povray/scenes", "r/povray/scenes"},
      {"/home/user/povray/scenes", "/tmp/scenes", "/tmp/scenes"},
      {"/short/scenes", nullptr, "/short/scenes"},
      {"/exactly/15char", nullptr, "/exactly/15char"},
      {"/home/user/povray/scenes", "", ""},
      {nullptr, "typed", "typed"},
      {nullptr, nullptr, ""},
      {"/home/W\xC3\xBCrfel/Gr\xC3\xB6\xC3\x9F" "e/Sz\xC3\xA9nen", nullptr,
       "/home/W\xC3\xBCrfel/Gr\xC3\xB6\xC3\x9F" "e/Sz\xC3\xA9nen", "el/Gr\xC3\xB6\xC3\x9F" "e/Sz\xC3\xA9nen", true},
      // 15 characters in 27 bytes: whole under UTF-8; cut by bytes without it, as before.
      {"/\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC/\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4x", nullptr, "/\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC/\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4x", "/\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC/\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4x", true},
      {"/\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC/\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4x", nullptr, "/\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC/\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4x", "\xBC/\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4x"},
  };
  // In the last case the cut counts bytes. From the end, x takes 1, six two-byte letters 12 and
  // the slash 1, which makes 14, so the fifteenth is the second byte of a letter and the box
  // starts with it.
  for (const auto& c : cases) {
    // Must be set before the panel loads, because that is when the directory is cut to fit the
    // box.
    const test::LocaleScope locale(c.utf8);
    test::TempDir d;
    // The image directory is the second line of the file; the first is the include directory. The
    // file has to be there before the panel is shown.
    if (c.def_image) d.write("POVRAY.DEF", std::string("+l/inc \r\n+l") + c.def_image + " \r\n");
    term::VirtualTerminal vt;
    Quillard program(vt, d.path());
    Ray1& panel = program.show<Ray1>();
    if (c.shown) {
      EXPECT_EQ(panel.Img_Txt->text(), c.shown) << c.def_image;
    }
    if (c.typed) panel.Img_Txt->set_text(c.typed);
    vt.click(kPanelBr.x, kPanelBr.y);
    program.run();
    EXPECT_EQ(program.session.Img_Dir, c.img_dir) << (c.def_image ? c.def_image : "-") << " " << (c.typed ? c.typed : "-");
    EXPECT_EQ(program.find<Ray1>(), nullptr);
    Filepath* form = program.find<Filepath>();
    ASSERT_NE(form, nullptr);
    // The session keeps the empty text as it is; the start directory is put in its place only for
    // the list. Only the paths are compared, so the directories in the table need not exist.
    EXPECT_EQ(form->File1->path(), *c.img_dir ? c.img_dir : d.path()) << "an empty one lists the start directory";
  }
}

// POV-Ray's Basic_Scenes templates, three scenes each as .pov and .jpg under one long start:
// every row of the file list and the work list tells its name apart, and Add hands the
// work list, and Return the panel, the whole name.
TEST_F(FilepathTest, LongNamesShowTheirEndAndAreHandedOnWhole) {
  // These sort before the fixture's files, because a capital S comes before the small letters, so
  // they take rows 0 to 5 of the list.
  const std::vector<std::string> names = {"Squared_plane_XZ_3D_dark.jpg", "Squared_plane_XZ_3D_dark.pov",
                                          "Squared_plane_XZ_3D_far.jpg",  "Squared_plane_XZ_3D_far.pov",
                                          "Squared_plane_XZ_3D_near.jpg", "Squared_plane_XZ_3D_near.pov"};
  for (const auto& name : names) dir.write("img/" + name, "x");
  Filepath& form = open();
  // File1 has 18 columns for a name: the first 8 characters, a tilde and the last 9. The ending,
  // which tells these names apart, thus stays visible.
  const std::vector<std::string> rows = {"Squared_~_dark.jpg", "Squared_~_dark.pov", "Squared_~D_far.jpg",
                                         "Squared_~D_far.pov", "Squared_~_near.jpg", "Squared_~_near.pov"};
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(row(6 + static_cast<int>(i)).substr(11, 18), rows[i]) << names[i];
  select_file(3);
  click(kAdd);
  select_file(5);
  click(kAdd);
  run();
  EXPECT_EQ(work_list(form), (std::vector<std::string>{names[3], names[5]}));
  // The work list is one column wider and shows one more character of the start: 9 + 1 + 9 = 19.
  EXPECT_EQ(row(8).substr(48, 19), "Squared_p~D_far.pov");
  EXPECT_EQ(row(9).substr(48, 19), "Squared_p~_near.pov");
  click(kReturn);
  run();
  EXPECT_EQ(program.session.Work_File[0], names[3]);
  EXPECT_EQ(program.session.Work_File[1], names[5]);
}

// The whole visit as a user makes it: a long image directory from POVRAY.DEF, two files added.
TEST_F(FilepathTest, PanelBrowseAddTwoReturnShowsTheFirst) {
  dir.write("POVRAY.DEF", "+l/inc \r\n+l" + images + " \r\n");
  // Makes sure that the panel's box holds a cut path, so the files can be found only if the whole
  // directory from POVRAY.DEF is used.
  ASSERT_GT(images.size(), 15u);
  program.show<Ray1>();
  click(kPanelBr);
  add_file(1);
  add_file(4);
  vt.key(Key::Enter);  // the advice for notes.txt
  click(kReturn);
  run();
  EXPECT_EQ(program.session.Work_Count, 2);
  EXPECT_EQ(program.session.Work_File[1], "notes.txt");
  // Looked up again because the panel shown at the start was removed when its button opened the
  // form.
  Ray1* panel = program.find<Ray1>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->File_Txt->text(), "b.pov");
  EXPECT_EQ(row(15).substr(7, 5), "b.pov");
}

}  // namespace
}  // namespace qd
