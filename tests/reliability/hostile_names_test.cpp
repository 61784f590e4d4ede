// Names and bytes that a terminal or a shell would act on: escape and control sequences,
// 8-bit CSI, invalid UTF-8, blanks, quotes and shell characters, 255-byte names, a directory
// of 100 000 entries, and files holding every byte value. The forms store and pass them on
// unchanged, and every cell they present is a byte whose code page 437 glyph is printable or,
// in a UTF-8 locale, a character one cell wide, so no byte of a name reaches the terminal as
// a control.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cwchar>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "form_driver.hpp"
#include "platform/terminal/cp437.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/filexxx.hpp"
#include "quillard/forms/ray1.hpp"
#include "support/locale_scope.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

using term::Key;

// Names the terminal would act on, each a scene file by its ".pov" end.
const std::vector<std::string> kAsciiHostile = {
    "\x1b]0;PWNED\x07.pov",            // sets the window title
    "\x1b[2J\x1b[31mred.pov",          // clears the screen, turns the text red
    "bell\x07\x07.pov",
    "line\nfeed\rreturn.pov",
    "my $(touch x) ;*.pov",            // a shell would run touch and expand *
    "quote\" `id`.pov",
    std::string(251, 'L') + ".pov",    // the longest name a directory holds
};
const std::vector<std::string> kBeyondAscii = {
    "\x9b" "31mcsi.pov",               // 8-bit CSI
    "bad\xff\xfe\xc3\x28utf8.pov",     // not UTF-8
    "\xe2\x80\xae" "evil.pov",         // right-to-left override in UTF-8
};

// Screen cells of the work files form and the panel.
constexpr int kFileRow = 6, kFileColumn = 11;
constexpr term::Point kAdd{38, 7}, kReturn{40, 19}, kPanelBrowse{22, 15}, kTrace{23, 22};

// A stand-in ray tracer: each argument followed by a NUL byte, one line per run.
constexpr const char* kFakeProgram = "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$FAKE_LOG\"\necho >> \"$FAKE_LOG\"\n";

// The glyph the table gives every byte is printable, and so is its ASCII stand-in.
bool printable_glyph(std::uint8_t byte) {
  const term::Glyph& g = term::cp437_glyph(byte);
  const bool control = g.unicode < 0x20 || (g.unicode >= 0x7f && g.unicode <= 0x9f);
  return !control && g.ascii >= 32 && g.ascii <= 126;
}

// A cell shows a printable glyph: its byte's, or a character of UTF-8 text that takes one
// cell (never a control, a direction override or a combining mark).
bool printable_cell(const term::Cell& cell) {
  if (cell.character == 0) return printable_glyph(cell.byte);
  return wcwidth(static_cast<wchar_t>(cell.character)) == 1;
}

std::string unprintable_cells(const term::Grid& grid) {
  std::string found;
  for (int y = 0; y < grid.height(); ++y)
    for (int x = 0; x < grid.width(); ++x)
      if (!printable_cell(grid.at(x, y)))
        found += "(" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(grid.at(x, y).byte) + "/" +
                 std::to_string(grid.at(x, y).character) + " ";
  return found;
}

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class HostileNamesTest : public test::ProgramTest {
 protected:
  void SetUp() override {
    const std::string bin = dir.file("bin");
    mkdir(bin.c_str(), 0755);
    chmod(dir.write("bin/povray", kFakeProgram).c_str(), 0755);
    saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + saved_path).c_str(), 1);
    setenv("FAKE_LOG", dir.file("log").c_str(), 1);
    unsetenv("COMSPEC");
    mkdir(images.c_str(), 0755);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("COMSPEC");
  }

  void put_images(const std::vector<std::string>& names) {
    for (const auto& name : names) dir.write("img/" + name, "x");
  }
  // From the panel: to the work files form, add the first `count` files, back to the panel.
  void pick_work_files(int count) {
    vt.click(kPanelBrowse.x, kPanelBrowse.y);
    for (int i = 0; i < count; ++i) vt.click(kFileColumn + 1, kFileRow + i).click(kAdd.x, kAdd.y);
    check_screen();
    vt.click(kReturn.x, kReturn.y);
  }
  // Records the cells that are not printable glyphs, when the script reaches this point.
  void check_screen() {
    vt.then([this] { unprintable += unprintable_cells(vt.screen()); });
  }
  Ray1& panel_with_image_directory() {
    Ray1& panel = program.show<Ray1>();
    panel.Img_Txt->set_text(images);
    return panel;
  }
  // The arguments of each run, in order.
  std::vector<std::vector<std::string>> runs() const {
    std::vector<std::vector<std::string>> all;
    const std::string log = dir.read("log");
    std::size_t at = 0;
    while (at < log.size()) {
      std::vector<std::string> args;
      while (at < log.size() && log[at] != '\n') {
        const std::size_t end = log.find('\0', at);
        args.push_back(log.substr(at, end - at));
        at = end + 1;
      }
      ++at;
      all.push_back(args);
    }
    return all;
  }

  // The names beyond ASCII from the file list to the panel, a TRACE refused for them, and the
  // command lines that the interpreter gets.
  void beyond_ascii_journey();
  // The editor on `file`: every page looked at, then saved.
  void every_byte_journey(const std::string& file);

  std::string saved_path;
  const std::string images = dir.file("img");
  std::string unprintable;
};

