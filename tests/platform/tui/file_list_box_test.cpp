/*
 * Checks that a list of a directory's files picks, sorts, draws and searches its entries as a user
 * at a five-row box would see it. Most tests share a fixture that fills a temporary directory,
 * shows the list in a form on a virtual terminal and points it at that directory. Some steps call
 * the list's key handler directly; others queue clicks, wheel turns, keys and checks on the
 * terminal for the application to take in when it runs. The clock that times a read belongs to the
 * class, not to one list, so a test that replaces it has to put the old one back.
 */
#include "platform/tui/file_list_box.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "support/temp_dir.hpp"
#include "support/type_ahead_clock.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

TEST(FilePattern, DosWildcards) {
  // Case counts, so scene.POV does not fit *.pov, and a closing .* also takes a name without a
  // dot: scene fits s?ene.*, while scen lacks the last e. In **x the name's stars are plain
  // characters, which the pattern's one star must take in.
  struct Case {
    const char* name;
    const char* pattern;
    bool fits;
  } cases[] = {
      {"scene.pov", "*.*", true},  {"Makefile", "*.*", true},   {"a.b.c", "*.*", true},
      {".", "*.*", true},          {"scene.pov", "*.pov", true}, {"scene.POV", "*.pov", false},
      {"scene.pov", "s?ene.*", true}, {"scene", "s?ene.*", true}, {"scen", "s?ene.*", false},
      {"**x", "*x", true},         {"abc", "a*b*c*", true},      {"abd", "a*c", false},
      {"", "*", true},             {"x", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(matches_file_pattern(c.name, c.pattern), c.fits) << c.name << " " << c.pattern;
}

// The list at the form's inner (0, 0): its rows start at screen (2, 2), five of them.
class Host : public Form {
 public:
  explicit Host(Application& app) : Form(app, "Host", "HOST", {0, 0, 30, 12}, 7, 0) {
    list = &tabbed(add<FileListBox>("File1", Rect{0, 0, 20, 7}, "*.*", 7, 0), 0);
  }
  FileListBox* list;
};

// Members are built in this order and destroyed in reverse: the application needs the terminal,
// and the references need the form it shows.
struct FileListBoxTest : ::testing::Test {
  std::uint64_t (*saved_clock)() = ListView::reading_clock;
  test::TempDir dir;
  term::VirtualTerminal vt;
  Application app{vt};
  Host& form = app.show<Host>();
  FileListBox& list = *form.list;
  const std::string weird = "e\x1b[2J\xe9.txt";

  // The hidden file, the directory and the dangling link must stay out of the list; the link to
  // b.pov counts as a file, which leaves nine rows.
  FileListBoxTest() {
    for (const std::string& name : {std::string("b.pov"), std::string("A.POV"), std::string("notes"),
                                    std::string(".hidden"), weird, std::string("c.inc"), std::string("d.pov"),
                                    std::string("f.pov"), std::string("g.pov")})
      dir.write(name, "x");
    mkdir(dir.file("sub.pov").c_str(), 0755);
    EXPECT_EQ(symlink(dir.file("b.pov").c_str(), dir.file("link.pov").c_str()), 0);
    EXPECT_EQ(symlink(dir.file("missing").c_str(), dir.file("dangling.pov").c_str()), 0);
    list.set_path(dir.path());
  }
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (int i = 0; i < list.row_count(); ++i) all.emplace_back(list.file_name(i));
    return all;
  }
};

TEST_F(FileListBoxTest, OrdinaryFilesSortedByteByByte) {
  EXPECT_EQ(names(), (std::vector<std::string>{"A.POV", "b.pov", "c.inc", "d.pov", weird, "f.pov", "g.pov",
                                               "link.pov", "notes"}));
  EXPECT_EQ(list.path(), dir.path());
  EXPECT_EQ(list.selected_index(), -1);
  EXPECT_EQ(list.selected_name(), "");
  // A name is drawn as its bytes; the terminal shows each through the code page table.
  app.redraw();
  // The name has index 4, so screen row 2 + 4; its ten bytes take a cell each, the escape byte
  // too, and two blanks follow.
  EXPECT_EQ(vt.row(6).substr(2, 12), weird + "  ");
}

TEST_F(FileListBoxTest, KeysSelectAndScroll) {
  struct Step {
    Key key;
    int selected;
    int top;
  } steps[] = {
      {Key::Up, 0, 0},       {Key::Down, 1, 0},   {Key::PageDown, 6, 2}, {Key::PageDown, 8, 4},
      {Key::Down, 8, 4},     {Key::PageUp, 3, 3}, {Key::Home, 0, 0},     {Key::End, 8, 4},
  };
  // Each step goes on from the last. A page is five rows: PageDown from 1 selects 6 and scrolls
  // just enough to show it, top 6 - 4 = 2; the next stops at the last row, 8.
  for (const auto& s : steps) {
    EXPECT_TRUE(list.on_key(KeyEvent{s.key}));
    EXPECT_EQ(list.selected_index(), s.selected);
    EXPECT_EQ(list.top_row(), s.top);
  }
  EXPECT_EQ(list.selected_name(), "notes");
  EXPECT_FALSE(list.on_key(KeyEvent{Key::Enter})) << "Enter is left to the form";
}

TEST_F(FileListBoxTest, ATypedLetterSelectsTheNextFileSoNamedWrappingRound) {
  const test::TypeAheadClock paused(2 * TypeAhead::kPauseMs);  // each letter after a pause
  // A.POV b.pov c.inc d.pov e... f.pov g.pov link.pov notes, five rows shown
  const struct {
    char key;
    const char* selected;
    int top;
  } steps[] = {{'n', "notes", 4}, {'a', "A.POV", 0}, {'B', "b.pov", 0}, {'g', "g.pov", 2},
               {'G', "g.pov", 2}, {'x', "g.pov", 2}, {'E', weird.c_str(), 2}};
  // A letter that fits no name is still taken but moves nothing, and G comes round to the only g
  // file again.
  for (const auto& s : steps) {
    EXPECT_TRUE(list.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(s.key)}));
    EXPECT_EQ(list.selected_name(), s.selected) << s.key;
    EXPECT_EQ(list.top_row(), s.top) << s.key;
  }
}

