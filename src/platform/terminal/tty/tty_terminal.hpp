#pragma once

#include <termios.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/tty/crash_restore.hpp"
#include "platform/terminal/input_parser.hpp"
#include "platform/terminal/row_fold.hpp"
#include "platform/terminal/tty/output_path.hpp"
#include "platform/terminal/tty/screen_writer.hpp"
#include "platform/terminal/tty/signal_pipe.hpp"
#include "platform/terminal/terminal.hpp"

namespace qd::term {

// The real terminal on standard input and output, described by terminfo and drawn by a
// ScreenWriter: raw mode, the alternate screen, sixteen colours (or fewer), SGR mouse
// reports, bracketed paste. Keys are read as bytes from the terminal and decoded by
// InputParser, a sequence allowed to pause for ESCDELAY. SIGWINCH becomes a ResizeEvent; SIGTERM, SIGHUP and SIGINT become a
// QuitEvent; Ctrl+Z and SIGTSTP stop the program with the terminal given back; whenever it
// is continued (after SIGSTOP too) it takes the terminal back and redraws, and in the
// background it waits, stopped by SIGTTOU, until the shell brings it to the foreground, or
// a quit signal (bash's `kill %1`) ends it there without touching the terminal. The
// terminal is taken back from a child with every mode it may have left reset. One row shorter
// than the grid, the terminal shows it without its spare row (RowFold); smaller still, a
// notice shows and no input reaches the caller. The
// terminal is given back on destruction, at exit() and on every fatal signal. One at a time
// per process.
class TtyTerminal final : public Terminal {
 public:
  struct Opened {
    std::unique_ptr<TtyTerminal> terminal;
    std::string error;  // one line, when there is no terminal
  };
  // Takes over the terminal; none, and the reason, when there is none to draw on: standard
  // input or output is not a terminal, or TERM is unset, unknown or too simple (dumb).
  // The locale (set by the caller) decides between UTF-8 glyphs and ACS line drawing.
  static Opened open();
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  void present(const Grid& grid, std::optional<Point> cursor) override;
  // After a QuitEvent every later call returns a QuitEvent again.
  std::optional<TimedEvent> next_event() override;
  // Events already decoded, or bytes already come from the terminal.
  bool input_waiting() override;
  std::uint64_t now_ms() override;
  bool wait_until(std::uint64_t deadline_ms) override;
  void suspend() override;
  // In the background, the terminal is taken back only when the next event is wanted.
  void resume() override;
  void repaint() override;
  void beep() override;

  // The terminal's file descriptor, for handing the terminal's foreground to a child.
  int tty_fd() const override;
  int signal_fd() const override { return signals_->fd(); }
  std::optional<int> take_quit_signal() override;
  bool take_stop_request() override;
  bool hung_up() override;

 private:
  TtyTerminal() = default;
  bool start(const char* term, std::string& error);
  void restore();
  static void restore_at_exit();

  void draw();
  void show_size_notice();
  // Hand out_ to the way out and empty it: mode changes are always sent, a frame may be
  // dropped when the terminal falls behind.
  void send_modes();
  void send_frame();
  void limit_backlog();  // to a few frames of the present size
  void drain_before_hand_over();

  // Waits for input, a signal or room for output, at most `most_ms` (-1: no limit) unless a
  // key sequence is half read, whose own wait then holds.
  void wait_for_input(int most_ms = -1);
  void read_input();
  // What the terminal holds when it is handed over was typed or clicked at the panel: it is
  // read here, so that neither a child nor the shell gets it. Mouse reports (the rest of the
  // click just handled) are dropped; keys are kept for the panel when `keep_keys`.
  void take_waiting_input(bool keep_keys);
  // `continued_here`: the program has just come back from its own stop.
  void take_signals(const std::vector<int>& signals, bool continued_here = false);
  void stop_process();
  // Takes the terminal back from the shell or a child once the job is in the foreground,
  // dropping the input a child left unread.
  void take_back();
  // Whether this process's group is the terminal's foreground (or the terminal has none),
  // so that setting its modes or writing to it stops nothing and shows nothing to the shell.
  bool in_foreground() const;
  // Waits, stopped, until the job is in the foreground; false when a quit signal came
  // meanwhile, which ends the program from the background.
  bool wait_for_foreground();
  void leave_screen();
  void enter_screen();
  void update_size();
  void queue(Event e);

  std::vector<std::function<void()>> undo_;  // run in reverse by restore()
  termios original_{};
  termios raw_{};
  std::unique_ptr<SignalPipe> signals_;
  std::unique_ptr<CrashRestore> crash_restore_;
  std::optional<ScreenWriter> writer_;
  std::unique_ptr<OutputPath> output_;
  std::string out_;
  bool redraw_when_drained_ = false;  // frames were dropped: the screen is drawn whole next
  InputParser parser_{true};
  int escape_wait_ms_ = 0;  // how long a sequence may pause (from ESCDELAY)

  int width_ = 0;  // of the terminal
  int height_ = 0;
  Size terminfo_size_;  // lines and cols, for a kernel that reports 0 x 0
  Grid wanted_;  // the last grid presented
  std::optional<Point> cursor_;
  bool showing_notice_ = false;
  std::optional<RowFold> fold_;  // while the terminal is one row shorter than the grid
  bool suspended_ = false;  // the terminal is given back: the shell's modes, no program screen
  bool lent_ = false;       // ... and a child program has it

  std::vector<int> held_signals_;  // came while the terminal was lent, answered after
  std::deque<TimedEvent> events_;
  std::optional<int> quit_signal_;
};

}  // namespace qd::term
