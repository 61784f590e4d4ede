#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

namespace qd::test {

// What a forked child sent back, and whether it ended normally.
struct ChildRun {
  bool finished = false;
  std::string output;
};

// Runs `work` in a forked child and returns the text it produced. The child is killed by
// SIGALRM after a bound, so a step that would hang fails the test instead of stalling it.
// `work` runs in its own process: it may change its directory, limits or user freely.
inline ChildRun run_in_child(const std::function<std::string()>& work) {
  constexpr unsigned kBoundSeconds = 30;
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    alarm(kBoundSeconds);
    const std::string output = work();
    std::size_t sent = 0;
    while (sent < output.size()) {
      const ssize_t n = write(channel[1], output.data() + sent, output.size() - sent);
      if (n <= 0) _exit(1);
      sent += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(channel[1]);
  ChildRun run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(channel[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.output.append(buffer, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) continue;
  run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The unprivileged user that permission checks are tried as.
constexpr uid_t kNobody = 65534;
// Another user, neither root nor nobody, who plants links in shared directories.
constexpr uid_t kStranger = 4242;

// Makes the calling process `nobody` when it is root, so that permission checks apply to it.
// True when the process now runs unprivileged.
inline bool drop_privileges() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setresgid(kNobody, kNobody, kNobody) == 0 &&
         setresuid(kNobody, kNobody, kNobody) == 0;
}

// Opens `dir`, a directory of the test's own, to the user that drop_privileges() switches to,
// and returns why that user still cannot reach it: a directory above it that is closed to
// that user (e.g. a $TMPDIR inside a 0700 directory), which is not the test's to open. Empty
// when the user can reach `dir`, or when the tests do not run as root (nobody to switch to).
inline std::string open_to_unprivileged_user(const std::string& dir) {
  if (chmod(dir.c_str(), 0755) != 0) return dir + ": " + std::strerror(errno);
  if (geteuid() != 0) return "";
  return run_in_child([&]() -> std::string {
           if (!drop_privileges()) return "cannot become uid " + std::to_string(kNobody);
           for (std::size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
             const std::string above = dir.substr(0, end);
             if (access(above.c_str(), X_OK) != 0) {
               return "uid " + std::to_string(kNobody) + " cannot enter " + above + " (" + std::strerror(errno) +
                      "); set TMPDIR to a directory every user can reach to run this";
             }
             if (end == std::string::npos) return "";
           }
         })
      .output;
}

// Gives `path` to the user that drop_privileges() switches to. False when that failed.
inline bool give_to_unprivileged_user(const std::string& path) {
  return geteuid() != 0 || lchown(path.c_str(), kNobody, kNobody) == 0;
}

// Gives `path` (a link itself, not its target) to kStranger; only root can. False when that
// failed.
inline bool give_to_stranger(const std::string& path) { return lchown(path.c_str(), kStranger, kStranger) == 0; }

}  // namespace qd::test