// POV-Ray's advanced scenes: `wo` typed quickly selects woodbox.pov, `w` again and again
// steps through the w scenes, and after a pause `o` starts a prefix of its own.
TEST(FileListBoxTypeAhead, LettersTypedQuicklyFindAScene) {
  test::TempDir dir;
  for (const char* name : {"abyss.pov", "optics.pov", "wallstucco.pov", "whiltile.pov", "wineglass.pov", "woodbox.pov"})
    dir.write(name, "x");
  term::VirtualTerminal vt;
  Application app{vt};
  FileListBox& list = *app.show<Host>().list;
  list.set_path(dir.path());
  test::TypeAheadClock clock(150);
  const auto type = [&](char key) {
    list.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(key)});
    return list.selected_name();
  };
  EXPECT_EQ(type('w'), "wallstucco.pov");
  EXPECT_EQ(type('o'), "woodbox.pov");
  // Home puts the selection back on abyss.pov, and the pause ends the prefix `wo`, so the next `w`
  // searches afresh from the top.
  list.on_key(KeyEvent{Key::Home});
  clock.wait(2 * TypeAhead::kPauseMs);
  EXPECT_EQ(type('w'), "wallstucco.pov");
  EXPECT_EQ(type('w'), "whiltile.pov");
  EXPECT_EQ(type('w'), "wineglass.pov");
  clock.wait(2 * TypeAhead::kPauseMs);
  EXPECT_EQ(type('o'), "optics.pov") << "after a pause a letter starts a new prefix";
}

TEST_F(FileListBoxTest, ClickSelectsAndTheWheelScrollsTheView) {
  vt.click(4, 3);
  vt.then([&] { EXPECT_EQ(list.selected_name(), "b.pov"); });
  vt.wheel(4, 3, false).wheel(4, 3, false);
  // Two wheel turns have made row 2 the top one, so the first screen row now holds c.inc.
  vt.click(4, 2);
  app.run();
  EXPECT_EQ(list.top_row(), 2);
  EXPECT_EQ(list.selected_name(), "c.inc");
  // Clicks below the last file or on the border select nothing new.
  list.set_path(dir.path());
  vt.click(1, 3).click(2, 1);
  app.run();
  EXPECT_EQ(list.selected_index(), -1);
}

TEST_F(FileListBoxTest, ANewPathIsReadAfreshAndAMissingOneIsEmpty) {
  list.select(2);
  list.set_path(dir.file("sub.pov"));
  EXPECT_EQ(list.row_count(), 0);
  EXPECT_EQ(list.selected_name(), "");
  list.on_key(KeyEvent{Key::Down});
  EXPECT_EQ(list.selected_index(), -1);
  // No path, a missing one and one that names an ordinary file all give an empty list.
  for (const std::string& path : {std::string(), dir.file("gone"), dir.file("notes")}) {
    list.set_path(path);
    EXPECT_EQ(list.row_count(), 0) << path;
  }
  app.redraw();
}

// A read that outlasts the notice shows "Reading..." and the entries read (one part: 4096)
// in the list while it runs;
// keys typed meanwhile take effect afterwards, in the order typed.
term::VirtualTerminal* g_reading_vt = nullptr;
std::vector<std::string> g_reading_screens;
std::uint64_t g_reading_now = 0;
// Time passes only when the list asks for it, 250 a reading, and each reading first keeps the
// screen as it then stands.
std::uint64_t slow_clock() {
  g_reading_screens.push_back(g_reading_vt->text());
  return g_reading_now += 250;
}

TEST_F(FileListBoxTest, ALongReadShowsItsProgressAndKeysTypedMeanwhileArriveInOrder) {
  test::TempDir big;
  // Five digits in every name make byte order the same as number order.
  for (int i = 0; i < 9000; ++i) big.write("f" + std::to_string(10000 + i), "");
  g_reading_vt = &vt;
  g_reading_screens.clear();
  ListView::reading_clock = slow_clock;
  // Set from inside the run, with the keys queued behind it, so that they are already waiting
  // while the read goes on.
  vt.then([&] { list.set_path(big.path()); });
  vt.key(Key::Down).key(Key::Down).key(Key::Down).key(Key::Up);
  app.run();
  // Restored before the checks: slow_clock uses this test's terminal, which is gone once the test
  // ends.
  ListView::reading_clock = saved_clock;

  EXPECT_TRUE(std::any_of(g_reading_screens.begin(), g_reading_screens.end(), [](const std::string& s) {
    return s.find("Reading...") != std::string::npos && s.find("4096") != std::string::npos;
  }));
  EXPECT_EQ(list.row_count(), 9000);
  // In order, the keys select 0, 1, 2 and then 1; had Up come first, the selection would end on 3.
  EXPECT_EQ(list.selected_name(), "f10001");
  EXPECT_EQ(vt.text().find("Reading..."), std::string::npos);
}

}  // namespace
}  // namespace qd::tui
