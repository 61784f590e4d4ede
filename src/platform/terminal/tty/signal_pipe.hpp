#pragma once

#include <signal.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/unique_fd.hpp"

namespace qd::term {

// Signals as bytes: each caught signal's handler writes the signal's number into a pipe,
// and the event loop polls the pipe beside the terminal and does the work. The handlers
// do nothing else. One pipe at a time per process.
class SignalPipe {
 public:
  // Catches `signals`. No pipe (and `error` says why) when the pipe cannot be made.
  static std::unique_ptr<SignalPipe> open(const std::vector<int>& signals, std::string& error);
  ~SignalPipe();  // puts the previous handlers back
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Readable when a signal has come.
  int fd() const { return read_fd_.get(); }
  // The signals that came since the last call, in order.
  std::vector<int> take();
  // Lets `signal`'s default action happen now (SIGTSTP: stop until continued), then
  // catches it again.
  void raise_default(int signal);

 private:
  SignalPipe(os::UniqueFd read_fd, os::UniqueFd write_fd)
      : read_fd_(std::move(read_fd)), write_fd_(std::move(write_fd)) {}
  os::UniqueFd read_fd_;
  os::UniqueFd write_fd_;
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace qd::term
