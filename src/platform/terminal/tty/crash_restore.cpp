#include "platform/terminal/tty/crash_restore.hpp"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace qd::term {
namespace {

// Set before the handlers are installed and not changed while they are.
int g_tty_fd = -1;
int g_output_fd = -1;
termios g_saved{};
char g_reset[256];
std::size_t g_reset_length = 0;
std::atomic<void (*)()> g_step{nullptr};
// The handlers' own stack: on an overflow the thread's stack has no room left for them.
constexpr std::size_t kHandlerStackBytes = 64 * 1024;
alignas(16) char g_handler_stack[kHandlerStackBytes];
constexpr int kResetWaitMs = 1000;

int elapsed_ms(const timespec& since) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int>((now.tv_sec - since.tv_sec) * 1000 + (now.tv_nsec - since.tv_nsec) / 1000000);
}

// Writes the reset bytes, waiting at most kResetWaitMs for a terminal that takes none.
void write_reset() {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::size_t done = 0;
  while (done < g_reset_length) {
    const ssize_t n = write(g_output_fd, g_reset + done, g_reset_length - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;
    const int left = kResetWaitMs - elapsed_ms(start);
    if (left <= 0) return;
    pollfd writable{g_output_fd, POLLOUT, 0};
    poll(&writable, 1, left);
  }
}

void on_crash(int signal) {
  if (void (*step)() = g_step.load()) step();
  tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  write_reset();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it happen at once.
  raise(signal);
}

}  // namespace

void set_fatal_signal_step(void (*step)()) { g_step.store(step); }

std::vector<int> fatal_signals() {
  std::vector<int> signals = {SIGSEGV, SIGABRT, SIGBUS,    SIGFPE,  SIGILL,  SIGQUIT,   SIGTRAP, SIGSYS,
                              SIGXCPU, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
                              SIGSTKFLT};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

CrashRestore::CrashRestore(int tty_fd, int output_fd, const termios& saved, std::string_view reset) {
  g_tty_fd = tty_fd;
  g_output_fd = output_fd;
  g_saved = saved;
  g_reset_length = std::min(reset.size(), sizeof g_reset);
  std::copy_n(reset.begin(), g_reset_length, g_reset);
  stack_t stack{};
  stack.ss_sp = g_handler_stack;
  stack.ss_size = sizeof g_handler_stack;
  sigaltstack(&stack, &previous_stack_);
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
  for (int signal : fatal_signals()) {
    struct sigaction old {};
    sigaction(signal, &action, &old);
    previous_.emplace_back(signal, old);
  }
}

CrashRestore::~CrashRestore() {
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) sigaction(it->first, &it->second, nullptr);
  sigaltstack(&previous_stack_, nullptr);
}

}  // namespace qd::term
