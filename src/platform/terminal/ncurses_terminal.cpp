#include "platform/terminal/ncurses_terminal.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/cp437.hpp"
#include "platform/terminal/escape_delay.hpp"
#include "platform/terminal/ncurses_terminal_type.hpp"
#include "platform/terminal/terminal_style.hpp"
#include "platform/text/characters.hpp"

namespace qd::term {
namespace {

// xterm input modes: 1000 reports mouse presses and releases, 1002 also motion while a
// button is held, 1006 sends the reports in the SGR form, 2004 marks pasted text (bracketed
// paste). Off in the reverse order.
constexpr std::string_view kInputModesOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
constexpr std::string_view kInputModesOff = "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Modes a child program may have left on that would flood the input: any-motion reports.
constexpr std::string_view kChildModesOff = "\x1b[?1003l";
// What a fatal signal writes: input modes off, leave the alternate screen, cursor on,
// attributes off.
constexpr std::string_view kCrashReset =
    "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?1049l\x1b[?25h\x1b[0m";

// The pause inside a paste after which the text that came counts as the whole paste: a long
// paste comes in many reads, but a lost end mark must not swallow the keys for good.
constexpr int kPasteTimeoutMs = 2000;

NcursesTerminal* g_instance = nullptr;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::uint64_t now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

chtype line_character(LineGlyph line) {
  switch (line) {
    case LineGlyph::Horizontal: return ACS_HLINE;
    case LineGlyph::Vertical: return ACS_VLINE;
    case LineGlyph::TopLeft: return ACS_ULCORNER;
    case LineGlyph::TopRight: return ACS_URCORNER;
    case LineGlyph::BottomLeft: return ACS_LLCORNER;
    case LineGlyph::BottomRight: return ACS_LRCORNER;
    case LineGlyph::TeeRight: return ACS_LTEE;
    case LineGlyph::TeeLeft: return ACS_RTEE;
    case LineGlyph::TeeDown: return ACS_TTEE;
    case LineGlyph::TeeUp: return ACS_BTEE;
    case LineGlyph::Cross: return ACS_PLUS;
    case LineGlyph::Shade: return ACS_CKBOARD;
    case LineGlyph::Block: return ACS_BLOCK;
    case LineGlyph::Diamond: return ACS_DIAMOND;
    case LineGlyph::Bullet: return ACS_BULLET;
    case LineGlyph::Degree: return ACS_DEGREE;
    case LineGlyph::PlusMinus: return ACS_PLMINUS;
    case LineGlyph::LessEqual: return ACS_LEQUAL;
    case LineGlyph::GreaterEqual: return ACS_GEQUAL;
    case LineGlyph::Pi: return ACS_PI;
    case LineGlyph::Pound: return ACS_STERLING;
    case LineGlyph::ArrowUp: return ACS_UARROW;
    case LineGlyph::ArrowDown: return ACS_DARROW;
    case LineGlyph::ArrowLeft: return ACS_LARROW;
    case LineGlyph::ArrowRight: return ACS_RARROW;
    case LineGlyph::None: break;
  }
  return ' ';
}

// A string capability of the terminal; null when it has none.
const char* terminfo_string(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0' ? nullptr : value;
}

// The least a shift must save, in cells not written, to be worth its control sequences.
constexpr int kShiftMinSaving = 8;
constexpr std::size_t kMaxShiftedRows = 2;

}  // namespace

NcursesTerminal::NcursesTerminal() = default;

NcursesTerminal::Opened NcursesTerminal::open() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return {nullptr, "standard input and output must be a terminal"};
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return {nullptr, "TERM is not set: the terminal type is unknown"};
  if (g_instance != nullptr) return {nullptr, "the terminal is already in use"};
  std::unique_ptr<NcursesTerminal> terminal(new NcursesTerminal());
  std::string error;
  if (!terminal->start(term, error)) return {nullptr, error};  // the destructor undoes what was done
  return {std::move(terminal), ""};
}

