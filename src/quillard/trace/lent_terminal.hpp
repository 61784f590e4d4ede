#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace qd {

// Talks with the terminal while it is lent (its normal modes, the program's group in the
// foreground), between two runs of a child program. Each call leaves the modes as it found them.

// Writes all of `bytes`, the terminal's output modes as they are; false when it cannot.
bool write_to_terminal(int fd, std::string_view bytes);

// Sends `query` and reads the answer until `complete(bytes)` says it is whole, or until
// `timeout_ms` have passed; gives what came.
std::string ask_terminal(int fd, std::string_view query, const std::function<bool(std::string_view)>& complete,
                         int timeout_ms);

// How long the rest of an escape sequence may take after its ESC: ncurses' default delay and
// a quarter more.
inline constexpr int kEscapeWaitMs = 125;

// How a wait for a key ended.
enum class KeyAnswer {
  Go,    // any key but those below
  Stop,  // Esc or Ctrl+C
  Quit,  // a signal asks the program to end, or the terminal has gone
};

// Shows `prompt` and waits for a key, input already typed set aside. `signal_fd` becomes
// readable when a signal has come, and `quit_asked()` then says whether one asks the program
// to end. Ctrl+Z stops the program as the shell's job control expects; once it is continued
// the prompt is shown again on a line of its own and the wait goes on. An escape sequence (a
// function key) is one key; a late device-attributes answer is none.
KeyAnswer wait_for_key(int fd, std::string_view prompt, int signal_fd, const std::function<bool()>& quit_asked,
                       int escape_wait_ms);

// Keys typed while the lent terminal shows something that goes on by itself (a remote job's
// pictures): byte-at-a-time input with no echo and no signals from keys for as long as it
// lives, each wait bounded. Ctrl+Z stops the program as the shell's job control expects.
class KeyWatch {
 public:
  enum class Event {
    Nothing,    // no key in the time given
    Key,        // any key but those below
    Escape,     // Esc alone
    Interrupt,  // Ctrl+C
    Resumed,    // the program was stopped by Ctrl+Z and is continued: what was shown may be gone
    Quit,       // a signal asks the program to end, or the terminal has gone
  };
  KeyWatch(int fd, int signal_fd, std::function<bool()> quit_asked, int escape_wait_ms);
  ~KeyWatch();
  KeyWatch(const KeyWatch&) = delete;
  KeyWatch& operator=(const KeyWatch&) = delete;
  // The next key or signal within `timeout_ms` (-1: no limit); keys typed together come one a call.
  Event wait(int timeout_ms);

 private:
  class Mode;
  int fd_;
  int signal_fd_;
  std::function<bool()> quit_asked_;
  int escape_wait_ms_;
  std::unique_ptr<Mode> mode_;
  std::string pending_;  // keys read and not yet told
};

}  // namespace qd
