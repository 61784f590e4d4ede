#include "platform/tui/dir_list_box.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string_view>

#include "platform/terminal/virtual_terminal.hpp"
#include "platform/tui/application.hpp"
#include "support/temp_dir.hpp"
#include "support/type_ahead_clock.hpp"

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

// The list at the form's inner (0, 0): its rows start at screen (2, 2), six of them.
class Host : public Form {
 public:
  explicit Host(Application& app) : Form(app, "Host", "HOST", {0, 0, 30, 12}, 7, 0) {
    list = &tabbed(add<DirListBox>("Dir1", Rect{0, 0, 22, 8}, 7, 0), 0);
    list->on_change = [this] { changes.push_back(list->path()); };
  }
  DirListBox* list;
  std::vector<std::string> changes;
};

std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t at = 1; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

struct DirListBoxTest : ::testing::Test {
  test::TempDir dir;
  term::VirtualTerminal vt;
  Application app{vt};
  Host& form = app.show<Host>();
  DirListBox& list = *form.list;
  const std::string weird = "c\x01\xe9";
  int depth = 0;  // the row of the temporary directory

  DirListBoxTest() {
    for (const std::string& name : {std::string("beta"), std::string("alpha"), std::string("Gamma"),
                                    std::string(".hidden"), weird})
      mkdir(dir.file(name).c_str(), 0755);
    dir.write("file.txt", "x");
    EXPECT_EQ(symlink(dir.file("alpha").c_str(), dir.file("link").c_str()), 0);
    depth = static_cast<int>(parts_of(dir.path()).size());
    list.set_path(dir.path());
  }
  std::vector<std::string> row_paths() const {
    std::vector<std::string> paths;
    for (int i = 0; i < list.row_count(); ++i) paths.push_back(list.row_path(i));
    return paths;
  }
  // The text of the list's visible row `row` on the screen.
  std::string shown(int row) {
    app.redraw();
    return vt.row(2 + row).substr(2, 20);
  }
};

TEST_F(DirListBoxTest, AncestorsFromTheRootThenTheSortedSubdirectories) {
  std::vector<std::string> expected = {"/"};
  std::string path;
  for (const auto& part : parts_of(dir.path())) expected.push_back(path += "/" + part);
  for (const std::string& child : {std::string("Gamma"), std::string("alpha"), std::string("beta"), weird,
                                   std::string("link")})
    expected.push_back(dir.file(child));
  EXPECT_EQ(row_paths(), expected);
  EXPECT_EQ(list.path(), dir.path());
  EXPECT_EQ(list.highlight(), depth) << "the bar starts on the current directory";
}

TEST_F(DirListBoxTest, RowsAreIndentedByDepthAndMarkedOpenOrClosed) {
  list.set_path(dir.file(weird));
  const int rows = list.row_count();
  ASSERT_EQ(rows, depth + 2);
  list.on_key(KeyEvent{Key::End});
  // The last rows: the temporary directory, then the current one, both open, nothing below.
  const int first = list.top_row();
  const std::string leaf = parts_of(dir.path()).back();
  // A name longer than the cells after its mark keeps its last 9 (half the cells, when
  // fewer than 18) after a tilde.
  const std::size_t cells = 20 - static_cast<std::size_t>(depth) - 1;
  const std::size_t end = std::min<std::size_t>(9, cells / 2);
  const std::string fitted =
      leaf.size() <= cells ? leaf : leaf.substr(0, cells - 1 - end) + "~" + leaf.substr(leaf.size() - end);
  EXPECT_EQ(shown(rows - 2 - first), (std::string(static_cast<std::size_t>(depth), ' ') + "\x1f" + fitted + std::string(20, ' ')).substr(0, 20));
  EXPECT_EQ(shown(rows - 1 - first).substr(0, static_cast<std::size_t>(depth) + 5),
            std::string(static_cast<std::size_t>(depth) + 1, ' ') + "\x1f" + weird);
  list.set_path("/");
  EXPECT_EQ(shown(0).substr(0, 2), "\x1f/");
  EXPECT_EQ(shown(1).substr(0, 2), " \x10") << "a subdirectory of the root, closed";
}

TEST_F(DirListBoxTest, EnterOrDoubleClickOpensAndRaisesChange) {
  list.on_key(KeyEvent{Key::Down});
  list.on_key(KeyEvent{Key::Down});
  EXPECT_TRUE(list.on_key(KeyEvent{Key::Enter}));
  EXPECT_EQ(list.path(), dir.file("alpha"));
  EXPECT_EQ(form.changes, (std::vector<std::string>{dir.file("alpha")}));
  // Opening the current directory again changes nothing.
  list.on_key(KeyEvent{Key::Enter});
  EXPECT_EQ(form.changes.size(), 1u);
  // The wheel brings the root row into view at screen row 2 (however deep $TMPDIR is); one
  // click highlights it, a double click opens it.
  for (int i = 0; i <= depth; ++i) vt.wheel(5, 4, true);
  vt.then([&] { EXPECT_EQ(list.top_row(), 0); });
  vt.click(3, 2);
  vt.then([&] {
    EXPECT_EQ(list.highlight(), 0);
    EXPECT_EQ(list.path(), dir.file("alpha"));
  });
  vt.double_click(3, 2);
  app.run();
  EXPECT_EQ(list.path(), "/");
  EXPECT_EQ(form.changes.back(), "/");
}

