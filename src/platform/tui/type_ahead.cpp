#include "platform/tui/type_ahead.hpp"

namespace qd::tui {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

char type_ahead_key(const term::KeyEvent& k) {
  if (k.key != term::Key::Char || k.mods.ctrl || k.mods.alt || k.ch <= ' ' || k.ch >= 0x7F) return 0;
  return static_cast<char>(k.ch);
}

bool starts_with_key(std::string_view entry, char key) { return !entry.empty() && fold(entry.front()) == fold(key); }

}  // namespace qd::tui
