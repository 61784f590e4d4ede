#include "platform/terminal/tty/output_path.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace qd::term {
namespace {

constexpr int kOpenFlags = O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
constexpr int kMostPiecesPerWrite = 16;

// Whether `fd` is this process's controlling terminal, the one /dev/tty opens. (A stat of
// /dev/tty shows /dev/tty's own device number, never the terminal's.)
bool is_controlling_terminal(int fd) { return tcgetsid(fd) != -1; }

}  // namespace

std::unique_ptr<OutputPath> OutputPath::open(int like_fd, std::string& error) {
  char name[256];
  os::UniqueFd fd;
  int failure = ttyname_r(like_fd, name, sizeof name);
  if (failure == 0 && !(fd = os::UniqueFd(::open(name, kOpenFlags))).ok()) failure = errno;
  // No name for the device here (a container without its /dev/pts), or one this user may not
  // open (after su or setpriv the terminal still belongs to the user before): the controlling
  // terminal, when it is the same one.
  if (!fd.ok() && is_controlling_terminal(like_fd) && !(fd = os::UniqueFd(::open("/dev/tty", kOpenFlags))).ok()) {
    failure = errno;
  }
  if (!fd.ok()) {
    error = std::string("cannot open the terminal for output: ") + std::strerror(failure);
    return nullptr;
  }
  return std::make_unique<OutputPath>(std::move(fd));
}

void OutputPath::send(std::string_view bytes, bool frame) {
  if (gone_ || bytes.empty()) return;
  pieces_.push_back(Piece{std::string(bytes), frame});
  waiting_bytes_ += bytes.size();
  flush();
  if (waiting_bytes_ > limit_) drop_frames();
}

void OutputPath::flush() {
  while (!pieces_.empty()) {
    iovec parts[kMostPiecesPerWrite];
    int count = 0;
    for (auto it = pieces_.begin(); it != pieces_.end() && count < kMostPiecesPerWrite; ++it, ++count) {
      const std::size_t skip = count == 0 ? sent_of_first_ : 0;
      parts[count].iov_base = it->bytes.data() + skip;
      parts[count].iov_len = it->bytes.size() - skip;
    }
    ssize_t written = writev(fd_.get(), parts, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      gone_ = true;  // EIO after a hang-up: nobody will ever read these
      pieces_.clear();
      sent_of_first_ = 0;
      waiting_bytes_ = 0;
      return;
    }
    if (written <= 0) return;  // full: the rest waits until the terminal reads
    waiting_bytes_ -= static_cast<std::size_t>(written);
    while (written > 0) {
      const std::size_t left = pieces_.front().bytes.size() - sent_of_first_;
      if (static_cast<std::size_t>(written) < left) {
        sent_of_first_ += static_cast<std::size_t>(written);
        break;
      }
      written -= static_cast<ssize_t>(left);
      pieces_.pop_front();
      sent_of_first_ = 0;
    }
  }
}

void OutputPath::drop_frames() {
  std::deque<Piece> kept;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const bool begun = i == 0 && sent_of_first_ > 0;
    if (pieces_[i].frame && !begun) {
      waiting_bytes_ -= pieces_[i].bytes.size();
      dropped_ = true;
    } else {
      kept.push_back(std::move(pieces_[i]));
    }
  }
  pieces_ = std::move(kept);
}

bool OutputPath::drain(int timeout_ms, int wake_fd) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  flush();
  while (waiting()) {
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      wait_ms = static_cast<int>(left);
    }
    pollfd fds[2] = {{fd_.get(), POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    const int ready = poll(fds, wake_fd >= 0 ? 2 : 1, wait_ms);
    if (ready < 0 && errno != EINTR) return false;
    flush();
    if (ready > 0 && wake_fd >= 0 && (fds[1].revents & POLLIN) != 0) return !waiting();
  }
  return true;
}

}  // namespace qd::term
