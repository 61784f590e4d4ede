/*
 * Carries signals from handlers to ordinary code through a non-blocking pipe. Opening publishes
 * the write end in a process-wide variable before installing handlers, take() drains the read end,
 * and destruction undoes both in the opposite order.
 */
#include "platform/terminal/tty/signal_pipe.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace qd::term {
namespace {

std::atomic<int> g_write_fd{-1};

void on_signal(int signal) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(signal);
  // On a full pipe the write fails at once and the byte is dropped, rather than blocking the
  // handler.
  [[maybe_unused]] const ssize_t written = write(g_write_fd.load(), &byte, 1);
  errno = saved_errno;
}

struct sigaction catching() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  return action;
}

}  // namespace

std::unique_ptr<SignalPipe> SignalPipe::open(const std::vector<int>& signals, std::string& error) {
  if (g_write_fd.load() != -1) {
    error = "signals are already caught";
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe for signals: ") + std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<SignalPipe> pipe(new SignalPipe(os::UniqueFd(fds[0]), os::UniqueFd(fds[1])));
  g_write_fd.store(pipe->write_fd_.get());
  const struct sigaction action = catching();
  for (int signal : signals) {
    struct sigaction old {};
    sigaction(signal, &action, &old);
    pipe->previous_.emplace_back(signal, old);
  }
  return pipe;
}

SignalPipe::~SignalPipe() {
  // Newest first, so that a signal listed twice ends with its original action, not with on_signal
  // saved by the second entry.
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) sigaction(it->first, &it->second, nullptr);
  g_write_fd.store(-1);
}

std::vector<int> SignalPipe::take() {
  std::vector<int> signals;
  unsigned char bytes[64];
  ssize_t n;
  // An interrupted read is retried; an empty pipe gives EAGAIN and ends the loop.
  while ((n = read(read_fd_.get(), bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < n; ++i) signals.push_back(bytes[i]);
  }
  return signals;
}

void SignalPipe::raise_default(int signal) {
  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  sigaction(signal, &deflt, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  // While blocked, the raised signal would stay pending and miss the default action.
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  const struct sigaction action = catching();
  sigaction(signal, &action, nullptr);
}

}  // namespace qd::term
