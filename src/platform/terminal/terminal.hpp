#pragma once

#include <cstdint>
#include <optional>

#include "platform/terminal/cell.hpp"
#include "platform/terminal/event.hpp"

namespace qd::term {

// What the toolkit needs of a terminal: draw a grid, deliver events, and lend the
// terminal to a child program for a while.
class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the grid (drawn at the top left); only cells that differ from the last
  // frame need to go out. `cursor` is where the caret stands, if any.
  virtual void present(const Grid& grid, std::optional<Point> cursor) = 0;
  // The row of the grids presented from now on that carries nothing: on a terminal one row
  // shorter than the grid it is left out (RowFold). At first the grid's last row.
  void set_spare_row(int row) { spare_row_ = row; }

  // Waits for the next event. No value means no event will ever come again
  // (the virtual terminal's script has run out).
  virtual std::optional<TimedEvent> next_event() = 0;
  // Whether more input already waits, so that next_event() would give an event at once
  // (the rest of a burst of keys, a paste or a flood of mouse reports).
  virtual bool input_waiting() = 0;
  // The clock of TimedEvent::time_ms, in milliseconds.
  virtual std::uint64_t now_ms() { return 0; }
  // Waits until next_event() would give an event at once or the clock reaches `deadline_ms`,
  // whichever comes first; true for an event. A terminal without a clock has an event always.
  virtual bool wait_until(std::uint64_t /*deadline_ms*/) { return true; }

  // Gives the terminal back in its normal mode so a child program can use it ...
  virtual void suspend() = 0;
  // ... and takes it back afterwards, restoring every mode and redrawing everything.
  virtual void resume() = 0;
  // Sets every mode anew and draws every cell again, whatever the terminal shows now (other
  // output may have been written over the screen).
  virtual void repaint() = 0;

  virtual void beep() = 0;

  // The terminal device a child program may be given, or -1 when there is none.
  virtual int tty_fd() const { return -1; }

  // While the terminal is lent: a descriptor that becomes readable when a signal has come,
  // or -1 ...
  virtual int signal_fd() const { return -1; }
  // ... and the signal among those come that asks the program to end (SIGINT, SIGTERM or
  // SIGHUP from outside), if any. The others are answered once the terminal is taken back;
  // after a quit signal, next_event() gives its QuitEvent.
  virtual std::optional<int> take_quit_signal() { return std::nullopt; }
  // ... and whether SIGTSTP came from outside, asking the program to stop; taken, it is not
  // answered again when the terminal is taken back.
  virtual bool take_stop_request() { return false; }
  // Whether the terminal has gone (hung up, the window closed); next_event() then gives a
  // QuitEvent.
  virtual bool hung_up() { return false; }

 protected:
  // The spare row of a grid of `rows` rows.
  int spare_row(int rows) const { return spare_row_ ? *spare_row_ : rows - 1; }

 private:
  std::optional<int> spare_row_;
};

}  // namespace qd::term
