#include "platform/terminal/tty/crash_restore.hpp"

#include <poll.h>
#include <sys/wait.h>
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
char g_reset[CrashRestore::kMostResetBytes];
std::size_t g_reset_length = 0;
std::atomic<void (*)()> g_step{nullptr};
std::atomic<bool> g_on_screen{true};
bool g_in_place = false;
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

// Whether the terminal is this job's, not the shell's: its foreground is this process's group
// or that of a child it started, or it has none (it is not the controlling terminal).
bool job_has_terminal() {
  const pid_t foreground = tcgetpgrp(g_tty_fd);
  return foreground <= 0 || foreground == getpgrp() || waitpid(-foreground, nullptr, WNOHANG) >= 0;
}

void on_crash(int signal) {
  if (void (*step)() = g_step.load()) step();
  // The shell's modes are the shell's business once it has taken the terminal.
  if (job_has_terminal()) tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  // The program's screen is left only when it is on the terminal: leaving the alternate
  // screen when it is not shown would move the cursor back to where the program started.
  if (g_on_screen.load()) write_reset();
  // SA_RESETHAND has put the default action back; SA_NODEFER lets it happen at once.
  raise(signal);
}

}  // namespace

void set_fatal_signal_step(void (*step)()) { g_step.store(step); }

void CrashRestore::on_screen(bool shown) { g_on_screen.store(shown); }

std::vector<int> fatal_signals() {
  std::vector<int> signals = {SIGSEGV, SIGABRT, SIGBUS,    SIGFPE,  SIGILL,  SIGQUIT,   SIGTRAP, SIGSYS,
                              SIGXCPU, SIGUSR1, SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,
                              SIGSTKFLT};
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}

std::unique_ptr<CrashRestore> CrashRestore::open(int tty_fd, int output_fd, const termios& saved,
                                                 std::string_view reset, std::string& error) {
  if (g_in_place) {
    error = "the terminal's crash restore is already in place";
    return nullptr;
  }
  if (reset.size() > sizeof g_reset) {
    error = "the terminal's reset takes " + std::to_string(reset.size()) + " bytes, more than the " +
            std::to_string(sizeof g_reset) + " a crash restore holds";
    return nullptr;
  }
  g_in_place = true;
  g_tty_fd = tty_fd;
  g_output_fd = output_fd;
  g_saved = saved;
  g_reset_length = reset.size();
  std::copy(reset.begin(), reset.end(), g_reset);
  std::unique_ptr<CrashRestore> restore(new CrashRestore());
  g_on_screen.store(true);
  stack_t stack{};
  stack.ss_sp = g_handler_stack;
  stack.ss_size = sizeof g_handler_stack;
  sigaltstack(&stack, &restore->previous_stack_);
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  // Setting the modes or writing from the background must not stop the handler.
  sigaddset(&action.sa_mask, SIGTTOU);
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER | SA_ONSTACK);
  for (int signal : fatal_signals()) {
    struct sigaction old {};
    sigaction(signal, &action, &old);
    restore->previous_.emplace_back(signal, old);
  }
  return restore;
}

CrashRestore::~CrashRestore() {
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) sigaction(it->first, &it->second, nullptr);
  sigaltstack(&previous_stack_, nullptr);
  g_in_place = false;
}

}  // namespace qd::term
