/*
 * Checks how a picture format is chosen for a terminal and how chafa is then called. guess_picture
 * works from environment variables alone and says whether the terminal should still be asked about
 * sixels; find_device_attributes reads the reply to such a question out of the bytes received. The
 * resulting format, colours and room in cells become the words of a chafa command.
 */
#include "quillard/trace/terminal_picture.hpp"

#include <gtest/gtest.h>

namespace qd {
namespace {

TEST(TerminalPictureTest, EnvironmentNamesAPixelProtocolOnlyWhereItIsCertain) {
  using F = PictureFormat;
  using C = SymbolColours;
  // One environment and the guess for it: format and colours, whether to ask about sixels, and
  // whether symbols must suit the Linux console. A kitty window id outweighs a TERM of
  // xterm-256color, but inside tmux it is ignored, and STY does the same to a TERM of xterm-kitty.
  // Where a pixel protocol is already settled, nothing is asked.
  struct Case {
    TerminalEnvironment environment;
    F format;
    C colours;
    bool ask;
    bool console;
  } cases[] = {
      {{.term = "xterm-kitty"}, F::Kitty, C::Sixteen, false, false},
      {{.term = "xterm-256color", .colorterm = "truecolor", .kitty_window_id = "1"}, F::Kitty, C::Full, false, false},
      {{.term = "xterm-ghostty", .colorterm = "truecolor"}, F::Kitty, C::Full, false, false},
      {{.term = "xterm-256color", .term_program = "iTerm.app"}, F::Iterm, C::Indexed240, false, false},
      {{.term = "xterm-256color", .lc_terminal = "iTerm2"}, F::Iterm, C::Indexed240, false, false},
      {{.term = "xterm-256color", .term_program = "WezTerm"}, F::Iterm, C::Indexed240, false, false},
      // Only the terminal can say whether it draws sixels.
      {{.term = "xterm", .colorterm = "24bit"}, F::Symbols, C::Full, true, false},
      {{.term = "foot"}, F::Symbols, C::Sixteen, true, false},
      {{.term = "xterm-direct"}, F::Symbols, C::Indexed240, true, false},
      // Inside tmux or screen the variables of the terminal outside say nothing.
      {{.term = "tmux-256color", .colorterm = "truecolor", .kitty_window_id = "1", .tmux = "/tmp/t,1,0"},
       F::Symbols, C::Full, true, false},
      {{.term = "screen", .term_program = "iTerm.app"}, F::Symbols, C::Sixteen, true, false},
      {{.term = "xterm-kitty", .sty = "1.pts-0"}, F::Symbols, C::Sixteen, true, false},
      {{.term = "linux"}, F::Symbols, C::Sixteen, false, true},
  };
  for (const Case& c : cases) {
    const PictureGuess guess = guess_picture(c.environment);
    SCOPED_TRACE(c.environment.term + " " + c.environment.term_program);
    EXPECT_EQ(guess.picture.format, c.format);
    EXPECT_EQ(guess.picture.colours, c.colours);
    EXPECT_EQ(guess.ask_for_sixel, c.ask);
    EXPECT_EQ(guess.picture.console_symbols, c.console);
  }
}

TEST(TerminalPictureTest, DeviceAttributesAnswers) {
  // An answer is whole once its final c has arrived. The first number after the question mark is
  // the class and the later ones are attributes, so a 4 means sixels only from the second place
  // on.
  struct Case {
    std::string_view bytes;
    bool whole;
    bool sixel;
  } cases[] = {
      {"\x1b[?63;1;2;3;4;6;9;15;16;17;18;21;22;28;29c", true, true},  // xterm -ti vt340
      {"\x1b[?62;4;22c", true, true},
      {"\x1b[?1;2c", true, false},       // tmux without sixel
      {"\x1b[?62;1;6;14c", true, false},  // no attribute 4; 14 is not 4
      {"\x1b[?4c", true, false},          // 4 as the class, not as an attribute
      {"\x1b[?6c", true, false},          // the Linux console
      {"ab\x1b[?62;4c", true, true},      // keys typed before the answer
      {"\x1b[?62;4", false, false},       // not whole yet
      {"\x1b[>1;10;0c", false, false},    // a secondary answer
      {"", false, false},
  };
  for (const Case& c : cases) {
    // The label leaves out the escape byte. For the empty input find() gives npos, and adding 1
    // wraps it to 0, so substr stays in range.
    SCOPED_TRACE(std::string(c.bytes.substr(c.bytes.find('[') + 1)));
    const std::optional<DeviceAttributes> answer = find_device_attributes(c.bytes);
    EXPECT_EQ(answer.has_value(), c.whole);
    EXPECT_EQ(answer && answer->sixel(), c.sixel);
    if (answer) {
      // begin and end enclose just the answer: in "ab" followed by a reply, begin is 2, so the
      // typed keys can be kept apart from it.
      EXPECT_EQ(c.bytes.substr(answer->begin, answer->end - answer->begin), c.bytes.substr(c.bytes.find('\x1b')));
    }
  }
}

// The "--" ends the options, so an image called "-scene.tga" is not read as one. Colours are
// passed only with symbols; the sixel case is given Indexed240 and gets no --colors word.
TEST(TerminalPictureTest, ChafaGetsFormatColoursAndRoomAndTheImageAfterTheOptions) {
  using V = std::vector<std::string>;
  EXPECT_EQ(chafa_command({PictureFormat::Symbols, SymbolColours::Full, false}, 80, 23, "-scene.tga"),
            (V{"chafa", "--format=symbols", "--colors=full", "--size=80x23", "--scale=max", "--animate=off",
               "--polite=on", "--", "-scene.tga"}));
  EXPECT_EQ(chafa_command({PictureFormat::Symbols, SymbolColours::Sixteen, true}, 80, 23, "a.tga"),
            (V{"chafa", "--format=symbols", "--colors=16", "--symbols=half+solid+space", "--size=80x23",
               "--scale=max", "--animate=off", "--polite=on", "--", "a.tga"}));
  // The fourth member narrows the console symbols to ASCII; index 3 is where the --symbols word
  // stands after the colours.
  EXPECT_EQ(chafa_command({PictureFormat::Symbols, SymbolColours::Sixteen, true, true}, 80, 23, "a.tga")[3],
            "--symbols=ascii");
  EXPECT_EQ(chafa_command({PictureFormat::Sixel, SymbolColours::Indexed240, false}, 132, 41, "a.tga"),
            (V{"chafa", "--format=sixels", "--size=132x41", "--scale=max", "--animate=off", "--polite=on", "--",
               "a.tga"}));
  EXPECT_EQ(chafa_command({PictureFormat::Kitty, SymbolColours::Full, false}, 80, 23, "a.tga")[1], "--format=kitty");
  EXPECT_EQ(chafa_command({PictureFormat::Iterm, SymbolColours::Full, false}, 80, 23, "a.tga")[1], "--format=iterm");
}

}  // namespace
}  // namespace qd
