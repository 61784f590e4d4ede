#include "platform/terminal/tty/tty_terminal.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/process.hpp"
#include "platform/terminal/tty/escape_delay.hpp"
#include "platform/terminal/tty/terminal_size.hpp"
#include "platform/terminal/tty/terminfo.hpp"
#include "platform/text/characters.hpp"

namespace qd::term {
namespace {

// xterm input modes: 1000 reports mouse presses and releases, 1002 also motion while a
// button is held, 1006 sends the reports in the SGR form, 2004 marks pasted text (bracketed
// paste). Off in the reverse order.
constexpr std::string_view kInputModesOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";
constexpr std::string_view kInputModesOff = "\x1b[?2004l\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Input modes a child program may have left on that would change or flood what the terminal
// sends: X10 and highlight mouse reports, any-motion reports, focus reports, and the UTF-8
// and urxvt forms of mouse reports (before 1006 picks the SGR form).
constexpr std::string_view kChildModesOff = "\x1b[?9l\x1b[?1001l\x1b[?1003l\x1b[?1004l\x1b[?1005l\x1b[?1015l";
// The pause inside a paste after which the text that came counts as the whole paste: a long
// paste comes in many reads, but a lost end mark must not swallow the keys for good.
constexpr int kPasteTimeoutMs = 2000;

// How long the way out waits for a terminal that reads nothing to take the bytes that give it
// back: a signal ends the program within two seconds whatever the terminal does.
constexpr int kRestoreWaitMs = 1000;
// Reads of what the terminal already holds at a hand-over: 16 of 4096 bytes are more than
// anyone types ahead.
constexpr int kWaitingInputReads = 16;
// What may wait for the terminal, in bytes per cell of the screen (tmux's figure): two or
// three whole frames. More, and the frames not yet begun are dropped.
constexpr std::size_t kBacklogBytesPerCell = 8;
constexpr std::size_t kLeastBacklogLimit = 16384;

TtyTerminal* g_instance = nullptr;

std::uint64_t steady_now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

TtyTerminal::Opened TtyTerminal::open() {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    return {nullptr, "standard input and output must be a terminal"};
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return {nullptr, "TERM is not set: the terminal type is unknown"};
  if (g_instance != nullptr) return {nullptr, "the terminal is already in use"};
  std::unique_ptr<TtyTerminal> terminal(new TtyTerminal());
  std::string error;
  if (!terminal->start(term, error)) return {nullptr, error};  // the destructor undoes what was done
  return {std::move(terminal), ""};
}

bool TtyTerminal::start(const char* term, std::string& error) {
  g_instance = this;
  const int fd = tty_fd();
  if (tcgetattr(fd, &original_) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return false;
  }
  // TCSANOW: draining first would wait for ever on a terminal that reads nothing, and the
  // kernel has already translated what was written. While the terminal is given back, it has
  // its original modes already, and setting them from the background would stop the program.
  undo_.emplace_back([this, fd] {
    if (!suspended_ && in_foreground()) tcsetattr(fd, TCSANOW, &original_);
  });
  output_ = OutputPath::open(STDOUT_FILENO, error);
  if (!output_) return false;

  signals_ = SignalPipe::open({SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT}, error);
  if (!signals_) return false;
  undo_.emplace_back([this] { signals_.reset(); });

  const bool utf8 = text::utf8_locale();
  parser_ = InputParser(utf8);
  escape_wait_ms_ = escape_wait_ms(escape_delay_ms(std::getenv("ESCDELAY")));
  auto capabilities = load_capabilities(term, error);
  if (!capabilities) return false;
  const EmulatorSigns signs = EmulatorSigns::from_environment();
  keep_repeat_where_sure(*capabilities, term, signs);
  keep_erase_in_colour_where_sure(*capabilities, term, signs);
  terminfo_size_ = {capabilities->screen_width, capabilities->screen_height};
  writer_.emplace(std::move(*capabilities), utf8);

  // Raw mode: every key comes as it is typed, unechoed, Ctrl+C and Ctrl+Z included; output
  // goes out untranslated (a line feed only moves down).
  raw_ = original_;
  cfmakeraw(&raw_);
  raw_.c_cc[VMIN] = 1;
  raw_.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &raw_) != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(errno);
    return false;
  }

