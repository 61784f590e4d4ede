#include "platform/terminal/tty/writer_costs.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace qd::term {
namespace {

// The count and place the strings are measured with, as curses' optimiser measures them.
constexpr int kTypical = 23;
// rep as xterm has it: the glyph, then REP with one less than the count.
constexpr std::string_view kGlyphFirst = "%p1%c";
constexpr std::string_view kAnsiRepeat = "\x1b[%p2%{1}%-%db";

int length_of(const std::string& capability, int first, int second = 0) {
  std::string out;
  append_expanded(out, capability, first, second);
  return static_cast<int>(out.size());
}

// The single form where there is one, else the counted form with a count of one.
int one_of(const std::string& single, const std::string& counted) {
  if (!single.empty()) return static_cast<int>(single.size());
  std::string out;
  append_counted(out, counted, 1);
  return static_cast<int>(out.size());
}

}  // namespace

WriterCosts writer_costs(const TerminalCapabilities& caps, bool scroll_by_lines) {
  const int place = length_of(caps.place, kTypical, kTypical);
  // Along a row: a column address or a count of steps right, else a place.
  int along = place;
  if (!caps.column.empty()) along = std::min(along, length_of(caps.column, kTypical));
  if (!caps.right.empty()) along = std::min(along, length_of(caps.right, kTypical));
  WriterCosts costs;
  costs.skip_run = along;
  costs.erase_run = (caps.erase_cells.empty() ? place : length_of(caps.erase_cells, kTypical)) + along;
  costs.shift_setup = one_of(caps.insert_char, caps.insert_chars) + one_of(caps.delete_char, caps.delete_chars) + along;
  if (scroll_by_lines) {
    // Deleting at the top and inserting at the bottom, each after a place.
    costs.scroll_setup = 2 * place + one_of(caps.delete_row, caps.delete_rows) + one_of(caps.insert_row, caps.insert_rows);
  } else {
    // The region set and set back, a place on its edge and one scroll.
    costs.scroll_setup = 2 * length_of(caps.scroll_region, kTypical, kTypical) + place +
                         one_of(caps.scroll_up_one, caps.scroll_up);
  }
  const std::string_view rep = caps.repeat;
  if (rep.starts_with(kGlyphFirst) && rep.size() > kGlyphFirst.size()) {
    std::string tail;
    append_repeat(tail, caps.repeat, kTypical);
    costs.repeat = static_cast<int>(tail.size());
  }
  return costs;
}

void append_repeat(std::string& out, const std::string& repeat, int count) {
  const std::string_view tail = std::string_view(repeat).substr(kGlyphFirst.size());
  if (tail == kAnsiRepeat) {
    char digits[16];
    out += "\x1b[";
    out.append(digits, std::to_chars(digits, digits + sizeof digits, count - 1).ptr);
    out += 'b';
  } else {
    append_expanded(out, std::string(tail), 0, count);
  }
}

}  // namespace qd::term
