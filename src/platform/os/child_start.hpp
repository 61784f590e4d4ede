#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/unique_fd.hpp"

namespace qd::os {

// A pipe whose ends close when it goes; both are close-on-exec.
struct Pipe {
  UniqueFd read;
  UniqueFd write;
  // Returns 0 or the errno.
  int open();
};

// Our environment with `set_env` replacing the variables of the same name, as NAME=VALUE.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set_env);
// The strings' characters with a null after the last, as exec takes them.
std::vector<char*> pointers_to(std::vector<std::string>& strings);

struct ChildStart {
  const char* program = nullptr;  // a path
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  // Descriptors the child gets as its standard input, output and error; -1 keeps ours.
  int in = -1;
  int out = -1;
  int err = -1;
  // When >= 0: a terminal whose foreground the child takes before it execs.
  int terminal = -1;
  // Told the child's process id as soon as there is one, before any signal gets through (for
  // a fatal signal's handler, which ends the child's group).
  std::atomic<pid_t>* started = nullptr;
};

// Starts `start.program` in a child in a process group of its own, with no descriptor of
// ours but 0, 1 and 2, every signal at its default action and none blocked, whatever ours are
// (see reset_signals_for_exec), and returns its process id once it has become the program.
// Every signal is blocked from the fork to the child's reset, so that none runs our handlers
// in the child. -1 and errno when the fork or the exec failed; a child whose exec failed has
// been waited for.
pid_t start_child(const ChildStart& start);

}  // namespace qd::os