  writer_->enter(out_);
  out_ += kInputModesOn;
  send_modes();
  // From the background nothing is sent: the terminal is the shell's, which sets its own modes.
  undo_.emplace_back([this] {
    if (suspended_ || !in_foreground()) return;
    output_->drop_frames();
    out_ += kInputModesOff;
    writer_->leave(out_);
    send_modes();
    output_->drain(kRestoreWaitMs);
    take_waiting_input(false);
  });

  crash_restore_ = CrashRestore::open(fd, output_->fd(), original_,
                                      std::string(kInputModesOff) + writer_->emergency_reset(), error);
  if (!crash_restore_) return false;
  undo_.emplace_back([this] { crash_restore_.reset(); });

  static bool at_exit_registered = false;
  if (!at_exit_registered) at_exit_registered = std::atexit(restore_at_exit) == 0;

  const Size size = terminal_size(fd, terminfo_size_);
  width_ = size.width;
  height_ = size.height;
  limit_backlog();
  return true;
}

TtyTerminal::~TtyTerminal() { restore(); }

void TtyTerminal::restore() {
  while (!undo_.empty()) {
    std::function<void()> step = std::move(undo_.back());
    undo_.pop_back();
    step();
  }
  if (g_instance == this) g_instance = nullptr;
}

void TtyTerminal::restore_at_exit() {
  if (g_instance != nullptr) g_instance->restore();
}

int TtyTerminal::tty_fd() const { return STDIN_FILENO; }

void TtyTerminal::beep() {
  out_ += writer_->bell();
  send_modes();
}

void TtyTerminal::send_modes() {
  output_->send_kept(out_);
  out_.clear();
}

void TtyTerminal::send_frame() {
  output_->send_frame(out_);
  out_.clear();
  if (output_->take_dropped()) {
    // The terminal fell behind and frames were dropped: what it shows is not what the writer
    // thinks, so the whole screen is drawn anew once it has taken what waits.
    writer_->forget();
    redraw_when_drained_ = true;
  }
}

void TtyTerminal::limit_backlog() {
  const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  output_->set_limit(std::max(kLeastBacklogLimit, kBacklogBytesPerCell * cells));
}

void TtyTerminal::drain_before_hand_over() {
  // The child writes to the terminal itself, so everything of ours must be out first; a quit
  // signal meanwhile ends the wait (the program is ending).
  output_->drop_frames();
  while (!output_->drain(-1, signals_->fd())) {
    if (take_quit_signal()) return;
  }
}

void TtyTerminal::present(const Grid& grid, std::optional<Point> cursor) {
  wanted_ = grid;
  cursor_ = cursor;
  if (!suspended_) draw();
}

void TtyTerminal::draw() {
  if (redraw_when_drained_ && output_->waiting()) return;  // drawn whole once it has drained
  redraw_when_drained_ = false;
  // One row short, the grid shows without its spare row.
  const bool folded = RowFold::applies(wanted_.height(), height_);
  if (width_ < wanted_.width() || (height_ < wanted_.height() && !folded)) {
    show_size_notice();
    return;
  }
  showing_notice_ = false;
  fold_.reset();
  if (folded) fold_.emplace(spare_row(wanted_.height()));
  if (fold_) writer_->update(fold_->fold(wanted_), fold_->cursor(cursor_), width_, height_, out_);
  else writer_->update(wanted_, cursor_, width_, height_, out_);
  send_frame();
}

void TtyTerminal::show_size_notice() {
  const std::string notice = "Quillard needs a terminal of at least " + std::to_string(wanted_.width()) + " x " +
                             std::to_string(wanted_.height() - 1) + " - now " + std::to_string(width_) + "x" +
                             std::to_string(height_);
  writer_->notice(notice, width_, height_, out_);
  send_frame();
  showing_notice_ = true;
}

std::optional<TimedEvent> TtyTerminal::next_event() {
  for (;;) {
    if (quit_signal_) return TimedEvent{QuitEvent{*quit_signal_}, steady_now_ms()};
    // Input is wanted: a terminal given back in the background is taken now, which stops
    // the program until the shell brings it to the foreground.
    if (suspended_ && !lent_) {
      take_back();
      continue;  // a quit signal may have come meanwhile
    }
    if (!events_.empty()) {
      TimedEvent e = events_.front();
      events_.pop_front();
      // While the notice hides the panel, no key, click or paste may reach the forms.
      const bool input = !std::holds_alternative<ResizeEvent>(e.event) && !std::holds_alternative<QuitEvent>(e.event);
      if (input && showing_notice_) continue;
      if (fold_) fold_->to_grid(e.event);
      return e;
    }
    wait_for_input();
  }
}

