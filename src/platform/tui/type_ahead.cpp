/*
 * Reduces key events to the letters a list jumps by, and compares them with entries in either
 * ASCII case.
 */
#include "platform/tui/type_ahead.hpp"

#include "platform/tui/steady_clock.hpp"

namespace qd::tui {

namespace {

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::uint64_t (*TypeAhead::clock)() = steady_ms;

char type_ahead_key(const term::KeyEvent& k) {
  // The bounds keep k.ch within ASCII, so the cast below loses nothing.
  if (k.key != term::Key::Char || k.mods.ctrl || k.mods.alt || k.ch <= ' ' || k.ch >= 0x7F) return 0;
  return static_cast<char>(k.ch);
}

bool starts_with_prefix(std::string_view entry, std::string_view prefix) {
  if (entry.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (fold(entry[i]) != fold(prefix[i])) return false;
  // An empty prefix matches no entry, not all of them.
  return !prefix.empty();
}

bool TypeAhead::repeats(char key) const { return prefix_.size() == 1 && fold(prefix_[0]) == fold(key); }

}  // namespace qd::tui
