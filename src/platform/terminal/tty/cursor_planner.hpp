#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/tty/terminfo.hpp"

namespace qd::term {

// Where the terminal's cursor is, as the bytes written so far leave it.
struct CursorPlace {
  int y = -1;  // -1: unknown
  int x = -1;
  bool wrap_pending = false;  // the last column was written: only absolute moves are sure
  bool known() const { return y >= 0 && x >= 0; }
};

// Finds the shortest of the ways the terminal offers to move the cursor: an absolute place,
// or a row and then a column (absolute, or a few steps), or a line feed.
class CursorPlanner {
 public:
  explicit CursorPlanner(const TerminalCapabilities& caps);

  // The bytes that take the cursor from `from` to row `y`, column `x`; valid until the next
  // call. `line_feed_safe`: a line feed from `from` moves down without scrolling.
  const std::string& plan(const CursorPlace& from, int y, int x, bool line_feed_safe);
  bool has_line_feed() const { return !down_one_.empty(); }

 private:
  // Appends the shortest move within a row from column `from` to `to`; false when there is
  // no sure one. After the last column was written (`pending`) only absolute moves are sure.
  bool column_move(int from, int to, bool pending, std::string& s);

  std::string place_;
  std::string column_;
  std::string row_;
  std::string right_;
  std::string left_;
  std::string left_one_;
  std::string down_one_;
  std::string line_start_;
  // Room for the moves being compared, kept to spare allocations.
  std::string best_;
  std::string scratch_;
  std::string row_move_;
  std::string candidate_;
};

}  // namespace qd::term
