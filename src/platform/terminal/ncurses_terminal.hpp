#pragma once

#include <termios.h>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/crash_restore.hpp"
#include "platform/terminal/input_parser.hpp"
#include "platform/terminal/screen_shift.hpp"
#include "platform/terminal/signal_pipe.hpp"
#include "platform/terminal/terminal.hpp"

struct screen;   // ncurses' SCREEN and WINDOW, kept out of this header
struct _win_st;

namespace qd::term {

// The real terminal on standard input and output, drawn through ncurses: raw mode, the
// alternate screen, sixteen colours (or fewer), SGR mouse reports, bracketed paste. Keys are
// read as bytes from the terminal and decoded by InputParser, a sequence allowed to pause
// for ESCDELAY. SIGWINCH becomes a ResizeEvent; SIGTERM, SIGHUP and SIGINT become a
// QuitEvent; Ctrl+Z and SIGTSTP stop the program with the terminal given back; whenever it
// is continued (after SIGSTOP too) it takes the terminal back and redraws. While the
// terminal is too small for the grid, a notice shows and no input reaches the caller. The
// terminal is given back on destruction, at exit() and on every fatal signal. One at a time
// per process.
class NcursesTerminal final : public Terminal {
 public:
  struct Opened {
    std::unique_ptr<NcursesTerminal> terminal;
    std::string error;  // one line, when there is no terminal
  };
  // Takes over the terminal; none, and the reason, when there is none to draw on: standard
  // input or output is not a terminal, or TERM is unset, unknown or too simple (dumb).
  // The locale (set by the caller) decides between UTF-8 glyphs and ACS line drawing.
  static Opened open();
  ~NcursesTerminal() override;
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  void present(const Grid& grid, std::optional<Point> cursor) override;
  // After a QuitEvent every later call returns a QuitEvent again.
  std::optional<TimedEvent> next_event() override;
  void suspend() override;
  void resume() override;
  void beep() override;

  // The terminal's file descriptor, for handing the terminal's foreground to a child.
  int tty_fd() const override;
  int signal_fd() const override { return signals_->fd(); }
  std::optional<int> take_quit_signal() override;
  bool hung_up() override;

 private:
  NcursesTerminal();
  bool start(const char* term, std::string& error);
  void restore();
  static void restore_at_exit();

  void draw();
  // Lets the terminal shift cells that only moved sideways within a row since the last frame
  // (an insert or a delete, a sideways scroll), where its terminfo entry can, and marks that
  // in shown_, so that only the cells that still differ are written.
  void move_content();
  void shift_cells(int y, const CellShift& shift);
  void shift_window_row(_win_st* window, int y, const CellShift& shift);
  void move_cursor(int y, int x);
  void put_repeated(const char* with_count, const char* single, int count);
  // Hands ncurses the cells of row y from first to last, a few hundred to a call.
  void draw_cells(int y, int first, int last);
  struct Look {
    unsigned attributes = 0;  // attr_t
    short pair = 0;
    bool known = false;
  };
  const Look& look(Colour fg, Colour bg);
  void show_size_notice();
  short colour_pair(int fg, int bg);

  void wait_for_input();
  void read_input();
  // `continued_here`: the program has just come back from its own stop.
  void take_signals(const std::vector<int>& signals, bool continued_here = false);
  void stop_process();
  void retake();
  void leave_screen();
  void enter_screen();
  void update_size();
  void queue(Event e);

  std::vector<std::function<void()>> undo_;  // run in reverse by restore()
  termios original_{};
  screen* screen_ = nullptr;
  std::unique_ptr<SignalPipe> signals_;
  std::unique_ptr<CrashRestore> crash_restore_;
  InputParser parser_{true};
  int escape_wait_ms_ = 0;  // how long a sequence may pause (from ESCDELAY)
  bool utf8_ = true;
  int colours_ = 0;
  std::array<short, 256> pairs_{};  // by ANSI foreground * 16 + background; 0 = none yet
  short next_pair_ = 1;
  std::array<Look, 256> looks_{};  // by foreground * 16 + background, as Cell has them

  int width_ = 0;  // of the terminal
  int height_ = 0;
  Grid wanted_;  // the last grid presented
  std::optional<Point> cursor_;
  Grid shown_;   // what the terminal shows of it
  // The terminal's own ways of shifting cells (terminfo strings; null when it has none).
  struct {
    const char* place = nullptr;           // cup
    const char* column = nullptr;          // hpa
    const char* save_cursor = nullptr;     // sc, with rc
    const char* restore_cursor = nullptr;  // rc
    const char* insert_chars = nullptr;   // ich
    const char* insert_char = nullptr;    // ich1
    const char* delete_chars = nullptr;   // dch
    const char* delete_char = nullptr;    // dch1
  } moves_;
  bool can_shift_cells_ = false;
  // Where the terminal's cursor stands, as ncurses left it after the last update.
  int cursor_y_ = -1;
  int cursor_x_ = -1;
  bool repaint_ = true;       // draw every cell, not only the changed ones
  bool clear_screen_ = true;  // the terminal's screen is unknown: clear it first
  bool showing_notice_ = false;
  bool suspended_ = false;
  bool left_ = false;  // curses mode was left (for a child or a stop) and not entered again

  std::vector<int> held_signals_;  // came while the terminal was lent, answered after
  std::deque<TimedEvent> events_;
  std::optional<int> quit_signal_;
};

}  // namespace qd::term