bool TtyTerminal::input_waiting() {
  if (quit_signal_ || !events_.empty()) return true;
  pollfd terminal{tty_fd(), POLLIN, 0};
  return poll(&terminal, 1, 0) == 1 && (terminal.revents & POLLIN) != 0;
}

std::uint64_t TtyTerminal::now_ms() { return steady_now_ms(); }

bool TtyTerminal::wait_until(std::uint64_t deadline_ms) {
  for (;;) {
    if (quit_signal_ || !events_.empty() || (suspended_ && !lent_)) return true;
    const std::uint64_t now = steady_now_ms();
    if (now >= deadline_ms) return false;
    wait_for_input(static_cast<int>(std::min<std::uint64_t>(deadline_ms - now, INT32_MAX)));
  }
}

void TtyTerminal::queue(Event e) { events_.push_back(TimedEvent{e, steady_now_ms()}); }

void TtyTerminal::wait_for_input(int most_ms) {
  pollfd fds[3] = {{tty_fd(), POLLIN, 0}, {signals_->fd(), POLLIN, 0}, {output_->fd(), POLLOUT, 0}};
  const bool half_read = parser_.in_paste() || parser_.has_partial();
  const int timeout = parser_.in_paste() ? kPasteTimeoutMs : parser_.has_partial() ? escape_wait_ms_ : most_ms;
  const int ready = poll(fds, output_->waiting() ? 3 : 2, timeout);
  if (ready < 0) {
    if (errno != EINTR) quit_signal_ = 0;
    return;
  }
  if (ready == 0) {
    if (!half_read) return;  // the caller's time is up, not the key sequence's
    for (const Event& e : parser_.flush()) queue(e);
    return;
  }
  if (fds[2].revents != 0) {
    output_->flush();
    if (redraw_when_drained_ && !output_->waiting()) draw();
  }
  if ((fds[1].revents & POLLIN) != 0) take_signals(signals_->take());
  if (!quit_signal_ && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) read_input();
}

