#include "platform/terminal/tty/crash_restore.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace qd::term {
namespace {


// Set before the handlers are installed and not changed while they are.
int g_tty_fd = -1;
termios g_saved{};
char g_reset[256];
std::size_t g_reset_length = 0;
std::atomic<void (*)()> g_step{nullptr};

void on_crash(int signal) {
  if (void (*step)() = g_step.load()) step();
  tcsetattr(g_tty_fd, TCSANOW, &g_saved);
  std::size_t done = 0;
  while (done < g_reset_length) {
    const ssize_t n = write(g_tty_fd, g_reset + done, g_reset_length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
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

CrashRestore::CrashRestore(int tty_fd, const termios& saved, std::string_view reset) {
  g_tty_fd = tty_fd;
  g_saved = saved;
  g_reset_length = std::min(reset.size(), sizeof g_reset);
  std::copy_n(reset.begin(), g_reset_length, g_reset);
  struct sigaction action {};
  action.sa_handler = on_crash;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : fatal_signals()) {
    struct sigaction old {};
    sigaction(signal, &action, &old);
    previous_.emplace_back(signal, old);
  }
}

CrashRestore::~CrashRestore() {
  for (auto it = previous_.rbegin(); it != previous_.rend(); ++it) sigaction(it->first, &it->second, nullptr);
}

}  // namespace qd::term
