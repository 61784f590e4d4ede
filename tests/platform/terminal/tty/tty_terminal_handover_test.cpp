// What the terminal already holds when the back end lends it to a child or gives it back at
// exit: the rest of the click just handled reaches neither the child nor the shell, and a key
// typed ahead at the panel stays with the panel; what was typed while the child had the
// terminal, and the child left unread, never reaches the panel.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "platform/terminal/tty/tty_terminal.hpp"
#include "support/pseudo_terminal.hpp"

namespace qd::term {
namespace {

constexpr std::string_view kPress = "\x1b[<0;10;5M";
constexpr std::string_view kReleaseAndKey = "\x1b[<0;10;5mx";
// Space and Enter and a click, typed while the child has the terminal in its normal modes.
constexpr std::string_view kTypedDuringTheRun = " \r\x1b[<0;10;5M\x1b[<0;10;5m";
constexpr int kWaitMs = 5000;

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, kWaitMs) == 1;
}

// What a program reading the terminal after the hand-over gets at once.
std::string bytes_left_on(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &modes);
  std::string left;
  char buffer[256];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) left.append(buffer, static_cast<std::size_t>(n));
  return left;
}

void say(int fd, const std::string& text) { [[maybe_unused]] const ssize_t n = write(fd, text.data(), text.size()); }

// In a terminal of its own: takes the press, then (once the release and a key are waiting)
// lends the terminal and takes it back, or gives it back for good. Reports to `report` what
// was left on the terminal and, when lent, the next two keys: the one typed ahead, and the
// one typed once the terminal is taken back, after what was typed while it was lent.
[[noreturn]] void hand_over(bool at_exit, int go, int report) {
  setenv("TERM", "xterm-256color", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  auto opened = TtyTerminal::open();
  if (!opened.terminal) _exit(2);
  const std::optional<TimedEvent> press = opened.terminal->next_event();
  say(report, press && std::holds_alternative<MouseEvent>(press->event) ? "pressed\n" : "no press\n");
  char byte = 0;
  if (!readable(go) || read(go, &byte, 1) != 1 || !readable(STDIN_FILENO)) _exit(3);
  if (at_exit) {
    opened.terminal.reset();
    say(report, "left [" + bytes_left_on(STDIN_FILENO) + "]\n");
    _exit(0);
  }
  opened.terminal->suspend();
  say(report, "left [" + bytes_left_on(STDIN_FILENO) + "]\n");
  if (!readable(go) || read(go, &byte, 1) != 1 || !readable(STDIN_FILENO)) _exit(4);
  opened.terminal->resume();
  for (int keys = 0; keys < 2; ++keys) {
    const std::optional<TimedEvent> next = opened.terminal->next_event();
    const auto* key = next ? std::get_if<KeyEvent>(&next->event) : nullptr;
    say(report, key && key->key == Key::Char ? std::string("key ") + static_cast<char>(key->ch) + "\n" : "no key\n");
  }
  _exit(0);
}

// Runs hand_over in a pseudo-terminal, typing as it asks, and returns its report.
std::string report_of(bool at_exit) {
  int go[2], report[2];
  if (pipe(go) != 0 || pipe(report) != 0) return "no pipes";
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) hand_over(at_exit, go[0], report[1]);
  close(go[0]);
  close(report[1]);
  std::string said;
  if (pid > 0) {
    say(master, std::string(kPress));
    bool output_open = true;  // the child's output is read and dropped until its end
    for (;;) {
      pollfd fds[2] = {{output_open ? master : -1, POLLIN, 0}, {report[0], POLLIN, 0}};
      if (poll(fds, 2, kWaitMs) <= 0) break;  // bounded: a hung child ends the test
      char buffer[4096];
      if (fds[0].revents != 0 && read(master, buffer, sizeof buffer) <= 0) output_open = false;
      if (fds[1].revents == 0) continue;
      const ssize_t n = read(report[0], buffer, sizeof buffer);
      if (n <= 0) break;
      said.append(buffer, static_cast<std::size_t>(n));
      if (said == "pressed\n") {
        say(master, std::string(kReleaseAndKey));
        say(go[1], "g");
      } else if (said == "pressed\nleft []\n" && !at_exit) {
        say(master, std::string(kTypedDuringTheRun));
        say(go[1], "g");
      } else if (said.ends_with("key x\n")) {
        say(master, "z");
      }
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(master);
  close(go[1]);
  close(report[0]);
  return said;
}

TEST(TtyTerminalHandOver, TheRestOfAClickReachesNeitherAChildNorTheShell) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  EXPECT_EQ(report_of(false), "pressed\nleft []\nkey x\nkey z\n")
      << "lent to a child: the key typed ahead stays with the panel, what was typed meanwhile does not reach it";
  EXPECT_EQ(report_of(true), "pressed\nleft []\n") << "given back at exit";
}

}  // namespace
}  // namespace qd::term