void TtyTerminal::read_input() {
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

void TtyTerminal::take_waiting_input(bool keep_keys) {
  for (int reads = 0; reads < kWaitingInputReads; ++reads) {
    pollfd terminal{tty_fd(), POLLIN, 0};
    if (poll(&terminal, 1, 0) != 1 || (terminal.revents & POLLIN) == 0) break;
    char bytes[4096];
    const ssize_t n = read(tty_fd(), bytes, sizeof bytes);
    if (n <= 0) break;
    for (const Event& e : parser_.feed(std::string_view(bytes, static_cast<std::size_t>(n)))) {
      if (keep_keys && !std::holds_alternative<MouseEvent>(e)) queue(e);
    }
  }
}

void TtyTerminal::take_signals(const std::vector<int>& signals, bool continued_here) {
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
  // Continued after a stop the program did not see coming (SIGSTOP from outside) in the
  // background (`bg`, or `kill %1`, which ends it): the terminal is the shell's, and is taken
  // back only once the shell brings the job to the foreground.
  if (continued && !suspended_ && !in_foreground()) {
    suspended_ = true;
    crash_restore_->on_screen(false);
  }
  if (quit_signal_) return;
  if (stop) stop_process();
  // Continued in the foreground: whatever the shell did to the terminal meanwhile, every mode
  // is set and every cell drawn again. While a child has the terminal it is the child's;
  // resume() takes it back.
  if (continued && !suspended_) enter_screen();
  if (resized) {
    update_size();
    draw();
  }
}

void TtyTerminal::stop_process() {
  if (suspended_) {
    signals_->raise_default(SIGTSTP);
    return;
  }
  leave_screen();
  if (quit_signal_) return;  // came while the terminal took the last bytes: no stop
  signals_->raise_default(SIGTSTP);  // returns when the shell continues the program
  suspended_ = true;
  take_back();
}

void TtyTerminal::suspend() {
  lent_ = true;
  if (suspended_) return;
  leave_screen();
  suspended_ = true;
}

void TtyTerminal::resume() {
  lent_ = false;
  // A job the shell has put in the background goes on without the terminal (a TRACE with
  // its next run) until it needs input.
  if (suspended_ && in_foreground()) take_back();
}

void TtyTerminal::take_back() {
  if (!wait_for_foreground()) return;
  suspended_ = false;
  // What was typed while the child had the terminal and that it did not read was meant for
  // the child (a key for its own pause, or typed out of impatience): it is dropped, mouse
  // reports too, before the panel is drawn, so that only what is typed once the panel is
  // back acts on it. Keys typed ahead before the hand-over were taken then and stay queued.
  tcflush(tty_fd(), TCIFLUSH);
  enter_screen();
  // The SIGCONT of the wait for the foreground has been answered too.
  std::vector<int> signals = std::exchange(held_signals_, {});
  for (int signal : signals_->take()) signals.push_back(signal);
  take_signals(signals, true);
}

void TtyTerminal::repaint() {
  if (suspended_) return;
  writer_->reset(out_);
  out_ += kChildModesOff;
  out_ += kInputModesOn;
  send_modes();
  update_size();
  draw();
}

bool TtyTerminal::hung_up() {
  pollfd terminal{tty_fd(), POLLIN, 0};
  if (poll(&terminal, 1, 0) == 1 && (terminal.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !quit_signal_) {
    quit_signal_ = 0;  // as at the end of input
  }
  return quit_signal_.has_value();
}

std::optional<int> TtyTerminal::take_quit_signal() {
  for (int signal : signals_->take()) {
    if (signal == SIGTERM || signal == SIGHUP || signal == SIGINT) quit_signal_ = signal;
    else held_signals_.push_back(signal);
  }
  return quit_signal_;
}

bool TtyTerminal::take_stop_request() {
  take_quit_signal();
  const auto stops = std::remove(held_signals_.begin(), held_signals_.end(), SIGTSTP);
  const bool asked = stops != held_signals_.end();
  held_signals_.erase(stops, held_signals_.end());
  return asked;
}

void TtyTerminal::leave_screen() {
  out_ += kInputModesOff;
  writer_->leave(out_);  // normal looks, the cursor on, the alternate screen left
  send_modes();
  drain_before_hand_over();
  take_waiting_input(true);
  crash_restore_->on_screen(false);
  tcsetattr(tty_fd(), TCSANOW, &original_);
}

void TtyTerminal::enter_screen() {
  // From the background, setting the modes stops the program (SIGTTOU), as any program
  // that touches its terminal there, until the shell's `fg` continues it in the foreground.
  tcsetattr(tty_fd(), TCSANOW, &raw_);
  // Whatever the terminal went through meanwhile, every mode is set anew and every cell
  // drawn again.
  writer_->enter(out_);
  out_ += kChildModesOff;
  out_ += kInputModesOn;
  send_modes();
  crash_restore_->on_screen(true);
  parser_.flush();
  update_size();
  draw();
}

bool TtyTerminal::in_foreground() const {
  const pid_t foreground = tcgetpgrp(tty_fd());
  return foreground <= 0 || foreground == getpgrp();
}

bool TtyTerminal::wait_for_foreground() {
  const auto continues = [this] { return std::count(held_signals_.begin(), held_signals_.end(), SIGCONT); };
  for (;;) {
    if (take_quit_signal()) return false;
    if (in_foreground()) return true;
    const auto continued_before = continues();
    // Stopped as a program that touches its terminal from the background is: the shell's
    // `fg` continues it in the foreground, `bg` in the background (it stops again), and
    // `kill %1` with a quit signal, which ends it from where it is.
    os::stop_self(SIGTTOU, [this] { return take_quit_signal().has_value(); });
    // Not stopped at all: an orphaned group, where stop signals are discarded, has no shell
    // to bring it back; it goes on as if in the foreground.
    if (take_quit_signal()) return false;
    if (continues() == continued_before) return true;
  }
}

// Takes the terminal's size from the kernel and tells the toolkit of a change. The next
// draw repaints everything, as a terminal may have lost cells in a resize.
void TtyTerminal::update_size() {
  const Size size = terminal_size(tty_fd(), terminfo_size_);
  if (size.width != width_ || size.height != height_) {
    width_ = size.width;
    height_ = size.height;
    limit_backlog();
    queue(ResizeEvent{width_, height_});
  }
  writer_->forget();
}

}  // namespace qd::term
