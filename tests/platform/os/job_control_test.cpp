#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "platform/os/process.hpp"
#include "support/temp_dir.hpp"
#include "support/pseudo_terminal.hpp"

namespace qd::os {
namespace {

// The caller of run_and_wait as a job of an interactive shell. A stand-in shell leads a
// session on a new pseudo-terminal and starts the caller in a process group of its own in
// the foreground, as a shell with job control does; it then does to the job what a user at
// the prompt would (stop it, `fg`, `bg`, take the terminal) and reports what it saw.
class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_PSEUDO_TERMINAL(); }

  enum class Continue { Foreground, Background };

  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_.write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }

  // Runs `shell(terminal, job)` as the shell, with the job running `program` on the
  // terminal; the shell's text, then " job: taken back" or " job: not taken back" for
  // whether the job's group had the terminal when the run was over.
  std::string in_session(const std::string& program,
                         const std::function<std::string(int terminal, pid_t job)>& shell) {
    // A byte written to suspend_request_ stands for SIGTSTP sent to the caller from outside.
    int suspend[2];
    if (pipe2(suspend, O_CLOEXEC) != 0) return "no pipe";
    suspend_request_ = suspend[1];
    const qd::test::ChildRun session = qd::test::run_in_child([&] {
      if (setsid() < 0) return std::string("no session");
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::string("no pty");
      const int terminal = open(ptsname(master), O_RDWR);  // the session's controlling terminal
      if (terminal < 0) return std::string("no terminal");
      signal(SIGTTOU, SIG_IGN);  // as an interactive shell, which hands the terminal around
      const pid_t job = fork();
      if (job == 0) {
        signal(SIGTTOU, SIG_DFL);
        alarm(20);
        setpgid(0, 0);
        while (tcgetpgrp(terminal) != getpgrp()) usleep(1000);
        RunRequest request;
        request.argv = {program};
        request.set_env = {{"OUT", dir_.file("out")}, {"DIR", dir_.path()}};
        request.terminal_fd = terminal;
        request.keep_stderr_tail = false;
        bool asked = false;
        request.stop_fd = suspend[0];
        request.stop_signal = [&]() -> std::optional<int> {
          char byte;
          asked = read(suspend[0], &byte, 1) == 1;
          return std::nullopt;
        };
        request.suspend_asked = [&] { return std::exchange(asked, false); };
        const RunOutcome outcome = run_and_wait(request);
        if (outcome.kind != RunOutcome::Kind::Exited || outcome.code != 0) _exit(2);
        _exit(tcgetpgrp(terminal) == getpgrp() ? 0 : 1);
      }
      setpgid(job, job);
      tcsetpgrp(terminal, job);
      std::string seen = shell(terminal, job);
      int status = 0;
      while (waitpid(job, &status, 0) < 0 && errno == EINTR) continue;
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return seen + (code == 0 ? " job: taken back" : code == 1 ? " job: not taken back" : " job: failed");
    });
    close(suspend[0]);
    close(suspend[1]);
    EXPECT_TRUE(session.finished);
    return session.output;
  }

  bool wait_for_file(const std::string& name) {
    for (int i = 0; i < 1000; ++i) {
      if (access(dir_.file(name).c_str(), F_OK) == 0) return true;
      usleep(10000);
    }
    return false;
  }

  qd::test::TempDir dir_;
  int suspend_request_ = -1;
};

// Prints "foreground" or "background": whether its group has the terminal.
constexpr const char* kWhereAmI =
    "where() {\n"
    "  set -- $(cut -d')' -f2 /proc/$$/stat)\n"
    "  [ \"$3\" = \"$6\" ] && echo foreground || echo background\n"
    "}\n";

TEST_F(JobControlTest, ATerminalTheShellTookDuringTheRunStaysTheShells) {
  const std::string child = script("child", "touch \"$DIR/started\"\n"
                                            "while [ ! -e \"$DIR/go\" ]; do sleep 0.01; done\n");
  const std::string seen = in_session(child, [&](int terminal, pid_t) {
    if (!wait_for_file("started")) return std::string("not started");
    tcsetpgrp(terminal, getpgrp());  // the job was put in the background
    dir_.write("go", "");
    // The shell's read of its terminal would fail once the job took the terminal back.
    usleep(300000);
    return std::string(tcgetpgrp(terminal) == getpgrp() ? "shell has it" : "shell lost it");
  });
  EXPECT_EQ(seen, "shell has it job: not taken back");
}

