#include "platform/os/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <cstring>

#include "platform/os/child_start.hpp"
#include "platform/os/file_service.hpp"
#include "platform/os/stderr_tail.hpp"
#include "platform/os/unique_fd.hpp"
#include "platform/os/write_all.hpp"

namespace qd::os {
namespace {

// The search path execvp uses when PATH is not set.
constexpr std::string_view kDefaultPath = "/bin:/usr/bin";
// How often a child is checked for a stop (and for its end, where no pidfd tells of it).
constexpr int kChildCheckMs = 100;
// Reads of the error pipe once the child has ended: 16 of 4096 bytes drain a full pipe.
constexpr int kDrainReads = 16;

// The process group of the child being waited for, or 0: what a fatal signal's handler ends.
std::atomic<pid_t> g_running_group{0};

bool is_executable_file(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::optional<std::string> search_path(std::string_view program, std::string_view directories) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string_view::npos) {
    std::string path(program);
    if (is_executable_file(path)) return path;
    return std::nullopt;
  }
  for (;;) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    std::string candidate = join_path(directory.empty() ? "." : directory, program);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    directories.remove_prefix(colon + 1);
  }
}

std::string_view path_for_child(const RunRequest& request) {
  for (const auto& [name, value] : request.set_env) {
    if (name == "PATH") return value;
  }
  const char* path = std::getenv("PATH");
  return path != nullptr ? std::string_view(path) : kDefaultPath;
}

RunOutcome not_started(std::string_view program, int error) {
  RunOutcome outcome;
  outcome.kind = RunOutcome::Kind::NotStarted;
  outcome.code = error;
  outcome.reason = std::string(program) + ": " + std::strerror(error);
  return outcome;
}

std::uint64_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// The started child until its end. With a terminal, the child and this process are one job
// for the shell: whenever the job is in the foreground the child has the terminal, and when
// the child stops the whole job stops.
class Child {
 public:
  // `lent_modes`: the terminal's modes as they were lent to the child.
  Child(pid_t pid, int terminal_fd, const termios& lent_modes)
      : pid_(pid), terminal_fd_(terminal_fd), lent_modes_(lent_modes) {}

  // Passes `signal` on to the child's process group (continued, should it be stopped); the
  // group is killed if still there `grace_ms` later.
  void stop(int signal, int grace_ms) {
    if (passed_on_ != 0) return;
    passed_on_ = signal;
    kill(-pid_, signal);
    kill(-pid_, SIGCONT);
    kill_at_ms_ = now_ms() + static_cast<std::uint64_t>(std::max(0, grace_ms));
  }
  void kill_when_due() {
    if (passed_on_ != 0 && !killed_ && now_ms() >= kill_at_ms_) {
      kill(-pid_, SIGKILL);
      killed_ = true;
    }
  }
  // What the child left in its group after a stop goes with it.
  void end_group() const {
    if (passed_on_ != 0) kill(-pid_, SIGKILL);
  }
  int passed_on() const { return passed_on_; }
  pid_t pid() const { return pid_; }
  // Stops the child's group as Ctrl+Z does; its stop then stops the job.
  void suspend() const { kill(-pid_, SIGTSTP); }

  // True once the child has ended (waiting for that when `block`); a stop is undone.
  bool ended(bool block) {
    for (;;) {
      const pid_t changed = waitpid(pid_, &status_, WUNTRACED | (block ? 0 : WNOHANG));
      if (changed < 0 && errno == EINTR) continue;
      if (changed < 0) {
        wait_error_ = errno;
        return true;
      }
      if (changed == 0) return false;
      if (!WIFSTOPPED(status_)) return true;
      // Without a terminal there is no job for a shell to stop: the child goes on.
      if (terminal_fd_ >= 0) stop_job(WSTOPSIG(status_));
      else kill(-pid_, SIGCONT);
      if (!block) return false;
    }
  }

  // The shell's `fg` gives the terminal to this process's group: the child, which does the
  // job's work, gets it.
  void follow_foreground() const {
    if (terminal_fd_ >= 0 && tcgetpgrp(terminal_fd_) == getpgrp()) tcsetpgrp(terminal_fd_, pid_);
  }

