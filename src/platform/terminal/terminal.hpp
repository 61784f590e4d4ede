#pragma once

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

  // Waits for the next event. No value means no event will ever come again
  // (the virtual terminal's script has run out).
  virtual std::optional<TimedEvent> next_event() = 0;

  // Gives the terminal back in its normal mode so a child program can use it ...
  virtual void suspend() = 0;
  // ... and takes it back afterwards, restoring every mode and redrawing everything.
  virtual void resume() = 0;

  virtual void beep() = 0;

  // The terminal device a child program may be given, or -1 when there is none.
  virtual int tty_fd() const { return -1; }
};

}  // namespace qd::term
