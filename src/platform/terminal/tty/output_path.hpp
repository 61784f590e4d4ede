#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os/unique_fd.hpp"

namespace qd::term {

// The way out to the terminal: every byte goes through a buffer of our own to a descriptor of
// our own, a new open file description of the terminal device with O_NONBLOCK and
// close-on-exec. The standard descriptors share their description with the shell and every
// child, so their flags are never touched; whatever flags others left there, this path
// neither blocks nor loses bytes. What the terminal does not take at once waits here and goes
// out as it reads (EAGAIN, EINTR and short writes go on where they stopped).
//
// A terminal that reads nothing (a stalled link, Ctrl+S) must not cost an unbounded backlog:
// once more than `limit` bytes wait, the frames not yet begun are dropped and the owner draws
// the whole screen anew when the terminal reads again, as tmux does for a slow client. A
// frame is dropped whole or not at all, so no sequence is ever cut; other bytes (modes set
// and reset) are always sent.
class OutputPath {
 public:
  // Opens the terminal `like_fd` is on anew (by its name, else /dev/tty when that is the same
  // device). None, and why in `error`, when it cannot be opened.
  static std::unique_ptr<OutputPath> open(int like_fd, std::string& error);
  explicit OutputPath(os::UniqueFd fd) : fd_(std::move(fd)) {}  // closes it at its end; what still waits is lost
  OutputPath(const OutputPath&) = delete;
  OutputPath& operator=(const OutputPath&) = delete;

  int fd() const { return fd_.get(); }
  void set_limit(std::size_t bytes) { limit_ = bytes; }

  // Queues `bytes` (one piece: a whole frame, or a run of mode changes) and sends what the
  // terminal takes now. A frame may be dropped later; other bytes are kept until sent.
  void send_frame(std::string_view bytes) { send(bytes, true); }
  void send_kept(std::string_view bytes) { send(bytes, false); }
  // Sends what the terminal takes now.
  void flush();
  // Bytes still wait for the terminal (poll fd() for writing).
  bool waiting() const { return !pieces_.empty(); }
  // Whether frames were dropped since the last call: the screen then differs from what was
  // sent and is to be drawn whole once nothing waits.
  bool take_dropped() { return std::exchange(dropped_, false); }
  // Drops the frames not begun (they would be drawn over at once, or left behind).
  void drop_frames();
  // Waits at most `timeout_ms` (-1: no bound) for what waits to go out, or until `wake_fd`
  // (if not -1) is readable. True when nothing waits.
  bool drain(int timeout_ms, int wake_fd = -1);
  // The terminal refused a write for good (hung up): nothing is sent any more.
  bool gone() const { return gone_; }

 private:
  struct Piece {
    std::string bytes;
    bool frame;
  };
  void send(std::string_view bytes, bool frame);

  os::UniqueFd fd_;
  std::size_t limit_ = 16384;
  std::deque<Piece> pieces_;
  std::size_t sent_of_first_ = 0;  // bytes of pieces_.front() already written
  std::size_t waiting_bytes_ = 0;
  bool dropped_ = false;
  bool gone_ = false;
};

}  // namespace qd::term