TEST_F(HostileNamesTest, NamesGoFromTheFileListToPovrayUnchangedAndWhole) {
  const std::vector<std::string> names = sorted({kAsciiHostile.begin(), kAsciiHostile.begin() + 5});
  put_images(names);
  panel_with_image_directory();
  pick_work_files(5);
  check_screen();
  vt.click(kTrace.x, kTrace.y);
  check_screen();
  run();

  const std::vector<std::string> stored(program.session.Work_File.begin(), program.session.Work_File.end());
  EXPECT_EQ(stored, names);
  EXPECT_EQ(program.session.Work_Count, 5);
  const auto all = runs();
  ASSERT_EQ(all.size(), 5u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& input = all[i].at(0);
    // Names 3.7 would split are in double quotes, or single ones when they hold a double one.
    EXPECT_TRUE(input == "-i" + names[i] || input == "-i\"" + names[i] + "\"" || input == "-i'" + names[i] + "'")
        << input;
    EXPECT_EQ(all[i].at(1).substr(0, 2), "-o");
  }
  EXPECT_FALSE(dir.exists("x")) << "a shell ran the name";
  EXPECT_EQ(unprintable, "");
}

TEST_F(HostileNamesTest, LongestNamesAndQuotesAreStoredWholeAndListedAsBytes) {
  const std::vector<std::string> names = sorted({kAsciiHostile.begin() + 5, kAsciiHostile.end()});
  put_images(names);
  panel_with_image_directory();
  vt.click(kPanelBrowse.x, kPanelBrowse.y);
  vt.then([&] {
    // The list shows each name's bytes as they are; one longer than its 18 cells shows its
    // first 8, a tilde and its last 9.
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      const std::string shown = name.size() <= 18 ? (name + std::string(18, ' ')).substr(0, 18)
                                                  : name.substr(0, 8) + "~" + name.substr(name.size() - 9);
      EXPECT_EQ(vt.row(kFileRow + static_cast<int>(i)).substr(kFileColumn, 18), shown);
    }
  });
  for (int i = 0; i < 2; ++i) vt.click(kFileColumn + 1, kFileRow + i).click(kAdd.x, kAdd.y);
  vt.click(kReturn.x, kReturn.y);
  vt.click(kTrace.x, kTrace.y);
  run();
  EXPECT_EQ(program.session.Work_File[0], names[0]);
  EXPECT_EQ(program.session.Work_File[0].size(), 255u);
  EXPECT_EQ(program.session.Work_File[1], names[1]);
  const auto all = runs();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].at(0), "-i" + names[0]);
  EXPECT_EQ(all[1].at(0), "-i'" + names[1] + "'");
}

// POV-Ray 3.7 opens no file whose name goes beyond ASCII: TRACE names the file in a WARNING
// and runs nothing; through COMSPEC the command line carries the name byte for byte.
TEST_F(HostileNamesTest, NamesBeyondAsciiReachTheWarningAndTheCommandLineUnchanged) { beyond_ascii_journey(); }

// In a UTF-8 locale the same names, and text with UTF-8 controls, show no control either.
class HostileNamesUtf8Test : public HostileNamesTest {
 protected:
  test::LocaleScope utf8{true};
};

TEST_F(HostileNamesUtf8Test, NamesBeyondAsciiReachTheWarningAndTheCommandLineUnchanged) { beyond_ascii_journey(); }

