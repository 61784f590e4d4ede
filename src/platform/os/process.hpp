#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qd::os {

// The file a program name starts: a name holding a '/' as it is; otherwise the first
// executable regular file of that name in the directories of PATH (an empty entry is the
// current directory; without PATH, /bin and /usr/bin).
std::optional<std::string> find_on_path(std::string_view program);

struct RunRequest {
  std::vector<std::string> argv;
  // Variables set in the child's environment, replacing any of the same name.
  std::vector<std::pair<std::string, std::string>> set_env;
  // When >= 0: a terminal whose foreground the child gets for its run.
  int terminal_fd = -1;
  // The child's error output goes through a pipe that copies it to ours as it comes and
  // keeps its end in RunOutcome::stderr_tail.
  bool keep_stderr_tail = true;
  // While the child runs: a descriptor that becomes readable when the caller may want the
  // run stopped, and the question asked then: the signal to pass on to the child's process
  // group, if any. A group still there `stop_grace_ms` after that is killed with SIGKILL.
  int stop_fd = -1;
  std::function<std::optional<int>()> stop_signal;
  // Asked then too: whether the caller was told to stop (SIGTSTP from outside). The child's
  // group is stopped as Ctrl+Z stops it, and the job with it.
  std::function<bool()> suspend_asked;
  int stop_grace_ms = 3000;
};

struct RunOutcome {
  enum class Kind { Exited, Signalled, NotStarted };
  Kind kind = Kind::NotStarted;
  // The exit status, the number of the signal that ended the child, or the errno of the
  // failed start. -1 with Exited when the child's end could not be observed.
  int code = 0;
  // The program and the system's reason, e.g. "povray: No such file or directory", when the
  // child was not started or its end could not be observed.
  std::string reason;
  // The end of what the child wrote to its error output, as it came (see StderrTail).
  std::string stderr_tail;
  // The signal passed on to the child at the caller's request (see RunRequest::stop_signal),
  // or 0.
  int passed_on = 0;
};

// Starts argv[0] (searched as find_on_path does, with the child's PATH) with `argv` as its
// arguments and waits for it to end. No shell reads anything. The child runs in a process
// group of its own, with every signal at its default action, an empty signal mask and no
// descriptors but 0, 1 and 2. With a terminal, the caller and the child are one job for the
// shell: while the job is in the foreground, the child's group is the terminal's foreground,
// and the caller's group gets it back afterwards; a terminal the shell has taken meanwhile
// (the job was put in the background) is left to it. When the child stops (Ctrl+Z), the
// caller gives the terminal back in the modes it lent it in and stops too; continued, it
// continues the child, with the terminal again if the job is in the foreground.
RunOutcome run_and_wait(const RunRequest& request);

// Stops this process by `signal` (a stop signal), as the shell's job control expects of a job
// that has been stopped, and returns once it is continued. In an orphaned process group,
// where the system discards a stop signal, it returns at once. With `stay`, the stop is first
// made pending and `stay()` asked: when it holds (a quit signal has come), the process does
// not stop. A SIGCONT sent from then on discards the pending stop, so a quit signal followed
// by SIGCONT (bash's `kill %1`) is never slept through, wherever it falls.
void stop_self(int signal, const std::function<bool()>& stay = {});

// For a fatal signal's handler (async-signal-safe): kills the process group of the child
// run_and_wait is waiting for, if any, so nothing of it outlives the caller.
void end_running_group_now();

// Makes a write to a pipe whose reader has gone fail with EPIPE instead of killing the
// process with SIGPIPE. Called once at program start; a started program gets the default
// action back, as it gets every signal's.
void ignore_broken_pipe_signal();

// The words that run `command_line` through the command interpreter `comspec`.
std::vector<std::string> comspec_argv(std::string_view comspec, std::string_view command_line);

}  // namespace qd::os
