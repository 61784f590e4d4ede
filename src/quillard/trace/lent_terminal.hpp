#pragma once

#include <functional>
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

}  // namespace qd