void HostileNamesTest::beyond_ascii_journey() {
  const std::vector<std::string> names = sorted(kBeyondAscii);
  put_images(names);
  panel_with_image_directory();
  pick_work_files(3);
  test::FormDriver driver(program, vt);
  driver.then_do([&] {
    check_screen();
    vt.click(kTrace.x, kTrace.y);
  });
  run();
  const std::vector<std::string> stored(program.session.Work_File.begin(), program.session.Work_File.begin() + 3);
  EXPECT_EQ(stored, names);
  ASSERT_EQ(driver.boxes().size(), 1u);
  EXPECT_EQ(driver.boxes()[0].title, "WARNING");
  EXPECT_TRUE(driver.boxes()[0].says("-i" + names[0])) << driver.boxes()[0].text;
  EXPECT_FALSE(dir.exists("log"));
  EXPECT_EQ(unprintable, "");

  // The stand-in interpreter records its arguments as the stand-in ray tracer does.
  const std::string comspec = dir.write("bin/command", kFakeProgram);
  chmod(comspec.c_str(), 0755);
  setenv("COMSPEC", comspec.c_str(), 1);
  vt.click(kTrace.x, kTrace.y);
  run();
  const auto all = runs();
  ASSERT_EQ(all.size(), 3u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_EQ(all[i].size(), 2u);
    EXPECT_EQ(all[i][0], "/C");
    EXPECT_EQ(all[i][1].substr(0, 9 + names[i].size() + 1), "povray -i" + names[i] + " ");
  }
}

// Among the slowest tests (several seconds, most of them creating and then listing the
// 100 000 files): a directory of that size is what the list form must stay usable with.
TEST_F(HostileNamesTest, AHundredThousandEntriesListAndTheLastIsAdded) {
  constexpr int kEntries = 100000;
  for (int i = 0; i < kEntries - 1; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/f%06d.pov", i);
    close(open((images + name).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
  }
  const std::string last = "z\x1b[0m\x9b" "last.pov";
  put_images({last});
  Filepath& form = [&]() -> Filepath& {
    program.session.Img_Dir = images;
    return program.show<Filepath>();
  }();
  ASSERT_EQ(form.File1->row_count(), kEntries);
  vt.click(kFileColumn + 1, kFileRow).key(Key::End).click(kAdd.x, kAdd.y);
  check_screen();
  vt.click(kReturn.x, kReturn.y);
  run();
  EXPECT_EQ(program.session.Work_File[0], last);
  EXPECT_EQ(unprintable, "");
}

// Lines holding every byte value but NUL, CR and LF, then a lone LF inside a line.
std::string every_byte_file() {
  std::string file;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    file += "byte ";
    file += static_cast<char>(b);
    file += "\r\n";
  }
  return file + "lone\nLF\r\n";
}

TEST_F(HostileNamesTest, EditorShowsEveryByteAsAGlyphAndSavesItBack) { every_byte_journey(every_byte_file()); }

TEST_F(HostileNamesUtf8Test, EditorShowsEveryByteAndUtf8ControlsAsGlyphsAndSavesThemBack) {
  // C1 controls, a direction override, a combining mark and a wide character in UTF-8.
  every_byte_journey("\xC2\x85\xC2\x9B" "31m \xE2\x80\xAE" "evil e\xCC\x81 \xE4\xB8\xAD\r\n" + every_byte_file());
}

void HostileNamesTest::every_byte_journey(const std::string& file) {
  dir.write("img/BYTES.TXT", file);
  program.session.Img_Dir = images;
  program.session.Cur_File = "BYTES.TXT";
  Filexxx& editor = program.show<Filexxx>();
  EXPECT_EQ(editor.Text1->text(), file);
  // Page through the whole text, looking at each screen.
  vt.click(2, 8);
  for (int page = 0; page < 20; ++page) {
    check_screen();
    vt.key(Key::PageDown);
  }
  vt.click(5, 5);
  run();
  EXPECT_GT(editor.Text1->top_line(), 240u) << "the pages reached the end";
  EXPECT_EQ(dir.read("img/BYTES.TXT"), file);
  EXPECT_EQ(unprintable, "");
}

TEST_F(HostileNamesTest, EditorKeepsNulBytes) {
  const std::string file = std::string("a\0b\r\n", 5) + every_byte_file();
  dir.write("img/NUL.TXT", file);
  program.session.Img_Dir = images;
  program.session.Cur_File = "NUL.TXT";
  test::FormDriver driver(program, vt);
  program.show<Filexxx>();
  driver.then_do([&] {
    check_screen();
    vt.click(5, 5);
  });
  run();
  EXPECT_EQ(driver.boxes().size(), 0u) << "loaded whole: no warning, no question";
  EXPECT_EQ(dir.read("img/NUL.TXT"), file);
  EXPECT_EQ(unprintable, "");
}

}  // namespace
}  // namespace qd
