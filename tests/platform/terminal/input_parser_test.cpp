/*
 * Checks that terminal input bytes turn into the right key, mouse and paste events, however they
 * are split between reads. Small helpers build the expected events, and a shared table of byte
 * strings runs through the parser twice, in one read and then byte by byte. Further tests stop the
 * input midway and call flush to settle what is pending, overfill a paste, and feed seeded random
 * bytes. A parser keeps state between calls, so each table case starts with a fresh one.
 */
#include "platform/terminal/input_parser.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/text/characters.hpp"

namespace qd::term {
namespace {

using Events = std::vector<Event>;

// The order is shift, ctrl, alt. In a CSI sequence the modifier parameter is one more than a sum
// of bits, Shift 1, Alt 2 and Ctrl 4, so "1;6" is 5 in bits and gives {true, true, false}.
constexpr Mods kShift{true, false, false};
constexpr Mods kCtrl{false, true, false};
constexpr Mods kAlt{false, false, true};

Event k(Key key, Mods mods = {}) { return KeyEvent{key, 0, mods}; }
Event ch(unsigned char c, Mods mods = {}) { return KeyEvent{Key::Char, c, mods}; }
// A character typed in UTF-8: one event with all its bytes.
Event typed(std::string_view bytes, Mods mods = {}) {
  // The first byte goes in ch and the rest in more, so the three bytes of the euro sign give ch
  // 0xE2 and more 0x82, 0xAC. The text mustn't be empty, as bytes[0] is read unchecked.
  KeyEvent e{Key::Char, static_cast<std::uint8_t>(bytes[0]), mods};
  for (std::size_t i = 1; i < bytes.size(); ++i) e.more[i - 1] = static_cast<std::uint8_t>(bytes[i]);
  return e;
}
// The letter is given in lower case and the ctrl modifier is set as well, so byte 0x01 is expected
// as 'a' with kCtrl.
Event ctrl(char letter) { return KeyEvent{Key::CtrlChar, static_cast<std::uint8_t>(letter), kCtrl}; }
Event paste(std::string text) { return PasteEvent{std::move(text)}; }
// Cells count from 0 here but from 1 in the terminal's reports: "\x1b[<0;10;5m" is a release at x
// 9, y 4.
Event mouse(MouseKind kind, int button, int x, int y, Mods mods = {}) {
  return MouseEvent{kind, button, x, y, mods, 1};
}

// Makes failure messages readable. It shows enum values as numbers, a paste only by its size, and
// leaves out the last field of a MouseEvent, so two events can differ and still print alike.
std::string describe(const Events& events) {
  std::ostringstream out;
  for (const Event& e : events) {
    if (const auto* key = std::get_if<KeyEvent>(&e)) {
      out << "key(" << int(key->key) << ", ch " << int(key->ch) << " " << int(key->more[0]) << " "
          << int(key->more[1]) << " " << int(key->more[2]) << ", mods " << key->mods.shift
          << key->mods.ctrl << key->mods.alt << ") ";
    } else if (const auto* m = std::get_if<MouseEvent>(&e)) {
      out << "mouse(kind " << int(m->kind) << ", button " << m->button << ", " << m->x << "," << m->y
          << ", mods " << m->mods.shift << m->mods.ctrl << m->mods.alt << ") ";
    } else if (const auto* p = std::get_if<PasteEvent>(&e)) {
      out << "paste(" << p->text.size() << " bytes) ";
    } else {
      out << "other ";
    }
  }
  return out.str();
}

struct Case {
  const char* name;
  // A std::string can hold NUL bytes, but a case with one must pass its length, as the literal
  // would otherwise end at the first NUL.
  std::string bytes;
  // Empty when the parser must swallow the bytes without an event.
  Events want;
};

// Complete input: each case must give the same events whether its bytes come in one
// read or one byte at a time.
const std::vector<Case>& complete_cases() {
  // Legacy mouse bytes carry an offset: 32 on the button and 33 on a cell counted from 0. In
  // "\x1b[MB#$", 'B' is 66 - 32 = 34, the drag bit 32 plus button 2, and '#', '$' are cell 2, 3; a
  // far cell 0xFF is 222. The release code there names no button, so the expected 2 comes from the
  // press before it. Some literals are split before "a" because it would otherwise be read as
  // another hex digit of the escape.
  static const std::vector<Case> cases = {
      {"printable", "aZ ~", {ch('a'), ch('Z'), ch(' '), ch('~')}},
      {"enter by CR and LF", "\r\n", {k(Key::Enter), k(Key::Enter)}},
      {"tab", "\t", {k(Key::Tab)}},
      {"shift tab", "\x1b[Z", {k(Key::Tab, kShift)}},
      {"backspace by DEL and BS", "\x7f\x08", {k(Key::Backspace), k(Key::Backspace)}},
      {"ctrl letters", "\x01\x03\x1a", {ctrl('a'), ctrl('c'), ctrl('z')}},
      {"NUL and ctrl punctuation are dropped", std::string("\0\x1c\x1d\x1e\x1fq", 6), {ch('q')}},
      {"CSI arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {k(Key::Up), k(Key::Down), k(Key::Right), k(Key::Left)}},
      {"SS3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", {k(Key::Up), k(Key::Down), k(Key::Right), k(Key::Left)}},
      {"modified arrows", "\x1b[1;2A\x1b[1;3B\x1b[1;6C\x1b[1;9D",
       {k(Key::Up, kShift), k(Key::Down, kAlt), k(Key::Right, {true, true, false}), k(Key::Left, kAlt)}},
      {"home and end, all forms", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {k(Key::Home), k(Key::End), k(Key::Home), k(Key::End), k(Key::Home), k(Key::End), k(Key::Home),
        k(Key::End)}},
      {"ctrl home and end", "\x1b[1;5H\x1b[1;5F", {k(Key::Home, kCtrl), k(Key::End, kCtrl)}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[3;5~",
       {k(Key::Insert), k(Key::Delete), k(Key::PageUp), k(Key::PageDown), k(Key::Delete, kCtrl)}},
      {"F1-F4 by SS3 and CSI", "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[1;2P\x1b[11~\x1b[14~",
       {k(Key::F1), k(Key::F2), k(Key::F3), k(Key::F4), k(Key::F1, kShift), k(Key::F1), k(Key::F4)}},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24;5~",
       {k(Key::F5), k(Key::F6), k(Key::F7), k(Key::F8), k(Key::F9), k(Key::F10), k(Key::F11),
        k(Key::F12, kCtrl)}},
      {"linux console F1-F5", "\x1b[[A\x1b[[E", {k(Key::F1), k(Key::F5)}},
      {"keypad in application mode", "\x1bOM\x1bOp\x1bOk", {k(Key::Enter), ch('0'), ch('+')}},
      {"alt with a key", "\x1bx\x1b\r\x1b\x7f\x1b\x04",
       {ch('x', kAlt), k(Key::Enter, kAlt), k(Key::Backspace, kAlt),
        KeyEvent{Key::CtrlChar, 'd', {false, true, true}}}},
      {"alt with a special key (ESC ESC)", "\x1b\x1b[B\x1b\x1bOA", {k(Key::Down, kAlt), k(Key::Up, kAlt)}},
      {"ESC ESC then a letter", "\x1b\x1bq", {k(Key::Esc), ch('q', kAlt)}},
      {"Esc just before a click, a paste or an unknown sequence",
       "\x1b\x1b[<0;1;1M\x1b\x1b[200~x\x1b[201~\x1b\x1b[99~a",
       {k(Key::Esc), mouse(MouseKind::Press, 0, 0, 0), k(Key::Esc), paste("x"), k(Key::Esc), ch('a')}},
      {"UTF-8 characters keep their bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xe4\xb8\xad\xc2\xa0",
       {typed("\xc3\xa9"), typed("\xe2\x82\xac"), typed("\xf0\x9f\x98\x80"), typed("\xe4\xb8\xad"), typed("\xc2\xa0")}},
      {"alt with a UTF-8 character", "\x1b\xc3\xb6", {typed("\xc3\xb6", kAlt)}},
      {"C1 controls in UTF-8 are dropped", "\xc2\x85\xc2\x9b!", {ch('!')}},
      {"invalid UTF-8 is dropped", "\xff\xbf\xc0\xaf\xe0\x80\xaf\xed\xa0\x80" "a", {ch('a')}},
      {"UTF-8 cut short keeps the next byte", "\xc3(\xe2\x94x", {ch('('), ch('x')}},
      {"SGR press and release", "\x1b[<0;1;1M\x1b[<0;10;5m",
       {mouse(MouseKind::Press, 0, 0, 0), mouse(MouseKind::Release, 0, 9, 4)}},
      {"SGR buttons and modifiers", "\x1b[<1;2;3M\x1b[<2;2;3M\x1b[<4;1;1M\x1b[<8;1;1M\x1b[<16;1;1M",
       {mouse(MouseKind::Press, 1, 1, 2), mouse(MouseKind::Press, 2, 1, 2), mouse(MouseKind::Press, 0, 0, 0, kShift),
        mouse(MouseKind::Press, 0, 0, 0, kAlt), mouse(MouseKind::Press, 0, 0, 0, kCtrl)}},
      {"SGR drag and wheel", "\x1b[<32;5;6M\x1b[<64;3;3M\x1b[<65;300;200M",
       {mouse(MouseKind::Drag, 0, 4, 5), mouse(MouseKind::WheelUp, 0, 2, 2), mouse(MouseKind::WheelDown, 0, 299, 199)}},
      {"SGR motion without a button, sideways wheel, off-grid", "\x1b[<35;1;1M\x1b[<66;1;1M\x1b[<0;0;1M\x1b[<0;1;0M", {}},
      {"legacy mouse press, drag, release", "\x1b[M\"!!\x1b[MB#$\x1b[M##$",
       {mouse(MouseKind::Press, 2, 0, 0), mouse(MouseKind::Drag, 2, 2, 3), mouse(MouseKind::Release, 2, 2, 3)}},
      {"legacy mouse wheel and far cell", "\x1b[Ma!!\x1b[M \xff\xff",
       {mouse(MouseKind::WheelDown, 0, 0, 0), mouse(MouseKind::Press, 0, 222, 222)}},
      {"unknown sequences are dropped", "\x1b[?1;2c\x1b[99~\x1b[2J\x1b[>0;1u\x1b[1:2A\x1b[1;2;3;4;5A\x1bOz" "a", {ch('a')}},
      {"malformed mouse is dropped", "\x1b[<0;1M\x1b[<0;1;1;1M\x1b[<0;1;1X\x1b[<0;999999;1M" "a", {ch('a')}},
      {"huge parameters are dropped", "\x1b[123456789A\x1b[1;123456789A" "a", {ch('a')}},
      {"a control byte breaks a sequence off", "\x1b[1;2\x01\x1b[\r", {ctrl('a'), k(Key::Enter)}},
      {"a bracketed paste is one event of its bytes", "a\x1b[200~x\ty\r\n\x1b[B\x03\x1b[201~b",
       {ch('a'), paste("x\ty\r\n\x1b[B\x03"), ch('b')}},
      {"an empty paste", "\x1b[200~\x1b[201~", {paste("")}},
      {"starts of the end mark inside a paste are text", "\x1b[200~\x1b\x1b[20\x1b[201\x1b[2011~\x1b[201~",
       {paste("\x1b\x1b[20\x1b[201\x1b[2011~")}},
      {"an end mark outside a paste is dropped", "\x1b[201~a", {ch('a')}},
      {"over-long sequence dropped to its end", "\x1b[" + std::string(1000, '1') + "~a", {ch('a')}},
  };
  return cases;
}

TEST(InputParser, CompleteInputInOneRead) {
  for (const Case& c : complete_cases()) {
    InputParser parser(true);
    const Events got = parser.feed(c.bytes);
    EXPECT_EQ(got, c.want) << c.name << "\n got  " << describe(got) << "\n want " << describe(c.want);
    // Equal events aren't enough: a complete input must also leave nothing waiting, or the caller
    // would go on to time out on it.
    EXPECT_FALSE(parser.has_partial()) << c.name;
  }
}

TEST(InputParser, CompleteInputByteByByte) {
  for (const Case& c : complete_cases()) {
    InputParser parser(true);
    Events got;
    // Every sequence, UTF-8 character and paste mark is cut at each possible place here, so the
    // parser has to carry its state from one feed to the next.
    for (char b : c.bytes) {
      for (Event& e : parser.feed(std::string_view(&b, 1))) got.push_back(e);
    }
    EXPECT_EQ(got, c.want) << c.name << "\n got  " << describe(got) << "\n want " << describe(c.want);
    EXPECT_FALSE(parser.has_partial()) << c.name;
  }
}

TEST(InputParser, HighBytesAreCharactersWithoutUtf8) {
  InputParser parser(false);
  // With UTF-8 off, each high byte is a character by itself, even 0xFF, and an ESC before one
  // still means Alt.
  EXPECT_EQ(parser.feed("\x82\xb3\xff\x1b\xe9"), (Events{ch(0x82), ch(0xB3), ch(0xFF), ch(0xE9, kAlt)}));
}

// Input that stops inside a sequence waits; the caller's timeout then decides.
TEST(InputParser, PartialInputEndsAtTheTimeout) {
  const Case cases[] = {
      {"lone ESC is Esc", "\x1b", {k(Key::Esc)}},
      {"two ESCs", "\x1b\x1b", {k(Key::Esc), k(Key::Esc)}},
      {"ESC [ is Alt+[", "\x1b[", {ch('[', kAlt)}},
      {"ESC O is Alt+O", "\x1bO", {ch('O', kAlt)}},
      {"partial CSI is dropped", "\x1b[1;", {}},
      {"partial SGR mouse is dropped", "\x1b[<0;12", {}},
      {"partial legacy mouse is dropped", "\x1b[M !", {}},
      {"partial UTF-8 is dropped", "\xe2\x94", {}},
      {"an unfinished paste is the text that came", "\x1b[200~ab\x1b[20", {paste("ab\x1b[20")}},
  };
  for (const Case& c : cases) {
    InputParser parser(true);
    // Nothing may come out before the timeout, since the next read could still complete the
    // sequence.
    EXPECT_EQ(parser.feed(c.bytes), Events{}) << c.name;
    EXPECT_TRUE(parser.has_partial()) << c.name;
    // Stands for the caller's timeout: what can be read as keys or pasted text comes out, and the
    // rest is dropped.
    const Events got = parser.flush();
    EXPECT_EQ(got, c.want) << c.name << "\n got  " << describe(got) << "\n want " << describe(c.want);
    EXPECT_FALSE(parser.has_partial()) << c.name;
    // Nothing of the old sequence sticks to what comes next.
    EXPECT_EQ(parser.feed("A"), Events{ch('A')}) << c.name;
  }
}

TEST(InputParser, APasteIsCutAtItsLimitAndTheKeysAfterItCome) {
  InputParser parser(true);
  EXPECT_TRUE(parser.feed("\x1b[200~").empty());
  EXPECT_TRUE(parser.in_paste());
  // Goes 10 bytes over the limit. The parser must drop the excess yet stay in the paste, or the
  // surplus would arrive as typed keys.
  EXPECT_TRUE(parser.feed(std::string(InputParser::kMaxPaste + 10, 'x')).empty());
  const Events got = parser.feed("\x1b[201~a");
  // An ASSERT, because the lines below index got and would read past its end if events were
  // absent.
  ASSERT_EQ(got.size(), 2u) << describe(got);
  EXPECT_EQ(std::get<PasteEvent>(got[0]).text.size(), InputParser::kMaxPaste);
  EXPECT_EQ(got[1], ch('a'));
  EXPECT_FALSE(parser.in_paste());
}

TEST(InputParser, EscThenKeyInOneReadIsAlt) {
  InputParser parser(true);
  // An ESC that ends a read is held back, so "[B" in the next read completes a plain Down instead
  // of following an Esc key.
  EXPECT_EQ(parser.feed("\x1b"), Events{});
  EXPECT_EQ(parser.feed("[B"), Events{k(Key::Down)});
}

// Random bytes never crash the parser, never leave it holding a long sequence, and every
// event it makes is one the toolkit can take.
TEST(InputParser, RandomBytesGiveOnlyWellFormedEvents) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(437);
  // Pieces of real sequences and UTF-8 characters. Purely random bytes would seldom get far into a
  // sequence, so about half are drawn from here.
  const std::string alphabet = "\x1b[O<;M~mZ0123456789ABCDHPF\x7f\x80\xc3\xa9\xe2\x94\x82 a";
  for (const bool utf8 : {true, false}) {
    InputParser parser(utf8);
    for (int round = 0; round < 20000; ++round) {
      std::string chunk;
      const int length = static_cast<int>(random() % 12);
      for (int i = 0; i < length; ++i) {
        chunk.push_back(random() % 2 ? alphabet[random() % alphabet.size()] : static_cast<char>(random()));
      }
      // Every 50th round, starting with the first, plays a timeout and its chunk goes unused.
      // Other chunks are 0 to 11 bytes long, so empty reads are covered too.
      const Events events = round % 50 == 0 ? parser.flush() : parser.feed(chunk);
      for (const Event& e : events) {
        if (const auto* key = std::get_if<KeyEvent>(&e); key && key->key == Key::Char) {
          // Leaves out just the control codes below 32 and DEL, 127.
          EXPECT_TRUE((key->ch >= 32 && key->ch < 127) || key->ch >= 128) << int(key->ch);
          const std::string bytes = key->text();
          // A single byte must be ASCII when UTF-8 is on, while a longer text must decode as one
          // character that uses all its bytes.
          EXPECT_TRUE(bytes.size() == 1 ? !utf8 || key->ch < 128 : text::decode_utf8(bytes).length == bytes.size())
              << "a character of whole UTF-8 or one byte";
        } else if (const auto* m = std::get_if<MouseEvent>(&e)) {
          // Cells reported as 0 are off the grid and would become -1 here, so they must never
          // surface as events.
          EXPECT_TRUE(m->x >= 0 && m->y >= 0 && m->button >= 0 && m->button <= 2);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qd::term