TEST_F(DirListBoxTest, SetPathRaisesNothingAndCleansThePath) {
  list.set_path(dir.path() + "//beta/");
  EXPECT_EQ(list.path(), dir.file("beta"));
  EXPECT_TRUE(form.changes.empty());
}

TEST_F(DirListBoxTest, AMissingOrUnreadableDirectoryShowsOnlyItsAncestors) {
  list.set_path(dir.file("gone"));
  EXPECT_EQ(list.row_count(), depth + 2);
  EXPECT_EQ(list.path(), dir.file("gone"));
  if (geteuid() == 0) return;  // the super-user reads every directory
  chmod(dir.path().c_str(), 0);
  list.set_path(dir.path());
  EXPECT_EQ(list.row_count(), depth + 1);
}

TEST_F(DirListBoxTest, KeysMoveTheBarAndScrollSixRowsAtATime) {
  for (int i = 0; i < 30; ++i) mkdir(dir.file("d" + std::to_string(100 + i)).c_str(), 0755);
  list.set_path(dir.path());
  const int rows = list.row_count();
  ASSERT_EQ(rows, depth + 1 + 35);
  list.on_key(KeyEvent{Key::Home});
  EXPECT_EQ(list.highlight(), 0);
  list.on_key(KeyEvent{Key::PageDown});
  EXPECT_EQ(list.highlight(), 6);
  EXPECT_EQ(list.top_row(), 1);
  list.on_key(KeyEvent{Key::End});
  EXPECT_EQ(list.highlight(), rows - 1);
  EXPECT_EQ(list.top_row(), rows - 6);
  EXPECT_EQ(shown(5).substr(static_cast<std::size_t>(depth) + 1, 5), "\x10link");
  list.on_key(KeyEvent{Key::Down});
  EXPECT_EQ(list.highlight(), rows - 1);
  list.on_key(KeyEvent{Key::PageUp});
  EXPECT_EQ(list.highlight(), rows - 7);
  list.on_key(KeyEvent{Key::Up});
  EXPECT_EQ(list.highlight(), rows - 8);
  EXPECT_EQ(list.top_row(), rows - 8);
  // The wheel moves the view, not the bar, and stops at the ends.
  vt.wheel(5, 4, true).wheel(5, 4, true);
  app.run();
  EXPECT_EQ(list.top_row(), rows - 10);
  EXPECT_EQ(list.highlight(), rows - 8);
  for (int i = 0; i < 50; ++i) vt.wheel(5, 4, false);
  app.run();
  EXPECT_EQ(list.top_row(), rows - 6);
}

TEST_F(DirListBoxTest, ATypedLetterMovesTheBarToTheNextDirectorySoNamedAndEnterOpens) {
  const test::TypeAheadClock paused(2 * TypeAhead::kPauseMs);  // each letter after a pause
  // A search goes round the list through the rows above, the directories $TMPDIR lies in.
  // The names start with letters none of those starts with, whatever $TMPDIR is: `a`, `b`,
  // `c` and `z` below stand for the first four such letters.
  std::string letters;
  for (char c = 'a'; c <= 'z' && letters.size() < 4; ++c) {
    bool above = false;
    for (const std::string& part : parts_of(dir.file("sub")))
      above = above || std::tolower(static_cast<unsigned char>(part[0])) == c;
    if (!above) letters += c;
  }
  ASSERT_EQ(letters.size(), 4u) << "the directories above take nearly every letter: " << dir.path();
  const auto letter = [&](char stand_in) {
    const char c = letters[std::string_view("abcz").find(static_cast<char>(std::tolower(stand_in)))];
    return static_cast<char>(std::isupper(stand_in) ? std::toupper(c) : c);
  };
  const auto named = [&](const char* stand_in) { return letter(stand_in[0]) + std::string(stand_in + 1); };
  mkdir(dir.file("sub").c_str(), 0755);
  for (const char* name : {"banana", "apple", "Avocado", "cherry"}) mkdir(dir.file("sub/" + named(name)).c_str(), 0755);
  list.set_path(dir.file("sub"));
  const struct {
    char key;
    const char* highlighted;
  } steps[] = {{'a', "Avocado"}, {'a', "apple"}, {'A', "Avocado"}, {'c', "cherry"},
               {'c', "cherry"},  {'z', "cherry"}, {'B', "banana"}};
  for (const auto& s : steps) {
    EXPECT_TRUE(list.on_key(KeyEvent{Key::Char, static_cast<std::uint8_t>(letter(s.key))}));
    EXPECT_EQ(list.row_path(list.highlight()), dir.file("sub/") + named(s.highlighted)) << letter(s.key);
  }
  EXPECT_EQ(list.path(), dir.file("sub")) << "a letter only moves the bar";
  EXPECT_TRUE(form.changes.empty());
  EXPECT_TRUE(list.on_key(KeyEvent{Key::Enter}));
  EXPECT_EQ(list.path(), dir.file("sub/" + named("banana")));
}

}  // namespace
}  // namespace qd::tui
