/*
 * Runs one command to its end and returns what it wrote as two strings. The command is looked up,
 * pipes and environment are prepared, start_child launches it, a poll loop drains both pipes
 * against one deadline, and waitpid collects the status. A failure before the launch returns early
 * with a reason and `started` still false.
 */
#include "platform/os/command_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/os/child_start.hpp"
#include "platform/os/process.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd::os {

CommandOutput run_for_output(const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& set_env, int timeout_ms,
                             std::size_t limit, const std::vector<std::string>& unset_env) {
  CommandOutput result;
  if (argv.empty()) {
    result.reason = "no command";
    return result;
  }
  const std::optional<std::string> program = find_on_path(argv[0]);
  if (!program) {
    result.reason = argv[0] + ": " + std::strerror(ENOENT);
    return result;
  }
  Pipe out;
  Pipe err;
  const UniqueFd nothing(open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (out.open() != 0 || err.open() != 0 || !nothing.ok()) {
    result.reason = argv[0] + ": " + std::strerror(errno);
    return result;
  }
  std::vector<std::string> args(argv);
  std::vector<std::string> env = environment_with(set_env);
  // Filtering comes after set_env is applied, so a name in both lists ends up unset. The '=' test
  // spares longer names: unsetting "PATH" drops "PATH=/bin" but keeps "PATHS=x".
  std::erase_if(env, [&](const std::string& entry) {
    return std::any_of(unset_env.begin(), unset_env.end(), [&](const std::string& name) {
      return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
    });
  });
  // The temporary pointer arrays live until this full expression ends, which covers the fork and
  // the exec.
  const pid_t pid = start_child({.program = program->c_str(),
                                 .argv = pointers_to(args).data(),
                                 .envp = pointers_to(env).data(),
                                 .in = nothing.get(),
                                 .out = out.write.get(),
                                 .err = err.write.get()});
  const int start_error = errno;
  // While we kept a write end open, its pipe would never report end of file and the loop below
  // would run to the deadline.
  out.write = UniqueFd();
  err.write = UniqueFd();
  if (pid < 0) {
    result.reason = argv[0] + ": " + std::strerror(start_error);
    return result;
  }
  result.started = true;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  pollfd fds[2] = {{out.read.get(), POLLIN, 0}, {err.read.get(), POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  bool timed_out = false;
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char bytes[4096];
      const ssize_t n = read(fds[i].fd, bytes, sizeof bytes);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // poll ignores a negative descriptor, and the loop ends once both are negative.
        fds[i].fd = -1;
        continue;
      }
      // With a limit of 10 and 8 bytes held, a read of 5 appends 2. Later reads append 0 but still
      // empty the pipe, so the command never blocks on a full one.
      const std::size_t room = limit - std::min(limit, sinks[i]->size());
      sinks[i]->append(bytes, std::min(room, static_cast<std::size_t>(n)));
    }
  }
  if (timed_out) {
    // The negative id reaches the whole group, which the child set up before its exec.
    kill(-pid, SIGKILL);
    result.reason = argv[0] + ": did not answer within " + std::to_string((timeout_ms + 999) / 1000) + " s";
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (!timed_out && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (!timed_out && WIFSIGNALED(wstatus)) result.reason = argv[0] + ": ended by signal " + std::to_string(WTERMSIG(wstatus));
  return result;
}

}  // namespace qd::os
