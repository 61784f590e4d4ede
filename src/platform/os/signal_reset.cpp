#include "platform/os/signal_reset.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstddef>

namespace qd::os {
namespace {

// The kernel's signal set holds one bit per signal: 64 of them on most architectures.
constexpr std::size_t kKernelSigsetBytes = (NSIG - 1) / 8;

}  // namespace

void reset_signals_for_exec() {
  // The kernel's own calls, past glibc's filter. A zeroed kernel sigaction is SIG_DFL with no
  // flags and an empty mask whatever order an architecture gives its fields; a zeroed set is
  // the empty mask. SIGKILL and SIGSTOP refuse a new action, and need none.
  const unsigned long zeroes[8] = {};
  for (int number = 1; number < NSIG; ++number) {
    syscall(SYS_rt_sigaction, number, zeroes, nullptr, kKernelSigsetBytes);
  }
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, zeroes, nullptr, kKernelSigsetBytes);
}

AllSignalsBlocked::AllSignalsBlocked() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous_);
}

AllSignalsBlocked::~AllSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace qd::os
