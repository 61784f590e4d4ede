/*
 * Plans a cursor move by building candidate byte strings and keeping the shortest. plan() starts
 * with the absolute place, which needs no known start, then tries row moves, each followed by the
 * cheapest move column_move() finds. The buffers are members overwritten by later calls, which is
 * why the returned reference does not outlast the next plan().
 */
#include "platform/terminal/tty/cursor_planner.hpp"

namespace qd::term {
namespace {

constexpr std::string_view kAnsiPlace = "\x1b[%i%p1%d;%p2%dH";

}  // namespace

CursorPlanner::CursorPlanner(const TerminalCapabilities& caps)
    : place_(caps.place),
      column_(caps.column),
      row_(caps.row),
      right_(caps.right),
      left_(caps.left),
      left_one_(caps.left_one),
      down_one_(caps.down_one),
      line_start_(caps.line_start) {}

const std::string& CursorPlanner::plan(const CursorPlace& from, int y, int x, bool line_feed_safe) {
  best_.clear();
  // The column is dropped only for this exact form: row 4, column 0 takes ESC [ 5 H, four bytes,
  // instead of the six of ESC [ 5 ; 1 H.
  if (x == 0 && place_ == kAnsiPlace) {
    // ESC [ row H: a column left out is the first (ECMA-48's default).
    best_ = "\x1b[";
    best_ += std::to_string(y + 1);
    best_ += 'H';
  } else {
    append_expanded(best_, place_, y, x);
  }
  if (!from.known()) return best_;
  const auto consider = [&](std::string_view row_move, int from_x, bool pending) {
    scratch_.assign(row_move);
    if (!column_move(from_x, x, pending, scratch_)) return;
    // A tie keeps the earlier candidate; swapping keeps the room of both buffers.
    if (scratch_.size() < best_.size()) best_.swap(scratch_);
  };
  if (from.y == y) {
    // With the cursor already in place and no wrap pending, the move is empty and nothing needs
    // writing.
    consider({}, from.x, from.wrap_pending);
    return best_;
  }
  if (!row_.empty()) {
    row_move_.clear();
    append_expanded(row_move_, row_, y);
    consider(row_move_, from.x, from.wrap_pending);
  }
  if (y == from.y + 1 && line_feed_safe) {
    // A line feed right after the last column may be swallowed (xenl): a carriage return
    // goes first there.
    if (!from.wrap_pending) consider(down_one_, from.x, false);
    // The carriage return leaves the cursor in column 0 with no wrap pending, so the column move
    // counts from there.
    if (!line_start_.empty()) {
      row_move_.assign(line_start_);
      row_move_ += down_one_;
      consider(row_move_, 0, false);
    }
  }
  return best_;
}

bool CursorPlanner::column_move(int from, int to, bool pending, std::string& s) {
  // A pending wrap needs a move even to the same column.
  if (from == to && !pending) return true;
  const std::size_t start = s.size();
  std::size_t best = std::string::npos;
  std::string& candidate = candidate_;
  const auto keep = [&] {
    if (!candidate.empty() && candidate.size() < best) {
      best = candidate.size();
      s.resize(start);
      s += candidate;
    }
  };
  if (to == 0 && !line_start_.empty()) {
    candidate.assign(line_start_);
    keep();
  }
  if (!column_.empty()) {
    candidate.clear();
    append_expanded(candidate, column_, to);
    keep();
  }
  if (!pending && to > from && !right_.empty()) {
    candidate.clear();
    append_counted(candidate, right_, to - from);
    keep();
  }
  if (!pending && to < from) {
    const int n = from - to;
    // With a one-byte step, three steps beat the four bytes of ESC [ 3 D; at five the counted move
    // is shorter.
    if (n <= 4 && !left_one_.empty()) {
      candidate.clear();
      for (int i = 0; i < n; ++i) candidate += left_one_;
      keep();
    }
    if (!left_.empty()) {
      candidate.clear();
      append_counted(candidate, left_, n);
      keep();
    }
  }
  return best != std::string::npos;
}

}  // namespace qd::term
