#pragma once

#include <signal.h>

namespace qd::os {

// For a child between fork and exec (async-signal-safe): every signal gets its default action
// and none stays blocked, so the program it becomes starts with nothing ignored and nothing
// blocked. glibc's own real-time signals (32 and 33) are reset too: its sigaction refuses
// them, yet a program started through posix_spawn (by make or ninja) may have them ignored,
// and an ignored signal stays ignored across exec.
void reset_signals_for_exec();

// Blocks every signal a handler of this process could catch while it lives, for a fork: a
// signal that came between the fork and the child's reset would otherwise run this
// process's handler in the child. The mask from before comes back when it goes.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked();
  ~AllSignalsBlocked();
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace qd::os
