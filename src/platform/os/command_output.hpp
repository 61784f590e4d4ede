#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qd::os {

// How a command run for its output ended, and what it wrote.
struct CommandOutput {
  bool started = false;
  // The exit status; -1 when the command was ended by a signal or did not end in time.
  int status = -1;
  // The program and the system's reason when it did not start, or that it did not end in time.
  std::string reason;
  std::string out;
  std::string err;
  bool succeeded() const { return started && status == 0; }
};

// Runs argv[0] (found on PATH) with `argv` as its arguments, no shell between, standard input
// from /dev/null and no terminal, and collects its standard output and error (each up to
// `limit` bytes; more is read and dropped). The command gets a process group of its own, every
// signal at its default action and no descriptor of ours but 0, 1 and 2. One that has not
// ended after `timeout_ms` is killed with its group. `set_env` sets variables in its
// environment, `unset_env` leaves them out.
CommandOutput run_for_output(const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& set_env = {},
                             int timeout_ms = 30000, std::size_t limit = 1 << 20,
                             const std::vector<std::string>& unset_env = {});

}  // namespace qd::os
