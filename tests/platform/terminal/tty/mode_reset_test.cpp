// Modes another program left set on the terminal leave no mark on the panel: the screen the
// writer draws after taking the terminal back (enter) or after a repaint over foreign output
// (reset) is the one it draws on a clean terminal.
#include "platform/terminal/tty/mode_reset.hpp"

#include <string>

#include <gtest/gtest.h>

#include "platform/terminal/tty/screen_writer.hpp"
#include "support/editor_frames.hpp"
#include "support/vt_screen.hpp"

namespace qd::term {
namespace {

// What POV-Ray's #debug text, or any program, can leave: insert mode, the line-drawing set
// designated to G1 and shifted in and to G0, a scroll region in origin mode, auto-wrap off,
// colours and attributes.
constexpr std::string_view kInsertMode = "\x1b[4h";
constexpr std::string_view kLeftModes = "\x1b)0\x0e\x1b(0\x1b[5;20r\x1b[?6h\x1b[?7l\x1b[1;7;31;44m";

TEST(ModeReset, ThePanelDrawsAsOnACleanTerminalWhateverAProgramLeftSet) {
  const struct {
    const char* term;
    bool utf8;
  } terminals[] = {{"xterm-256color", true}, {"xterm-256color", false}, {"tmux-256color", true},
                   {"screen", false},        {"linux", false},          {"vt100", true}};
  const Grid frame = test::editor_frame(test::editor_sample_lines(), {0, 0, 1});
  for (const auto& t : terminals) {
    SCOPED_TRACE(std::string(t.term) + (t.utf8 ? " UTF-8" : ""));
    std::string error;
    const auto caps = load_capabilities(t.term, error);
    ASSERT_TRUE(caps) << error;
    // A terminal without insert mode gets no program that sets it.
    const std::string left = (caps->insert_off.empty() ? "" : std::string(kInsertMode)) + std::string(kLeftModes);

    const auto shown = [&](const std::string& before, bool repaint) {
      ScreenWriter writer(*caps, t.utf8);
      std::string out;
      if (repaint) {
        writer.enter(out);
        writer.update(frame, Point{12, 9}, 80, 25, out);
        out += before;
        writer.reset(out);
      } else {
        out += before;
        writer.enter(out);
      }
      writer.update(frame, Point{12, 9}, 80, 25, out);
      test::VtScreen screen(80, 25);
      screen.feed(out);
      return screen;
    };
    const test::VtScreen clean = shown("", false);
    test::expect_same_screen(shown(left, false), clean, "taken back from a program");
    test::expect_same_screen(shown(left, true), clean, "repainted over foreign output");

    // The modes do change the screen when nothing turns them off.
    ScreenWriter writer(*caps, t.utf8);
    std::string out = left;
    writer.update(frame, Point{12, 9}, 80, 25, out);
    test::VtScreen garbled(80, 25);
    garbled.feed(out);
    bool differs = false;
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 80; ++x) differs = differs || !(garbled.at(x, y) == clean.at(x, y));
    EXPECT_TRUE(differs);
  }
}

// The alternate screen saves the cursor for the way back: nothing written before it may move
// the cursor, or the shell's next line (or POV-Ray's, in the next run) lands above its place.
TEST(ModeReset, NothingBeforeTheAlternateScreenMovesTheCursor) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt", "putty"}) {
    std::string error;
    const auto caps = load_capabilities(term, error);
    ASSERT_TRUE(caps) << error;
    if (caps->screen_on.empty()) continue;
    ScreenWriter writer(*caps, true);
    std::string out;
    writer.enter(out);
    const std::size_t saved = out.find(caps->screen_on);
    ASSERT_NE(saved, std::string::npos) << term;
    test::VtScreen screen(80, 25);
    screen.feed("\x1b[4;8H" + out.substr(0, saved) + "X");
    EXPECT_EQ(screen.at(7, 3).ch, U'X') << term;
  }
}

}  // namespace
}  // namespace qd::term
