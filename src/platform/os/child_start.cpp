#include "platform/os/child_start.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/os/signal_reset.hpp"

extern char** environ;

namespace qd::os {
namespace {

// Everything from fork to exec: only async-signal-safe calls. A failed exec sends its errno
// through `error_fd`, which closes by itself on a successful one.
[[noreturn]] void become_child(const ChildStart& start, int error_fd) {
  setpgid(0, 0);
  // Also done by the child itself, so that it never reads the terminal before it owns it.
  // SIGTTOU is blocked, with every other signal.
  if (start.terminal >= 0) tcsetpgrp(start.terminal, getpid());
  const int wanted[3] = {start.in, start.out, start.err};
  for (int fd = 0; fd < 3; ++fd) {
    if (wanted[fd] >= 0) dup2(wanted[fd], fd);
  }
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    for (rlim_t fd = 3; fd < limit.rlim_cur; ++fd) fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
  }
  reset_signals_for_exec();
  execve(start.program, start.argv, start.envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t sent = write(error_fd, &error, sizeof error);
  _exit(127);
}

// The errno of a failed exec, or 0 once the child's exec has succeeded.
int read_start_error(int error_fd) {
  int error = 0;
  for (;;) {
    const ssize_t got = read(error_fd, &error, sizeof error);
    if (got < 0 && errno == EINTR) continue;
    return got == static_cast<ssize_t>(sizeof error) ? error : 0;
  }
}

}  // namespace

int Pipe::open() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return errno;
  read = UniqueFd(fds[0]);
  write = UniqueFd(fds[1]);
  return 0;
}

std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set_env) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const auto& setting : set_env) replaced = replaced || setting.first == name;
    if (!replaced) environment.emplace_back(variable);
  }
  for (const auto& [name, value] : set_env) environment.push_back(name + "=" + value);
  return environment;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t start_child(const ChildStart& start) {
  Pipe start_errors;
  if (const int error = start_errors.open()) return errno = error, -1;
  pid_t pid = -1;
  int fork_error = 0;
  {
    const AllSignalsBlocked blocked;
    pid = fork();
    if (pid == 0) become_child(start, start_errors.write.get());
    fork_error = errno;
    if (pid > 0 && start.started != nullptr) start.started->store(pid);
  }
  if (pid < 0) return errno = fork_error, -1;
  start_errors.write = UniqueFd();
  if (const int error = read_start_error(start_errors.read.get())) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) continue;
    if (start.started != nullptr) start.started->store(0);
    return errno = error, -1;
  }
  return pid;
}

}  // namespace qd::os
