#include "platform/terminal/input_parser.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text/characters.hpp"

namespace qd::term {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// The longest escape sequence kept while waiting for its end; real keys and mouse reports
// are far shorter, so anything longer is garbage and is dropped.
constexpr std::size_t kMaxSequence = 32;
// Numeric parameters beyond this are not from a keyboard or mouse.
constexpr int kMaxParameter = 99999;
// Bracketed paste (xterm mode 2004): CSI 200 ~ starts the pasted text, CSI 201 ~ ends it.
constexpr int kPasteStart = 200;
constexpr std::string_view kPasteEnd = "\x1b[201~";

KeyEvent key(Key k, Mods mods = {}) { return KeyEvent{k, 0, mods}; }

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Mods modifiers(int parameter) {
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return Mods{(bits & 1) != 0, (bits & 4) != 0, (bits & 2) != 0 || (bits & 8) != 0};
}

// Up to four decimal parameters separated by ';' (an empty one is 0). No value when the
// text holds anything else (private markers, sub-parameters) or too many or too large.
std::optional<std::array<int, 4>> numbers(std::string_view text, std::size_t* count) {
  std::array<int, 4> values{};
  std::size_t n = 0;
  for (char c : text) {
    if (c == ';') {
      if (++n >= values.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      values[n] = values[n] * 10 + (c - '0');
      if (values[n] > kMaxParameter) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  *count = text.empty() ? 0 : n + 1;
  return values;
}

// The keys of CSI <code> ~ (vt220 and xterm; 1 and 4 from the linux console, 7 and 8 from rxvt).
std::optional<Key> tilde_key(int code) {
  switch (code) {
    case 1: case 7: return Key::Home;
    case 2: return Key::Insert;
    case 3: return Key::Delete;
    case 4: case 8: return Key::End;
    case 5: return Key::PageUp;
    case 6: return Key::PageDown;
    case 11: return Key::F1;
    case 12: return Key::F2;
    case 13: return Key::F3;
    case 14: return Key::F4;
    case 15: return Key::F5;
    case 17: return Key::F6;
    case 18: return Key::F7;
    case 19: return Key::F8;
    case 20: return Key::F9;
    case 21: return Key::F10;
    case 23: return Key::F11;
    case 24: return Key::F12;
    default: return std::nullopt;
  }
}

// The keys ended by one letter, shared by the CSI and SS3 forms.
std::optional<Key> letter_key(char final_byte) {
  switch (final_byte) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    case 'H': return Key::Home;
    case 'F': return Key::End;
    case 'P': return Key::F1;
    case 'Q': return Key::F2;
    case 'R': return Key::F3;
    case 'S': return Key::F4;
    default: return std::nullopt;
  }
}

}  // namespace

InputParser::InputParser(bool utf8) : utf8_(utf8) {}

std::vector<Event> InputParser::feed(std::string_view bytes) {
  std::vector<Event> out;
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size()) {
    if (pasting_) {
      at = take_paste(at);
      if (pasting_) break;  // the end mark has not come yet
      out.push_back(PasteEvent{std::move(paste_)});
      paste_.clear();
      continue;
    }
    if (skipping_csi_) {
      const std::uint8_t b = byte(at);
      if (b >= 0x20 && b <= 0x3F) {
        ++at;
        continue;
      }
      skipping_csi_ = false;
      if (b >= 0x40 && b <= 0x7E) ++at;
      continue;
    }
    const Step step = parse(at);
    if (step.consumed == 0) break;
    if (step.has_event) out.push_back(step.event);
    at += step.consumed;
  }
  pending_.erase(0, at);
  return out;
}

std::vector<Event> InputParser::flush() {
  std::vector<Event> out;
  skipping_csi_ = false;
  if (pasting_) {
    keep_pasted(pending_);
    pasting_ = false;
    pending_.clear();
    out.emplace_back(PasteEvent{std::move(paste_)});
    paste_.clear();
    return out;
  }
  std::string_view rest = pending_;
  while (rest.size() >= 2 && rest[0] == '\x1b' && rest[1] == '\x1b') {
    out.emplace_back(key(Key::Esc));
    rest.remove_prefix(1);
  }
  if (rest == "\x1b") {
    out.emplace_back(key(Key::Esc));
  } else if (rest == "\x1b[" || rest == "\x1bO") {
    out.emplace_back(KeyEvent{Key::Char, static_cast<std::uint8_t>(rest[1]), Mods{false, false, true}});
  }
  pending_.clear();
  return out;
}

// Takes the pasted bytes from `at` up to the end mark, which ends the paste, or, while the
// mark has not come, all but a last few bytes that may be its start. Returns where it stopped.
std::size_t InputParser::take_paste(std::size_t at) {
  const std::string_view rest = std::string_view(pending_).substr(at);
  if (const std::size_t end = rest.find(kPasteEnd); end != std::string_view::npos) {
    keep_pasted(rest.substr(0, end));
    pasting_ = false;
    return at + end + kPasteEnd.size();
  }
  std::size_t held = std::min(rest.size(), kPasteEnd.size() - 1);
  while (held > 0 && !kPasteEnd.starts_with(rest.substr(rest.size() - held))) --held;
  keep_pasted(rest.substr(0, rest.size() - held));
  return pending_.size() - held;
}

void InputParser::keep_pasted(std::string_view bytes) {
  paste_.append(bytes.substr(0, kMaxPaste - paste_.size()));
}

InputParser::Step InputParser::parse(std::size_t at) {
  return byte(at) == kEsc ? parse_escape(at) : parse_plain(at);
}

InputParser::Step InputParser::parse_plain(std::size_t at) const {
  const std::uint8_t b = byte(at);
  auto one = [](Event e) { return Step{1, true, e}; };
  if (b == '\r' || b == '\n') return one(key(Key::Enter));
  if (b == '\t') return one(key(Key::Tab));
  if (b == 8 || b == 127) return one(key(Key::Backspace));
  if (b >= 1 && b <= 26) {
    return one(KeyEvent{Key::CtrlChar, static_cast<std::uint8_t>('a' + b - 1), Mods{false, true, false}});
  }
  if (b < 32) return Step{1};  // NUL (Ctrl+Space) and Ctrl+\ ] ^ _ mean nothing here
  if (b < 127 || !utf8_) return one(KeyEvent{Key::Char, b, {}});
  return parse_utf8(at);
}

// UTF-8: a lead byte 0xC2-0xF4 and one to three continuation bytes 0x80-0xBF.
InputParser::Step InputParser::parse_utf8(std::size_t at) const {
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return Step{1};  // a stray continuation byte or an invalid lead
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= pending_.size()) return Step{};
    if ((byte(at + i) & 0xC0) != 0x80) return Step{i};  // cut short: the next byte starts afresh
  }
  // A whole sequence is one typed character, kept as its bytes; the C1 control characters
  // (U+0080-U+009F) are not typing.
  const text::Utf8Char typed = text::decode_utf8(std::string_view(pending_).substr(at, length));
  if (typed.length == 0 || typed.code_point < 0xA0) return Step{length};
  KeyEvent k{Key::Char, lead, {}};
  for (std::size_t i = 1; i < length; ++i) k.more[i - 1] = byte(at + i);
  return Step{length, true, k};
}

