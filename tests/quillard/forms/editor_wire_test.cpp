// The editor's output through the terminal writer, replayed a byte at a time on the model
// screen of xterm-256color: a program stopped or killed at any byte of it (the link slow,
// the pty full) must leave the shell no scroll region, and each frame must end as drawing it
// whole does.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/tty/screen_writer.hpp"
#include "platform/terminal/tty/terminfo.hpp"
#include "quillard/forms/filexxx.hpp"
#include "support/editor_frames.hpp"
#include "support/locale_scope.hpp"
#include "support/program_fixture.hpp"
#include "support/vt_screen.hpp"

namespace qd {
namespace {

using term::Key;
using term::KeyEvent;

// The sample scene lines twice over (short, empty and long ones): rows that the box scrolls
// differ, so that the writer scrolls them rather than writing their changes.
std::string scene() {
  std::string text;
  for (int copy = 0; copy < 2; ++copy) {
    for (const std::string& line : test::editor_sample_lines()) text += line + "\r\n";
  }
  return text;
}

class EditorOnTheWire : public test::ProgramTest {};

TEST_F(EditorOnTheWire, NoByteOfAScrollingSessionLeavesAScrollRegionSet) {
  test::LocaleScope utf8{true};
  std::string error;
  const auto caps = term::load_capabilities("xterm-256color", error);
  ASSERT_TRUE(caps) << error;
  dir.write("SCENE.POV", scene());
  program.session.Img_Dir = dir.path();
  program.session.Cur_File = "SCENE.POV";
  Filexxx& editor = program.show<Filexxx>();
  std::vector<KeyEvent> keys(40, KeyEvent{Key::Down});
  keys.insert(keys.end(), 40, KeyEvent{Key::Up});
  keys.push_back(KeyEvent{Key::PageDown});
  keys.push_back(KeyEvent{Key::PageUp});

  term::ScreenWriter writer(*caps, true);
  test::VtScreen screen(80, 25);
  std::string out;
  writer.enter(out);
  program.redraw();
  writer.update(vt.screen(), vt.cursor(), 80, 25, out);
  std::size_t fed = 0;
  for (std::size_t k = 0; k <= keys.size(); ++k) {
    for (const char byte : out) {
      screen.feed(std::string_view(&byte, 1));
      ASSERT_FALSE(screen.scroll_region_set()) << "at byte " << fed << " (key " << k << ")";
      ++fed;
    }
    out.clear();
    term::ScreenWriter whole(*caps, true);
    std::string redrawn;
    whole.enter(redrawn);
    whole.update(vt.screen(), vt.cursor(), 80, 25, redrawn);
    test::VtScreen expected(80, 25);
    expected.feed(redrawn);
    test::expect_same_screen(screen, expected, "after key " + std::to_string(k));
    if (k == keys.size()) break;
    editor.handle(keys[k]);
    program.redraw();
    writer.update(vt.screen(), vt.cursor(), 80, 25, out);
  }
}

}  // namespace
}  // namespace qd