  RunOutcome outcome(std::string_view program) const {
    RunOutcome outcome;
    if (wait_error_ != 0) {
      outcome.kind = RunOutcome::Kind::Exited;
      outcome.code = -1;
      outcome.reason = std::string(program) + ": " + std::strerror(wait_error_);
    } else if (WIFSIGNALED(status_)) {
      outcome.kind = RunOutcome::Kind::Signalled;
      outcome.code = WTERMSIG(status_);
    } else {
      outcome.kind = RunOutcome::Kind::Exited;
      outcome.code = WEXITSTATUS(status_);
    }
    return outcome;
  }

 private:
  bool job_in_foreground() const {
    const pid_t foreground = tcgetpgrp(terminal_fd_);
    return foreground == pid_ || foreground == getpgrp();
  }

  // The child stopped by `signal` (Ctrl+Z, or the terminal touched from the background): the
  // job stops. A terminal the job has goes back to this process's group in the modes it was
  // lent in, and this process stops by the same signal, so the shell sees the job stopped
  // and takes the terminal. Continued in the foreground (`fg`), the child gets the terminal
  // again in the modes it had; in the background (`bg`), it goes on without it.
  void stop_job(int signal) {
    termios child_modes{};
    const bool had_terminal =
        terminal_fd_ >= 0 && job_in_foreground() && tcgetattr(terminal_fd_, &child_modes) == 0;
    if (had_terminal) {
      tcsetpgrp(terminal_fd_, getpgrp());
      tcsetattr(terminal_fd_, TCSADRAIN, &lent_modes_);
    }
    stop_self(signal);
    if (terminal_fd_ >= 0 && tcgetpgrp(terminal_fd_) == getpgrp()) {
      if (had_terminal) tcsetattr(terminal_fd_, TCSADRAIN, &child_modes);
      tcsetpgrp(terminal_fd_, pid_);
    }
    kill(-pid_, SIGCONT);
  }

  pid_t pid_;
  int terminal_fd_;
  termios lent_modes_;
  int status_ = 0;
  int wait_error_ = 0;
  int passed_on_ = 0;
  bool killed_ = false;
  std::uint64_t kill_at_ms_ = 0;
};

enum class PipeState { Copied, Empty, Closed };

// Copies what the pipe holds now (one read) to our error output and to the tail.
PipeState copy_available(int pipe_fd, StderrTail& tail) {
  char buffer[4096];
  const ssize_t got = read(pipe_fd, buffer, sizeof buffer);
  if (got < 0) return errno == EINTR || errno == EAGAIN ? PipeState::Empty : PipeState::Closed;
  if (got == 0) return PipeState::Closed;
  const std::string_view bytes(buffer, static_cast<std::size_t>(got));
  [[maybe_unused]] const int lost = write_all(STDERR_FILENO, bytes);
  tail.append(bytes);
  return PipeState::Copied;
}

// Waits for the child's end, copying its error output (when `pipe_fd` >= 0) as it comes and
// answering the caller's stop requests. The pipe's end alone is not waited for: a process
// the child left behind may hold it open. `end_fd`, the child's pidfd (or -1), becomes
// readable at the child's end, so the wait ends then rather than at the next check.
void wait_for_end(Child& child, int pipe_fd, int end_fd, StderrTail& tail, const RunRequest& request) {
  bool open = pipe_fd >= 0;
  const int stop_fd = request.stop_signal ? request.stop_fd : -1;
  for (;;) {
    pollfd fds[3] = {{open ? pipe_fd : -1, POLLIN, 0}, {stop_fd, POLLIN, 0}, {end_fd, POLLIN, 0}};
    const int ready = poll(fds, 3, kChildCheckMs);
    if (ready < 0 && errno != EINTR) {
      child.ended(true);
      return;
    }
    if (ready > 0 && fds[0].revents != 0) open = copy_available(pipe_fd, tail) != PipeState::Closed;
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      if (const std::optional<int> signal = request.stop_signal()) child.stop(*signal, request.stop_grace_ms);
      if (request.suspend_asked && request.suspend_asked()) child.suspend();
    }
    child.kill_when_due();
    if (child.ended(false)) break;
    child.follow_foreground();
  }
  // What the child wrote just before its end, but no more than a pipe holds.
  int reads = 0;
  while (pipe_fd >= 0 && reads++ < kDrainReads && copy_available(pipe_fd, tail) == PipeState::Copied) continue;
  child.end_group();
}

