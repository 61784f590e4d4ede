/*
 * Checks type-ahead in lists at three levels: the search for the next entry with a given
 * beginning, the TypeAhead object that gathers typed letters into a prefix, and the filter that
 * decides which key events count as letters. The search takes the entries as a count and a
 * callback, so plain string vectors stand in for a list. The prefix tests depend on time and swap
 * the shared static clock for a fake one.
 */
#include "platform/tui/type_ahead.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

// The search starts after `from` and comes to `from` itself last, so a sole match returns its own
// index and -1 means no match. The empty entry must simply never match.
TEST(TypeAhead, NextEntryBeginningWithTheLetterWrappingRound) {
  const std::vector<std::string> entries = {"Avocado", "apple", "banana", "", "cherry", "_x", "1st"};
  const auto entry = [&](int i) { return std::string_view(entries[static_cast<std::size_t>(i)]); };
  const int count = static_cast<int>(entries.size());
  const struct {
    char key;
    int from, next;
  } cases[] = {
      {'a', -1, 0}, {'a', 0, 1}, {'A', 1, 0},  // case-blind, the same letter moves on, wrapping
      {'c', 4, 4},  // the only one: back to itself
      {'b', 5, 2},  {'z', 2, -1}, {'_', 0, 5}, {'1', 6, 6},
      {'a', 99, 0},  // a highlight beyond the entries starts at the first
  };
  for (const auto& c : cases)
    EXPECT_EQ(next_entry_starting_with(std::string_view(&c.key, 1), c.from, count, entry), c.next) << c.key << " from " << c.from;
  // An empty list gives -1, whatever the callback could return.
  EXPECT_EQ(next_entry_starting_with("a", -1, 0, entry), -1);
}

std::uint64_t fake_now = 0;
// A plain function reading a global, because TypeAhead::clock is set to a function that takes no
// arguments.
std::uint64_t fake_clock() { return fake_now; }

// Letters typed at the given times (ms), starting from the entry `from`, and the entry under
// the bar after each; a list of POV-Ray's advanced scenes and a few other names.
TEST(TypeAhead, LettersWithinAPauseMakeOnePrefix) {
  const std::vector<std::string> entries = {"abyss.pov",  "Wallstucco.pov", "whiltile.pov", "wineglass.pov",
                                            "woodbox.pov", "WOODS.POV",      "_x.pov",       "_X1.pov"};
  const auto entry = [&](int i) { return std::string_view(entries[static_cast<std::size_t>(i)]); };
  const int count = static_cast<int>(entries.size());
  const struct {
    const char* what;
    int from;
    std::vector<std::pair<char, std::uint64_t>> typed;
    // One index for each typed letter. In the second case W, O, o, d, s build "woods": "wo", "woo"
    // and "wood" all keep entry 4, and the s moves on to entry 5.
    std::vector<int> after;
  } cases[] = {
      {"wo finds woodbox", 0, {{'w', 0}, {'o', 300}}, {1, 4}},
      {"case-blind", 0, {{'W', 0}, {'O', 300}, {'o', 600}, {'d', 900}, {'s', 1200}}, {1, 4, 4, 4, 5}},
      {"w w steps as before", 0, {{'w', 0}, {'w', 200}, {'w', 400}, {'w', 600}, {'w', 800}}, {1, 2, 3, 4, 5}},
      {"w w then o: the prefix wo from there on", 0, {{'w', 0}, {'w', 200}, {'o', 400}}, {1, 2, 4}},
      {"a pause starts a new prefix", 0, {{'w', 0}, {'o', 1001}}, {1, 1}},
      {"a pause, then the same letter steps on", 0, {{'w', 0}, {'w', 5000}}, {1, 2}},
      {"a letter nothing goes on with is left out", 0, {{'w', 0}, {'z', 100}, {'o', 200}}, {1, 1, 4}},
      {"from the current entry on, wrapping", 5, {{'w', 0}, {'i', 100}}, {1, 3}},
      {"other bytes exactly, letters either case", 0, {{'_', 0}, {'X', 100}, {'1', 200}}, {6, 6, 7}},
      {"no highlight yet", -1, {{'a', 0}, {'b', 100}}, {0, 0}},
  };
  // The clock is shared by every TypeAhead, so it is put back after the loop for later tests in
  // the same process.
  const auto saved = TypeAhead::clock;
  TypeAhead::clock = fake_clock;
  for (const auto& c : cases) {
    TypeAhead typed;
    int at = c.from;
    std::vector<int> after;
    for (const auto& [key, time] : c.typed) {
      fake_now = 1000000 + time;
      // A negative result leaves the bar where it was. With o typed 1001 ms after w, the prefix is
      // a new "o", no entry begins with it, and the bar stays on 1.
      if (const int next = typed.find(key, at, count, entry); next >= 0) at = next;
      after.push_back(at);
    }
    EXPECT_EQ(after, c.after) << c.what;
  }
  TypeAhead::clock = saved;
}

TEST(TypeAhead, OnlyPrintableCharactersTypedAlone) {
  // A result of 0 means the key is no type-ahead letter. The first modifier flag is allowed;
  // either of the other two rules the key out.
  const struct {
    KeyEvent key;
    char letter;
  } cases[] = {
      {KeyEvent{Key::Char, 'g'}, 'g'},   {KeyEvent{Key::Char, 'G', {true, false, false}}, 'G'},
      {KeyEvent{Key::Char, '~'}, '~'},   {KeyEvent{Key::Char, ' '}, 0},
      {KeyEvent{Key::Char, 0x7F}, 0},    {KeyEvent{Key::Char, 0xC3}, 0},
      {KeyEvent{Key::Char, 'g', {false, true, false}}, 0}, {KeyEvent{Key::Char, 'g', {false, false, true}}, 0},
      {KeyEvent{Key::Enter}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(type_ahead_key(c.key), c.letter) << int(c.key.ch);
}

}  // namespace
}  // namespace qd::tui
