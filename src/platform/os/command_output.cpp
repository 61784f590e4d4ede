#include "platform/os/command_output.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/os/process.hpp"
#include "platform/os/unique_fd.hpp"

extern char** environ;

namespace qd::os {

namespace {

// The environment for the child: ours with `set_env` replacing variables of the same name.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& set_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : set_env)
      replaced = replaced || (entry.starts_with(name) && entry.size() > name.size() && entry[name.size()] == '=');
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : set_env) env.push_back(name + "=" + value);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
  bool open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    read = UniqueFd(fds[0]);
    write = UniqueFd(fds[1]);
    return true;
  }
};

}  // namespace

CommandOutput run_for_output(const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& set_env, int timeout_ms,
                             std::size_t limit) {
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
  if (!out.open() || !err.open()) {
    result.reason = argv[0] + ": " + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err.write.get(), 2);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<std::string> args(argv);
  std::vector<std::string> env = child_environment(set_env);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program->c_str(), &actions, &attributes, pointers(args).data(),
                                  pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  out.write = UniqueFd();
  err.write = UniqueFd();
  if (spawned != 0) {
    result.reason = argv[0] + ": " + std::strerror(spawned);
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
        fds[i].fd = -1;
        continue;
      }
      const std::size_t room = limit - std::min(limit, sinks[i]->size());
      sinks[i]->append(bytes, std::min(room, static_cast<std::size_t>(n)));
    }
  }
  if (timed_out) {
    kill(-pid, SIGKILL);
    result.reason = argv[0] + ": did not answer within " + std::to_string(timeout_ms / 1000) + " s";
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (!timed_out && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (!timed_out && WIFSIGNALED(wstatus)) result.reason = argv[0] + ": ended by signal " + std::to_string(WTERMSIG(wstatus));
  return result;
}

}  // namespace qd::os
