// The terminal input parser on any bytes, with and without UTF-8: the events are sane, the
// same whether the bytes come in one read or one byte per read, and no unfinished sequence
// swallows the keys typed after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/terminal/input_parser.hpp"

namespace {

using qd::fuzz::require;
using qd::term::Event;
using qd::term::InputParser;
using qd::term::Key;
using qd::term::KeyEvent;
using qd::term::MouseEvent;
using qd::term::PasteEvent;

void check_sane(const std::vector<Event>& events) {
  for (const Event& e : events) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) {
      if (k->key == Key::Char) require(k->ch >= 32 && k->ch != 127, "a character event with a control byte");
      if (k->key == Key::CtrlChar) require(k->ch >= 'a' && k->ch <= 'z' && k->mods.ctrl, "a bad Ctrl+letter");
      if (k->key != Key::Char && k->key != Key::CtrlChar) require(k->ch == 0, "a special key with a byte");
    } else if (const auto* m = std::get_if<MouseEvent>(&e)) {
      require(m->x >= 0 && m->y >= 0, "a mouse event off the grid");
      require(m->button >= 0 && m->button <= 2, "a mouse button beyond the three");
      require(m->clicks == 1, "the parser counted clicks");
    } else if (const auto* p = std::get_if<PasteEvent>(&e)) {
      require(p->text.size() <= InputParser::kMaxPaste, "a paste beyond its limit");
    } else {
      require(false, "the parser made a resize or quit event");
    }
  }
}

std::vector<Event> in_one_read(bool utf8, std::string_view bytes) {
  InputParser parser(utf8);
  std::vector<Event> events = parser.feed(bytes);
  for (const Event& e : parser.flush()) events.push_back(e);
  return events;
}

std::vector<Event> byte_by_byte(bool utf8, std::string_view bytes) {
  InputParser parser(utf8);
  std::vector<Event> events;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    for (const Event& e : parser.feed(bytes.substr(i, 1))) events.push_back(e);
  for (const Event& e : parser.flush()) events.push_back(e);
  return events;
}

// After any input, plain letters typed next come through after a few bytes at most: a
// sequence still open at the end of the input ends within its bounded length, and a paste
// still open ends at the timeout.
void check_recovers(bool utf8, std::string_view bytes) {
  constexpr std::size_t kTyped = 40;
  constexpr std::size_t kMostSwallowed = 34;
  InputParser parser(utf8);
  parser.feed(bytes);
  // An unfinished paste takes everything until its end mark or the caller's timeout.
  if (parser.in_paste()) parser.flush();
  const std::vector<Event> after = parser.feed(std::string(kTyped, 'x'));
  std::size_t plain = 0;
  for (const Event& e : after) {
    const auto* k = std::get_if<KeyEvent>(&e);
    if (k && *k == KeyEvent{Key::Char, 'x', {}}) ++plain;
  }
  require(plain >= kTyped - kMostSwallowed, "typed letters were swallowed");
  require(!after.empty() && std::get_if<KeyEvent>(&after.back()) &&
              *std::get_if<KeyEvent>(&after.back()) == KeyEvent{Key::Char, 'x', {}},
          "the parser did not come back to plain keys");
  require(!parser.has_partial(), "plain letters left a partial sequence");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool utf8 : {true, false}) {
    const std::vector<Event> events = in_one_read(utf8, bytes);
    check_sane(events);
    require(events.size() <= bytes.size(), "more events than bytes");
    require(byte_by_byte(utf8, bytes) == events, "the events depend on how the bytes were split");
    check_recovers(utf8, bytes);
  }
  return 0;
}
