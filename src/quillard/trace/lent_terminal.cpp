#include "quillard/trace/lent_terminal.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <algorithm>

#include "platform/os/process.hpp"
#include "platform/os/write_all.hpp"
#include "quillard/trace/terminal_picture.hpp"

namespace qd {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kEscape = 0x1b;
constexpr char kCtrlC = 0x03;
constexpr char kCtrlZ = 0x1a;

// Byte-at-a-time input with no echo and no signals from keys, for as long as it lives.
class KeysMode {
 public:
  explicit KeysMode(int fd) : fd_(fd), saved_(tcgetattr(fd, &original_) == 0) { enter(); }
  ~KeysMode() { leave(); }
  KeysMode(const KeysMode&) = delete;
  KeysMode& operator=(const KeysMode&) = delete;

  void enter() {
    if (!saved_) return;
    termios keys = original_;
    keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    keys.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
    keys.c_cc[VMIN] = 1;
    keys.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &keys);
  }
  void leave() {
    if (saved_) tcsetattr(fd_, TCSANOW, &original_);
  }

 private:
  int fd_;
  termios original_{};
  bool saved_;
};

// Which of the terminal and the signal descriptor became readable within `timeout_ms`
// (-1: no limit).
enum class Ready { Input, Signal, Nothing, Gone };
Ready wait_ready(int fd, int signal_fd, int timeout_ms) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
  const int n = poll(fds, signal_fd >= 0 ? 2 : 1, timeout_ms);
  if (n < 0) return errno == EINTR ? Ready::Nothing : Ready::Gone;
  if (n == 0) return Ready::Nothing;
  if (signal_fd >= 0 && (fds[1].revents & POLLIN) != 0) return Ready::Signal;
  if ((fds[0].revents & POLLIN) != 0) return Ready::Input;
  return Ready::Gone;
}

// Appends what one read gives; false when the terminal has gone.
bool read_some(int fd, std::string& into) {
  char buffer[256];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Stops the program as the terminal's suspend key would, its modes given back meanwhile.
void stop_for_the_shell(KeysMode& mode) {
  mode.leave();
  os::stop_self(SIGTSTP);  // returns once the shell continues the program
  mode.enter();
}

// The bytes of the first key in `bytes`: an escape sequence (CSI with its final byte, SS3 and
// its letter, or ESC and one more: Alt and a key) or one byte.
std::size_t key_length(std::string_view bytes) {
  if (bytes.size() < 2 || bytes[0] != kEscape) return 1;
  if (bytes[1] == '[') {
    for (std::size_t i = 2; i < bytes.size(); ++i)
      if (bytes[i] >= 0x40 && bytes[i] <= 0x7e) return i + 1;
    return bytes.size();
  }
  return std::min<std::size_t>(bytes[1] == 'O' ? 3 : 2, bytes.size());
}

}  // namespace

bool write_to_terminal(int fd, std::string_view bytes) { return os::write_all(fd, bytes) == 0; }

std::string ask_terminal(int fd, std::string_view query, const std::function<bool(std::string_view)>& complete,
                         int timeout_ms) {
  KeysMode mode(fd);
  std::string answer;
  if (!write_to_terminal(fd, query)) return answer;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!complete(answer)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || wait_ready(fd, -1, static_cast<int>(left)) != Ready::Input || !read_some(fd, answer)) break;
  }
  return answer;
}

class KeyWatch::Mode : public KeysMode {
 public:
  using KeysMode::KeysMode;
};

KeyWatch::KeyWatch(int fd, int signal_fd, std::function<bool()> quit_asked, int escape_wait_ms)
    : fd_(fd), signal_fd_(signal_fd), quit_asked_(std::move(quit_asked)), escape_wait_ms_(escape_wait_ms),
      mode_(std::make_unique<Mode>(fd)) {}

KeyWatch::~KeyWatch() = default;

KeyWatch::Event KeyWatch::wait(int timeout_ms) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (pending_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const Ready ready = wait_ready(fd_, signal_fd_, timeout_ms < 0 ? -1 : static_cast<int>(std::max<long>(left, 0)));
    if (ready == Ready::Gone) return Event::Quit;
    if (ready == Ready::Signal) {
      if (quit_asked_()) return Event::Quit;
      continue;
    }
    // No key in the time given (or a signal's interruption, after which the caller waits again).
    if (ready != Ready::Input) {
      if (timeout_ms >= 0) return Event::Nothing;
      continue;
    }
    if (!read_some(fd_, pending_)) return Event::Quit;
    // The rest of an escape sequence follows its ESC closely; a lone ESC is the Esc key.
    while (!pending_.empty() && pending_[0] == kEscape && wait_ready(fd_, -1, escape_wait_ms_) == Ready::Input)
      if (!read_some(fd_, pending_)) return Event::Quit;
    // A device attributes answer that came too late for its question is no key.
    if (const std::optional<DeviceAttributes> late = find_device_attributes(pending_))
      pending_.erase(late->begin, late->end - late->begin);
  }
  // Keys typed together are told one at a time.
  const std::size_t length = key_length(pending_);
  const std::string key = pending_.substr(0, length);
  pending_.erase(0, length);
  if (key == std::string_view(&kEscape, 1)) return Event::Escape;
  if (key[0] == kCtrlC) return Event::Interrupt;
  if (key[0] == kCtrlZ) {
    stop_for_the_shell(*mode_);
    return Event::Resumed;
  }
  return Event::Key;
}

KeyAnswer wait_for_key(int fd, std::string_view prompt, int signal_fd, const std::function<bool()>& quit_asked,
                       int escape_wait_ms) {
  tcflush(fd, TCIFLUSH);
  KeyWatch keys(fd, signal_fd, quit_asked, escape_wait_ms);
  write_to_terminal(fd, prompt);
  for (;;) {
    switch (keys.wait(-1)) {
      case KeyWatch::Event::Quit: return KeyAnswer::Quit;
      case KeyWatch::Event::Escape:
      case KeyWatch::Event::Interrupt: return KeyAnswer::Stop;
      case KeyWatch::Event::Key: return KeyAnswer::Go;
      case KeyWatch::Event::Resumed: write_to_terminal(fd, "\r\n" + std::string(prompt)); break;
      case KeyWatch::Event::Nothing: break;
    }
  }
}

}  // namespace qd