TEST_F(JobControlTest, AStoppedChildStopsTheJobWhichFgOrBgContinues) {
  // The child turns echo off, stops as Ctrl+Z would stop it, and says where it is after.
  const std::string child = script("child", std::string(kWhereAmI) +
                                                "stty -echo < /dev/tty\n"
                                                "kill -TSTP $$\n"
                                                "where > \"$OUT\"\n"
                                                "case $(stty -a < /dev/tty) in *' -echo '*) echo echo off;; "
                                                "*) echo echo on;; esac >> \"$OUT\"\n");
  const struct {
    Continue how;
    std::string seen;
    std::string child_saw;
  } cases[] = {
      // `fg`: the child has the terminal again, in its own modes, and the job gets it back.
      {Continue::Foreground, "stopped by SIGTSTP, the job had the terminal, echo on job: taken back",
       "foreground\necho off\n"},
      // `bg`: the child goes on without the terminal, which stays the shell's.
      {Continue::Background, "stopped by SIGTSTP, the job had the terminal, echo on job: not taken back",
       "background\necho on\n"},
  };
  for (const auto& c : cases) {
    unlink(dir_.file("out").c_str());
    const std::string seen = in_session(child, [&](int terminal, pid_t job) {
      int status = 0;
      while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) continue;
      if (!WIFSTOPPED(status)) return std::string("the job did not stop");
      std::string seen = WSTOPSIG(status) == SIGTSTP ? "stopped by SIGTSTP" : "stopped by another signal";
      seen += tcgetpgrp(terminal) == job ? ", the job had the terminal" : ", the child had the terminal";
      termios modes{};
      tcgetattr(terminal, &modes);
      seen += (modes.c_lflag & ECHO) != 0 ? ", echo on" : ", echo off";
      tcsetpgrp(terminal, getpgrp());  // the shell's prompt
      if (c.how == Continue::Foreground) tcsetpgrp(terminal, job);
      kill(-job, SIGCONT);
      return seen;
    });
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(dir_.read("out"), c.child_saw);
  }
}

// SIGTSTP sent to the caller from outside stops the child as Ctrl+Z would, and so the job.
// The child waits in a shell builtin: a stop between a shell's fork and exec would hold the
// shell from stopping.
TEST_F(JobControlTest, ASuspendRequestStopsTheChildAndTheJob) {
  ASSERT_EQ(mkfifo(dir_.file("go").c_str(), 0600), 0);
  const std::string child = script("child", std::string(kWhereAmI) +
                                                "touch \"$DIR/started\"\n"
                                                "read line < \"$DIR/go\"\n"
                                                "where > \"$OUT\"\n");
  const std::string seen = in_session(child, [&](int terminal, pid_t job) {
    if (!wait_for_file("started")) return std::string("not started");
    [[maybe_unused]] const ssize_t sent = write(suspend_request_, "z", 1);
    int status = 0;
    while (waitpid(job, &status, WUNTRACED) < 0 && errno == EINTR) continue;
    if (!WIFSTOPPED(status)) return std::string("the job did not stop");
    std::string seen = WSTOPSIG(status) == SIGTSTP ? "stopped by SIGTSTP" : "stopped by another signal";
    tcsetpgrp(terminal, job);  // fg
    kill(-job, SIGCONT);
    const int go = open(dir_.file("go").c_str(), O_WRONLY | O_CLOEXEC);
    [[maybe_unused]] const ssize_t line = write(go, "go\n", 3);
    close(go);
    return seen;
  });
  EXPECT_EQ(seen, "stopped by SIGTSTP job: taken back");
  EXPECT_EQ(dir_.read("out"), "foreground\n");
}

}  // namespace
}  // namespace qd::os