bool NcursesTerminal::start(const char* term, std::string& error) {
  g_instance = this;
  const int fd = tty_fd();
  if (tcgetattr(fd, &original_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  undo_.emplace_back([this, fd] { tcsetattr(fd, TCSADRAIN, &original_); });

  // Caught before ncurses starts, so that it installs no handlers of its own.
  signals_ = SignalPipe::open({SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT}, error);
  if (!signals_) return false;
  undo_.emplace_back([this] { signals_.reset(); });

  utf8_ = text::utf8_locale();
  parser_ = InputParser(utf8_);
  escape_wait_ms_ = escape_wait_ms(escape_delay_ms(std::getenv("ESCDELAY")));
  if (auto problem = terminal_type_problem(term, STDOUT_FILENO)) {
    error = std::move(*problem);
    return false;
  }
  use_tioctl(TRUE);  // the size comes from the terminal, not from stale LINES and COLUMNS
  screen_ = newterm(term, stdout, stdin);
  if (screen_ == nullptr) {
    error = std::string("the terminal type \"") + term +
            "\" (TERM) is unknown or cannot run a full-screen program";
    return false;
  }
  undo_.emplace_back([this] {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
  });

  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are read as bytes, not through curses
  typeahead(-1);          // never cut a screen update short because input is waiting
  // Until the screen has once been left and entered again, ncurses writes its output out
  // after every cursor move, so an update of many rows would go out in as many writes.
  // Leaving and entering it now, before anything is drawn, makes each update one write;
  // before colours start, so that entering sends no reset of the terminal's palette.
  endwin();
  doupdate();
  if (has_colors()) {
    start_color();
    // Pair 0 is the terminal's own colours, so the reset after each update is one sgr0.
    use_default_colors();
    colours_ = COLORS;
  }
  def_prog_mode();

  write_all(STDOUT_FILENO, kInputModesOn);
  undo_.emplace_back([] { write_all(STDOUT_FILENO, kInputModesOff); });

  crash_restore_ = std::make_unique<CrashRestore>(fd, original_, kCrashReset);
  undo_.emplace_back([this] { crash_restore_.reset(); });

  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;

  getmaxyx(stdscr, height_, width_);
  curs_set(0);
  moves_.place = terminfo_string("cup");
  moves_.column = terminfo_string("hpa");
  moves_.save_cursor = terminfo_string("sc");
  moves_.restore_cursor = moves_.save_cursor ? terminfo_string("rc") : nullptr;
  if (!moves_.restore_cursor) moves_.save_cursor = nullptr;
  moves_.insert_chars = terminfo_string("ich");
  moves_.insert_char = terminfo_string("ich1");
  moves_.delete_chars = terminfo_string("dch");
  moves_.delete_char = terminfo_string("dch1");
  can_shift_cells_ = moves_.place && (moves_.insert_chars || moves_.insert_char) && (moves_.delete_chars || moves_.delete_char);
  return true;
}

NcursesTerminal::~NcursesTerminal() { restore(); }

void NcursesTerminal::restore() {
  while (!undo_.empty()) {
    std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
  if (g_instance == this) g_instance = nullptr;
}

void NcursesTerminal::restore_at_exit() {
  if (g_instance != nullptr) g_instance->restore();
}

int NcursesTerminal::tty_fd() const { return STDIN_FILENO; }

void NcursesTerminal::beep() { ::beep(); }

void NcursesTerminal::present(const Grid& grid, std::optional<Point> cursor) {
  wanted_ = grid;
  cursor_ = cursor;
  if (!suspended_) draw();
}

void NcursesTerminal::draw() {
  if (width_ < wanted_.width() || height_ < wanted_.height()) {
    show_size_notice();
    return;
  }
  if (showing_notice_ || shown_.width() != wanted_.width() || shown_.height() != wanted_.height()) {
    showing_notice_ = false;
    repaint_ = true;
  }
  if (clear_screen_) clearok(curscr, TRUE);
  if (repaint_) werase(stdscr);
  if (!repaint_) move_content();
  const int width = wanted_.width();
  for (int y = 0; y < wanted_.height(); ++y) {
    // Each changed row hands ncurses the cells from its first change to its last in one
    // call; the unchanged cells between are the window's own already.
    int first = 0;
    int last = width - 1;
    if (!repaint_) {
      const Cell* want = &wanted_.at(0, y);
      const Cell* have = &shown_.at(0, y);
      while (first < width && want[first] == have[first]) ++first;
      if (first == width) continue;
      while (want[last] == have[last]) --last;
    }
    draw_cells(y, first, last);
  }
  shown_ = wanted_;
  repaint_ = false;
  clear_screen_ = false;
  if (cursor_ && Rect{0, 0, wanted_.width(), wanted_.height()}.contains(*cursor_)) {
    curs_set(1);
    wmove(stdscr, cursor_->y, cursor_->x);
  } else {
    curs_set(0);
  }
  wrefresh(stdscr);
  // An update ends with the terminal's cursor where the window's stands.
  getyx(stdscr, cursor_y_, cursor_x_);
}

void NcursesTerminal::move_content() {
  if (!can_shift_cells_) return;
  // An edit changes a row or two. A change of more rows (text scrolled up or down, a page, a
  // sideways scroll of a whole box) is left to ncurses, which scrolls rows itself (with a
  // scroll region or by inserting and deleting lines) when it finds them moved.
  std::vector<int> changed;
  for (int y = 0; y < wanted_.height() && changed.size() <= kMaxShiftedRows; ++y) {
    if (!std::equal(&wanted_.at(0, y), &wanted_.at(0, y) + wanted_.width(), &shown_.at(0, y))) changed.push_back(y);
  }
  if (changed.empty() || changed.size() > kMaxShiftedRows) return;
  std::vector<std::pair<int, CellShift>> shifts;
  for (int y : changed) {
    if (const auto shift = find_cell_shift(wanted_, shown_, y, kShiftMinSaving)) shifts.emplace_back(y, *shift);
  }
  if (shifts.empty()) return;
  const int home_y = cursor_y_;
  const int home_x = cursor_x_;
  if (moves_.save_cursor) putp(moves_.save_cursor);
  for (const auto& [y, shift] : shifts) shift_cells(y, shift);
  // ncurses goes on from where it left the cursor.
  if (moves_.save_cursor) {
    putp(moves_.restore_cursor);
  } else {
    move_cursor(home_y, home_x);
  }
  cursor_y_ = home_y;
  cursor_x_ = home_x;
  // putp writes through standard output's buffer, the update through ncurses' own: the
  // moves must reach the terminal first.
  fflush(stdout);
}

void NcursesTerminal::move_cursor(int y, int x) {
  if (y == cursor_y_ && moves_.column != nullptr) {
    if (x != cursor_x_) putp(tiparm(moves_.column, x));
  } else {
    putp(tiparm(moves_.place, y, x));
  }
  cursor_y_ = y;
  cursor_x_ = x;
}

void NcursesTerminal::put_repeated(const char* with_count, const char* single, int count) {
  if (with_count != nullptr && (count > 1 || single == nullptr)) {
    putp(tiparm(with_count, count));
  } else {
    for (int i = 0; i < count; ++i) putp(single);
  }
}

// Blank cells come in with the terminal's own colours: ncurses leaves the attributes normal
// at the end of every update, and its copy of the screen gets the same blanks.
// Cells beyond the moved run stay in place: what the insert pushes out of the run is deleted
// first (or what the delete pulls in is pushed back after), unless the run ends the row.
void NcursesTerminal::shift_cells(int y, const CellShift& s) {
  const int count = std::abs(s.by);
  const bool keep_rest = s.last + 1 < width_;
  const auto remove = [&](int x) {
    move_cursor(y, x);
    put_repeated(moves_.delete_chars, moves_.delete_char, count);
  };
  const auto insert = [&](int x) {
    move_cursor(y, x);
    put_repeated(moves_.insert_chars, moves_.insert_char, count);
  };
  if (s.by < 0) {
    remove(s.first);
    if (keep_rest) insert(s.last - count + 1);
  } else {
    if (keep_rest) remove(s.last - count + 1);
    insert(s.first);
  }
  // The window and ncurses' copy of the screen get the same cells, moved at once.
  for (WINDOW* w : {stdscr, curscr}) shift_window_row(w, y, s);
  apply(shown_, y, s);
}

void NcursesTerminal::shift_window_row(WINDOW* w, int y, const CellShift& s) {
  int cursor_y = 0;
  int cursor_x = 0;
  getyx(w, cursor_y, cursor_x);
  constexpr int kLongest = 512;
  const int last = std::min(s.last, kLongest - 1);
  const int count = last - s.first + 1;
  // The run is read and written back whole: a call per cell would cost more than the shift saves.
  std::array<cchar_t, kLongest + 1> before;  // the reader ends what it read with an empty cell
  std::array<cchar_t, kLongest> after;
  mvwin_wchnstr(w, y, s.first, before.data(), count);
  cchar_t blank{};
  const wchar_t space[2] = {L' ', L'\0'};
  setcchar(&blank, space, A_NORMAL, 0, nullptr);
  for (int i = 0; i < count; ++i) {
    const int from = i - s.by;
    after[static_cast<std::size_t>(i)] = from < 0 || from >= count ? blank : before[static_cast<std::size_t>(from)];
  }
  mvwadd_wchnstr(w, y, s.first, after.data(), count);
  wmove(w, cursor_y, cursor_x);
}

void NcursesTerminal::draw_cells(int y, int first, int last) {
  constexpr int kPart = 256;
  for (int from = first; from <= last; from += kPart) {
    const int count = std::min(kPart, last - from + 1);
    const Cell* cells = &wanted_.at(from, y);
    if (utf8_) {
      // A character of UTF-8 text shows as itself; every other cell by the code page's glyph.
      std::array<cchar_t, kPart> part;
      for (int i = 0; i < count; ++i) {
        const Look& shown_as = look(cells[i].fg, cells[i].bg);
        const char32_t shown = cells[i].character != 0 ? cells[i].character : cp437_glyph(cells[i].byte).unicode;
        const wchar_t text[2] = {static_cast<wchar_t>(shown), L'\0'};
        setcchar(&part[static_cast<std::size_t>(i)], text, shown_as.attributes, shown_as.pair, nullptr);
      }
      mvwadd_wchnstr(stdscr, y, from, part.data(), count);
    } else {
      // Cells of UTF-8 characters are made only under a UTF-8 locale; were one to come, it shows as '?'.
      std::array<chtype, kPart> part;
      for (int i = 0; i < count; ++i) {
        const Look& shown_as = look(cells[i].fg, cells[i].bg);
        const Glyph& glyph = cp437_glyph(cells[i].byte);
        const chtype shape = cells[i].character != 0         ? chtype{'?'}
                             : glyph.line != LineGlyph::None ? line_character(glyph.line)
                                                             : static_cast<unsigned char>(glyph.ascii);
        part[static_cast<std::size_t>(i)] = shape | shown_as.attributes | static_cast<chtype>(COLOR_PAIR(shown_as.pair));
      }
      mvwaddchnstr(stdscr, y, from, part.data(), count);
    }
  }
}

// Cells of each pair of colours look the same: their attributes and pair are found once.
const NcursesTerminal::Look& NcursesTerminal::look(Colour fg, Colour bg) {
  Look& found = looks_[static_cast<std::size_t>((fg & 15) * 16 + (bg & 15))];
  if (!found.known) {
    const TerminalStyle style = terminal_style(fg, bg, colours_);
    found.attributes = A_NORMAL;
    if (style.bold) found.attributes |= A_BOLD;
    if (style.reverse) found.attributes |= A_REVERSE;
    found.pair = style.fg < 0 ? 0 : colour_pair(style.fg, style.bg);
    found.known = true;
  }
  return found;
}

// Colour pairs are made on first use. When the terminal has no pair left, the cell keeps
// the terminal's default colours.
short NcursesTerminal::colour_pair(int fg, int bg) {
  short& pair = pairs_[static_cast<std::size_t>(fg * 16 + bg)];
  if (pair == 0 && next_pair_ < COLOR_PAIRS &&
      init_pair(next_pair_, static_cast<short>(fg), static_cast<short>(bg)) == OK) {
    pair = next_pair_++;
  }
  return pair;
}

void NcursesTerminal::show_size_notice() {
  const std::string notice = "Quillard needs a terminal of at least " + std::to_string(wanted_.width()) + " x " +
                             std::to_string(wanted_.height()) + " - now " + std::to_string(width_) + "x" +
                             std::to_string(height_);
  const int length = std::min(static_cast<int>(notice.size()), width_);
  if (clear_screen_) clearok(curscr, TRUE);
  clear_screen_ = false;
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, height_ / 2, (width_ - length) / 2, notice.c_str(), length);
  curs_set(0);
  wrefresh(stdscr);
  showing_notice_ = true;
}

std::optional<TimedEvent> NcursesTerminal::next_event() {
  for (;;) {
    if (quit_signal_) return TimedEvent{QuitEvent{*quit_signal_}, now_ms()};
    if (!events_.empty()) {
      TimedEvent e = events_.front();
      events_.pop_front();
      // While the notice hides the panel, no key, click or paste may reach the forms.
      const bool input = !std::holds_alternative<ResizeEvent>(e.event) && !std::holds_alternative<QuitEvent>(e.event);
      if (input && showing_notice_) continue;
      return e;
    }
    wait_for_input();
  }
}

void NcursesTerminal::queue(Event e) { events_.push_back(TimedEvent{e, now_ms()}); }

void NcursesTerminal::wait_for_input() {
  pollfd fds[2] = {{tty_fd(), POLLIN, 0}, {signals_->fd(), POLLIN, 0}};
  const int timeout = parser_.in_paste() ? kPasteTimeoutMs : parser_.has_partial() ? escape_wait_ms_ : -1;
  const int ready = poll(fds, 2, timeout);
  if (ready < 0) {
    if (errno != EINTR) quit_signal_ = 0;
    return;
  }
  if (ready == 0) {
    for (const Event& e : parser_.flush()) queue(e);
    return;
  }
  if ((fds[1].revents & POLLIN) != 0) take_signals(signals_->take());
  if (!quit_signal_ && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_input();
}

void NcursesTerminal::read_input() {
  char bytes[4096];
  const ssize_t n = read(tty_fd(), bytes, sizeof bytes);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {
    quit_signal_ = 0;  // end of input: the terminal has gone
    return;
  }
  for (const Event& e : parser_.feed(std::string_view(bytes, static_cast<std::size_t>(n)))) {
    const auto* key = std::get_if<KeyEvent>(&e);
    if (key && key->key == Key::CtrlChar && key->ch == 'z' && !key->mods.alt) {
      stop_process();  // Ctrl+Z: raw mode turned off the terminal's own suspend key
    } else {
      queue(e);
    }
  }
}

void NcursesTerminal::take_signals(const std::vector<int>& signals, bool continued_here) {
  bool resized = false;
  bool stop = false;
  bool continued = false;
  for (int signal : signals) {
    if (signal == SIGWINCH) {
      resized = true;
    } else if (signal == SIGTSTP) {
      stop = true;
    } else if (signal == SIGCONT) {
      continued = !continued_here;
    } else {
      quit_signal_ = signal;
    }
  }
  if (quit_signal_) return;
  if (stop) stop_process();
  if (continued) retake();
  if (resized) {
    update_size();
    draw();
  }
}

void NcursesTerminal::stop_process() {
  if (suspended_) {
    signals_->raise_default(SIGTSTP);
    return;
  }
  leave_screen();
  signals_->raise_default(SIGTSTP);  // returns when the shell continues the program
  enter_screen();
  // The SIGCONT that continued it has been answered by now.
  take_signals(signals_->take(), true);
}

// Continued after a stop the program did not see coming (SIGSTOP from outside): whatever the
// shell did to the terminal meanwhile, every mode is set and every cell drawn again. While a
// child has the terminal it is the child's; resume() takes it back.
void NcursesTerminal::retake() {
  if (suspended_) return;
  if (!left_) endwin();
  enter_screen();
}

void NcursesTerminal::suspend() {
  if (suspended_) return;
  leave_screen();
  suspended_ = true;
}

void NcursesTerminal::resume() {
  if (!suspended_) return;
  suspended_ = false;
  enter_screen();
  take_signals(std::exchange(held_signals_, {}), true);
}

bool NcursesTerminal::hung_up() {
  pollfd terminal{tty_fd(), POLLIN, 0};
  if (poll(&terminal, 1, 0) == 1 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !quit_signal_) {
    quit_signal_ = 0;  // as at the end of input
  }
  return quit_signal_.has_value();
}

std::optional<int> NcursesTerminal::take_quit_signal() {
  for (int signal : signals_->take()) {
    if (signal == SIGTERM || signal == SIGHUP || signal == SIGINT) quit_signal_ = signal;
    else held_signals_.push_back(signal);
  }
  return quit_signal_;
}

void NcursesTerminal::leave_screen() {
  write_all(STDOUT_FILENO, kInputModesOff);
  endwin();  // leaves the alternate screen, shows the cursor, puts the shell's modes back
  tcsetattr(tty_fd(), TCSADRAIN, &original_);
  left_ = true;
}

void NcursesTerminal::enter_screen() {
  // Whatever the terminal went through meanwhile, every mode is set anew and every cell
  // drawn again.
  reset_prog_mode();
  const char* keypad_off = tigetstr("rmkx");
  if (keypad_off != nullptr && keypad_off != reinterpret_cast<char*>(-1)) {
    write_all(STDOUT_FILENO, keypad_off);  // the cursor keys back in their normal mode
  }
  write_all(STDOUT_FILENO, kChildModesOff);
  write_all(STDOUT_FILENO, kInputModesOn);
  left_ = false;
  parser_.flush();
  clear_screen_ = true;
  repaint_ = true;
  update_size();
  draw();
}

// Takes the terminal's size from the kernel and tells ncurses and the toolkit of a change.
// The next draw repaints everything, as a terminal may have lost cells in a resize.
void NcursesTerminal::update_size() {
  winsize size{};
  if (ioctl(tty_fd(), TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
      (size.ws_col != width_ || size.ws_row != height_)) {
    resizeterm(size.ws_row, size.ws_col);
    getmaxyx(stdscr, height_, width_);
    queue(ResizeEvent{width_, height_});
  }
  clear_screen_ = true;
  repaint_ = true;
}

}  // namespace qd::term