// Follows the started child to its end.
RunOutcome follow_child(Child child, int error_output_fd, std::string_view name, const RunRequest& request) {
  if (error_output_fd >= 0) fcntl(error_output_fd, F_SETFL, O_NONBLOCK);
  // Linux 5.3 and later; elsewhere (-1) the end is seen at the next check.
  const UniqueFd end_fd(static_cast<int>(syscall(SYS_pidfd_open, child.pid(), 0)));
  StderrTail tail;
  wait_for_end(child, error_output_fd, end_fd.get(), tail, request);
  RunOutcome outcome = child.outcome(name);
  outcome.stderr_tail = tail.bytes();
  outcome.passed_on = child.passed_on();
  return outcome;
}

}  // namespace

// Stops this process by `signal` (a stop signal), as the shell's job control expects of a job
// that has been stopped, and returns once it is continued. In an orphaned process group,
// where the system discards a stop signal, it returns at once.
void stop_self(int signal, const std::function<bool()>& stay) {
  sigset_t only, saved;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_BLOCK, &only, &saved);
  struct sigaction deflt {}, previous {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  sigaction(signal, &deflt, &previous);
  raise(signal);  // pending while blocked
  if (stay && stay()) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;  // ignoring a signal discards it where it is pending
    sigemptyset(&ignore.sa_mask);
    sigaction(signal, &ignore, nullptr);
  }
  sigset_t unblocked = saved;
  sigdelset(&unblocked, signal);
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);  // the stop, unless a SIGCONT discarded it
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  sigaction(signal, &previous, nullptr);
}

std::optional<std::string> find_on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  return search_path(program, path != nullptr ? std::string_view(path) : kDefaultPath);
}

RunOutcome run_and_wait(const RunRequest& request) {
  if (request.argv.empty()) return not_started("", ENOENT);
  const std::string& name = request.argv.front();
  const std::optional<std::string> program =
      name.find('/') != std::string::npos ? name : search_path(name, path_for_child(request));
  if (!program) return not_started(name, ENOENT);

  std::vector<std::string> arguments = request.argv;
  std::vector<std::string> environment = environment_with(request.set_env);
  const std::vector<char*> argv = pointers_to(arguments);
  const std::vector<char*> envp = pointers_to(environment);

  Pipe error_output;
  if (request.keep_stderr_tail) {
    if (const int error = error_output.open()) return not_started(name, error);
  }

  // The child is given the terminal only when the job has it: a terminal the shell has taken
  // (the job is in the background) is never taken from it.
  termios lent_modes{};
  const int terminal_fd =
      request.terminal_fd >= 0 && tcgetattr(request.terminal_fd, &lent_modes) == 0 ? request.terminal_fd : -1;
  const int child_terminal_fd = terminal_fd >= 0 && tcgetpgrp(terminal_fd) == getpgrp() ? terminal_fd : -1;

  // SIGTTOU stays blocked for the whole run: handing the terminal over and back, and copying
  // the child's error output to the terminal, are done while our group is in the background.
  sigset_t ttou, saved_mask;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved_mask);
  const pid_t pid = start_child({.program = program->c_str(),
                                 .argv = argv.data(),
                                 .envp = envp.data(),
                                 .err = error_output.write.get(),
                                 .terminal = child_terminal_fd,
                                 .started = &g_running_group});
  RunOutcome outcome;
  if (pid < 0) {
    outcome = not_started(name, errno);
  } else {
    error_output.write = UniqueFd();
    outcome = follow_child(Child(pid, terminal_fd, lent_modes), error_output.read.get(), name, request);
    g_running_group.store(0);
    // The terminal comes back to our group only from the child: one the shell took meanwhile
    // stays the shell's, and the caller is stopped (SIGTTOU) when it next sets the terminal's
    // modes, until `fg` brings the job back.
    if (terminal_fd >= 0 && tcgetpgrp(terminal_fd) == pid) tcsetpgrp(terminal_fd, getpgrp());
  }
  sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  return outcome;
}

void end_running_group_now() {
  if (const pid_t group = g_running_group.load(); group > 0) kill(-group, SIGKILL);
}

void ignore_broken_pipe_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGPIPE, &action, nullptr);
}

std::vector<std::string> comspec_argv(std::string_view comspec, std::string_view command_line) {
  return {std::string(comspec), "/C", std::string(command_line)};
}

}  // namespace qd::os
