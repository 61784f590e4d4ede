#include "platform/tui/type_ahead.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qd::tui {
namespace {

using term::Key;
using term::KeyEvent;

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
    EXPECT_EQ(next_entry_starting_with(c.key, c.from, count, entry), c.next) << c.key << " from " << c.from;
  EXPECT_EQ(next_entry_starting_with('a', -1, 0, entry), -1);
}

TEST(TypeAhead, OnlyPrintableCharactersTypedAlone) {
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
