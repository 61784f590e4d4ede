#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/terminal/event.hpp"

namespace qd::tui {

// The key a list jumps by: a printable ASCII character typed without Ctrl or Alt (not the
// blank); 0 for any other key.
char type_ahead_key(const term::KeyEvent& k);

// True when `entry` begins with `prefix`, a-z and A-Z alike, any other byte as it is.
bool starts_with_prefix(std::string_view entry, std::string_view prefix);

// The entry after `from` that begins with `prefix`, wrapping round the `count` entries,
// `from` itself last (-1 starts at the first); -1 when none does. `entry(i)` gives entry i's
// text.
template <class Entry>
int next_entry_starting_with(std::string_view prefix, int from, int count, const Entry& entry) {
  if (from < -1 || from >= count) from = -1;
  for (int step = 1; step <= count; ++step) {
    const int index = (from + step) % count;
    if (starts_with_prefix(entry(index), prefix)) return index;
  }
  return -1;
}

// Finding a list's entry by the letters typed. Letters typed within kPauseMs of each other
// make one prefix, and the entry is the first from the current one on that begins with it;
// a letter after a pause starts a new prefix at the entry after the current one. The same
// letter typed again and again steps on through the entries that begin with it. A letter
// that no entry's prefix goes on with is left out of the prefix.
class TypeAhead {
 public:
  static constexpr std::uint64_t kPauseMs = 1000;
  // Milliseconds of a steady clock, for the pause between letters; tests may replace it.
  static std::uint64_t (*clock)();

  // The entry to move to for `key` typed now, with `current` under the bar; -1 for none.
  template <class Entry>
  int find(char key, int current, int count, const Entry& entry) {
    const std::uint64_t now = clock();
    const bool goes_on = !prefix_.empty() && now - typed_ <= kPauseMs;
    typed_ = now;
    if (!goes_on || repeats(key)) {
      prefix_.assign(1, key);
      return next_entry_starting_with(prefix_, current, count, entry);
    }
    const std::string longer = prefix_ + key;
    const int found = next_entry_starting_with(longer, current - 1, count, entry);
    if (found >= 0) prefix_ = longer;
    return found;
  }
  // A key other than a letter ends the prefix.
  void forget() { prefix_.clear(); }

 private:
  // The prefix is one letter, and `key` is that letter in either case.
  bool repeats(char key) const;

  std::string prefix_;
  std::uint64_t typed_ = 0;
};

}  // namespace qd::tui