// ESC alone is the Esc key (decided by flush()); ESC [ starts a CSI sequence, ESC O an SS3
// one; ESC before any other key is that key with Alt (xterm's metaSendsEscape).
InputParser::Step InputParser::parse_escape(std::size_t at) {
  if (at + 1 >= pending_.size()) return Step{};
  const std::uint8_t next = byte(at + 1);
  if (next == '[') return parse_csi(at);
  if (next == 'O') return parse_ss3(at);
  if (next == kEsc) {
    // ESC ESC [ ... is Alt with a special key (rxvt); ESC ESC otherwise is Esc twice.
    if (at + 2 >= pending_.size()) return Step{};
    const std::uint8_t third = byte(at + 2);
    if (third != '[' && third != 'O') return Step{1, true, key(Key::Esc)};
  }
  const bool was_pasting = pasting_;
  const bool was_skipping = skipping_csi_;
  const int was_pressed = pressed_button_;
  Step inner = next == kEsc ? parse_escape(at + 1) : parse_plain(at + 1);
  if (inner.consumed == 0) return Step{};
  if (!inner.has_event || !std::holds_alternative<KeyEvent>(inner.event)) {
    // Esc pressed just before a click, a paste or an unknown sequence: the Esc key, and the
    // rest read again on its own.
    pasting_ = was_pasting;
    skipping_csi_ = was_skipping;
    pressed_button_ = was_pressed;
    return Step{1, true, key(Key::Esc)};
  }
  if (auto* k = std::get_if<KeyEvent>(&inner.event); k && inner.has_event) k->mods.alt = true;
  return Step{inner.consumed + 1, inner.has_event, inner.event};
}

// CSI (ESC [): parameter bytes 0x30-0x3F, then intermediate bytes 0x20-0x2F, ended by one
// final byte 0x40-0x7E (ECMA-48). Keys are CSI <code>;<modifier> ~ or CSI 1;<modifier>
// <letter> (xterm); ESC [ [ and ESC [ M are read apart, as they do not follow this form.
InputParser::Step InputParser::parse_csi(std::size_t at) {
  const std::size_t start = at + 2;
  if (start >= pending_.size()) return Step{};
  if (byte(start) == '[') return parse_linux_function_key(at);
  if (byte(start) == 'M') return parse_x10_mouse(at);
  std::size_t i = start;
  while (i < pending_.size()) {
    const std::uint8_t b = byte(i);
    if (b >= 0x40 && b <= 0x7E) break;
    if (b < 0x20 || b > 0x3F) return Step{i - at};  // broken off: the byte starts afresh
    if (++i - at > kMaxSequence) {
      skipping_csi_ = true;
      return Step{i - at};
    }
  }
  if (i >= pending_.size()) return Step{};
  const std::size_t consumed = i + 1 - at;
  const std::string_view params = std::string_view(pending_).substr(start, i - start);
  const char final_byte = static_cast<char>(byte(i));
  if (!params.empty() && params[0] == '<') return parse_sgr_mouse(params.substr(1), final_byte, consumed);

  std::size_t count = 0;
  const auto values = numbers(params, &count);
  if (!values) return Step{consumed};
  const Mods mods = modifiers(count >= 2 ? (*values)[1] : 1);
  if (final_byte == '~') {
    if (count == 1 && (*values)[0] == kPasteStart) {
      pasting_ = true;
      return Step{consumed};
    }
    const std::optional<Key> k = tilde_key((*values)[0]);
    if (!k) return Step{consumed};
    return Step{consumed, true, key(*k, mods)};
  }
  if (final_byte == 'Z') {
    Mods shifted = mods;
    shifted.shift = true;
    return Step{consumed, true, key(Key::Tab, shifted)};
  }
  const std::optional<Key> k = letter_key(final_byte);
  if (!k) return Step{consumed};
  return Step{consumed, true, key(*k, mods)};
}

