#pragma once

#include <string_view>

#include "platform/terminal/event.hpp"

namespace qd::tui {

// The key a list jumps by: a printable ASCII character typed without Ctrl or Alt (not the
// blank); 0 for any other key.
char type_ahead_key(const term::KeyEvent& k);

// True when `entry` begins with `key`, a-z and A-Z alike.
bool starts_with_key(std::string_view entry, char key);

// The entry after `from` that begins with `key`, wrapping round the `count` entries, `from`
// itself last (-1 starts at the first); -1 when none does. `entry(i)` gives entry i's text.
template <class Entry>
int next_entry_starting_with(char key, int from, int count, const Entry& entry) {
  if (from < -1 || from >= count) from = -1;
  for (int step = 1; step <= count; ++step) {
    const int index = (from + step) % count;
    if (starts_with_key(entry(index), key)) return index;
  }
  return -1;
}

}  // namespace qd::tui
