// Names and text as the screen shows them, under a UTF-8 locale and under LANG=C: the same
// files and names, looked at in the file list, the directory list, the editor and a message
// box. A cell shows its character, or its byte by the code page 437 glyph.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/terminal/cp437.hpp"
#include "platform/text/characters.hpp"
#include "platform/tui/message_box.hpp"
#include "quillard/forms/dirpath.hpp"
#include "quillard/forms/filepath.hpp"
#include "quillard/forms/filexxx.hpp"
#include "support/locale_scope.hpp"
#include "support/program_fixture.hpp"

namespace qd {
namespace {

// A comment with two-byte letters and a sign, a Latin-1 byte and a control byte, a wide
// character before an x.
constexpr const char* kScene = "// Gr\xC3\xB6\xC3\x9F" "e \xC2\xA9 2024\r\nLatin-1 \xA9 and \x01\r\n\xE4\xB8\xAD" "x\r\n";

struct Expected {
  bool utf8;
  // What the screen shows, as UTF-8 text, one character a cell.
  const char* file_name;
  const char* latin1_name;
  const char* wide_name;
  const char* directory;
  const char* comment;
  const char* latin1_line;
  const char* wide_line;
  const char* message;
};

const Expected kUtf8 = {true,
                        "W\u00FCrfel.pov",
                        "caf\u0398.pov",
                        "\uFFFD\uFFFDx.pov",
                        "Gr\u00F6\u00DF" "e",
                        "// Gr\u00F6\u00DF" "e \u00A9 2024",
                        "Latin-1 \u2310 and \u263A",
                        "\uFFFDx",
                        "Gr\u00F6\u00DF" "e \u00A9 \uFFFDx"};

// Every byte by the code page: as the program showed everything before it knew UTF-8.
const Expected kCLocale = {false,
                           "W\u251C\u255Drfel.pov",
                           "caf\u0398.pov",
                           "\u03A3\u2555\u00A1\u00B5\u00FB\u00E7x.pov",
                           "Gr\u251C\u2562\u251C\u0192e",
                           "// Gr\u251C\u2562\u251C\u0192e \u252C\u2310 2024",
                           "Latin-1 \u2310 and \u263A",
                           "\u03A3\u2555\u00A1x",
                           "Gr\u251C\u2562\u251C\u0192e \u252C\u2310 \u03A3\u2555\u00A1x"};

void PrintTo(const Expected& e, std::ostream* out) { *out << (e.utf8 ? "UTF-8" : "LANG=C"); }

class TextOnScreenTest : public ::testing::TestWithParam<Expected> {
 protected:
  test::LocaleScope locale{GetParam().utf8};
  test::TempDir dir;
  term::VirtualTerminal vt;
  Quillard program{vt, dir.path()};
  const std::string images = dir.file("img");

  void SetUp() override {
    mkdir(images.c_str(), 0755);
    mkdir((images + "/Gr\xC3\xB6\xC3\x9F" "e").c_str(), 0755);
    dir.write("img/W\xC3\xBCrfel.pov", kScene);
    dir.write("img/caf\xE9.pov", "x");
    dir.write("img/\xE4\xB8\xAD\xE6\x96\x87x.pov", "x");
    program.session.Img_Dir = images;
  }

  // Row `y` as the screen shows it, a cell at a time, in UTF-8.
  std::string shown_row(int y) {
    std::string row;
    for (int x = 0; x < 80; ++x) {
      const term::Cell& cell = vt.screen().at(x, y);
      row += text::encode_utf8(cell.character != 0 ? cell.character : term::cp437_glyph(cell.byte).unicode);
    }
    return row;
  }
  // The cell where `text` starts on the screen; {-1, -1} when it is nowhere.
  term::Point where(const std::string& text) {
    program.redraw();
    for (int y = 0; y < 25; ++y) {
      const std::string row = shown_row(y);
      if (const std::size_t at = row.find(text); at != std::string::npos)
        return {static_cast<int>(text::Characters(true).count(std::string_view(row).substr(0, at))), y};
    }
    return {-1, -1};
  }
};

TEST_P(TextOnScreenTest, NamesInTheFileAndDirectoryLists) {
  const Expected& e = GetParam();
  program.show<Filepath>();
  const term::Point file = where(e.file_name);
  EXPECT_EQ(file.x, 11) << "in the first column of the file list";
  EXPECT_EQ(where(e.latin1_name).x, 11);
  EXPECT_EQ(where(e.wide_name).x, 11) << "one replacement glyph per wide character, .pov after them";
  program.unload(*program.find<Filepath>());
  program.run();

  Dirpath& paths = program.show<Dirpath>();
  paths.Dir1->set_path(images);
  EXPECT_NE(where(e.directory).x, -1);
}

TEST_P(TextOnScreenTest, TextInTheEditorAndInAMessageBox) {
  const Expected& e = GetParam();
  program.session.Cur_File = "W\xC3\xBCrfel.pov";
  program.show<Filexxx>();
  EXPECT_EQ(where(e.comment), (term::Point{2, 8}));
  EXPECT_EQ(where(e.latin1_line), (term::Point{2, 9}));
  EXPECT_EQ(where(e.wide_line), (term::Point{2, 10}));
  EXPECT_NE(where(e.file_name).x, -1) << "the caption";

  std::string seen;
  vt.then([&] {
    program.redraw();
    for (int y = 0; y < 25; ++y) seen += shown_row(y) + "\n";
  });
  vt.key(term::Key::Enter);
  tui::message_box(program, "Gr\xC3\xB6\xC3\x9F" "e \xC2\xA9 \xE4\xB8\xAD" "x", 0, "ADVICE");
  EXPECT_NE(seen.find(e.message), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(Locales, TextOnScreenTest, ::testing::Values(kUtf8, kCLocale),
                         [](const auto& info) { return std::string(info.param.utf8 ? "Utf8" : "LangC"); });

}  // namespace
}  // namespace qd