// Linux console function keys: ESC [ [ A to ESC [ [ E are F1 to F5.
InputParser::Step InputParser::parse_linux_function_key(std::size_t at) const {
  if (at + 3 >= pending_.size()) return Step{};
  const std::uint8_t letter = byte(at + 3);
  if (letter >= 'A' && letter <= 'E') {
    return Step{4, true, key(static_cast<Key>(static_cast<int>(Key::F1) + (letter - 'A')))};
  }
  return Step{letter >= 0x40 && letter <= 0x7E ? 4u : 3u};
}

// SS3 (ESC O): an optional modifier number, then one final letter: arrows, Home, End and
// F1-F4 in the terminal's application mode, and the keypad's keys (Enter, digits, signs).
InputParser::Step InputParser::parse_ss3(std::size_t at) const {
  std::size_t i = at + 2;
  int modifier = 0;
  while (i < pending_.size() && byte(i) >= '0' && byte(i) <= '9') {
    if (i - at > 4) return Step{i - at};
    modifier = modifier * 10 + (byte(i) - '0');
    ++i;
  }
  if (i >= pending_.size()) return Step{};
  const char final_byte = static_cast<char>(byte(i));
  const std::size_t consumed = i + 1 - at;
  if (final_byte < 0x40 || final_byte > 0x7E) return Step{i - at};
  if (final_byte == 'M') return Step{consumed, true, key(Key::Enter)};
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j to ESC O y
  if (final_byte >= 'j' && final_byte <= 'y') {
    return Step{consumed, true, KeyEvent{Key::Char, static_cast<std::uint8_t>(kKeypad[static_cast<std::size_t>(final_byte - 'j')]), {}}};
  }
  if (final_byte == 'X') return Step{consumed, true, KeyEvent{Key::Char, '=', {}}};
  const std::optional<Key> k = letter_key(final_byte);
  if (!k) return Step{consumed};
  return Step{consumed, true, key(*k, modifiers(modifier))};
}

// Legacy mouse (ESC [ M b x y, the X10/normal report): three raw bytes, each its value
// plus 32. b: button in bits 0-1 (3 = released), shift 4, alt 8, ctrl 16, motion 32,
// wheel 64; x and y count cells from 1.
InputParser::Step InputParser::parse_x10_mouse(std::size_t at) {
  if (at + 5 >= pending_.size()) return Step{};
  const int code = byte(at + 3) - 32;
  const int x = byte(at + 4) - 32;
  const int y = byte(at + 5) - 32;
  if (code < 0) return Step{6};
  return mouse_step(code, false, x, y, 6);
}

// SGR mouse (ESC [ < b ; x ; y M, or m for a release; xterm mode 1006): b as in the legacy
// report, x and y in decimal, counting cells from 1.
InputParser::Step InputParser::parse_sgr_mouse(std::string_view params, char final_byte, std::size_t consumed) {
  std::size_t count = 0;
  const auto values = numbers(params, &count);
  if (!values || count != 3 || (final_byte != 'M' && final_byte != 'm')) return Step{consumed};
  return mouse_step((*values)[0], final_byte == 'm', (*values)[1], (*values)[2], consumed);
}

InputParser::Step InputParser::mouse_step(int code, bool released, int x, int y, std::size_t consumed) {
  if (x < 1 || y < 1 || (code & 128) != 0) return Step{consumed};  // off the grid, or buttons 8-11
  const Mods mods{(code & 4) != 0, (code & 16) != 0, (code & 8) != 0};
  const int button = code & 3;
  MouseEvent e{MouseKind::Press, button, x - 1, y - 1, mods, 1};
  if ((code & 64) != 0) {
    // The wheel: 64 up, 65 down (66 and 67 are sideways); it has no release.
    if (released || button > 1) return Step{consumed};
    e.kind = button == 0 ? MouseKind::WheelUp : MouseKind::WheelDown;
    e.button = 0;
  } else if ((code & 32) != 0) {
    if (button == 3) return Step{consumed};  // motion with no button held
    e.kind = MouseKind::Drag;
  } else if (released || button == 3) {
    e.kind = MouseKind::Release;
    if (button == 3) e.button = pressed_button_;
  } else {
    pressed_button_ = button;
  }
  return Step{consumed, true, e};
}

}  // namespace qd::term
