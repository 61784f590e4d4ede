#include "platform/os/command_output.hpp"
#include "platform/os/process.hpp"
#include "platform/os/stderr_tail.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.hpp"
#include "support/temp_dir.hpp"
#include "support/pseudo_terminal.hpp"

namespace qd::os {
namespace {

using Kind = RunOutcome::Kind;

// Fake programs are tiny shell scripts in a temporary directory; the runner itself never
// uses a shell. Every run is bounded: a run that never ends kills the test program by
// SIGALRM instead of stalling it.
class ProcessTest : public ::testing::Test {
 protected:
  static constexpr unsigned kBoundSeconds = 60;

  void SetUp() override { alarm(kBoundSeconds); }
  void TearDown() override { alarm(0); }

  std::string fake(const std::string& name, const std::string& body) {
    const std::string path = dir_.write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
  }

  RunOutcome run(std::vector<std::string> argv) {
    RunRequest request;
    request.argv = std::move(argv);
    request.set_env = {{"PATH", dir_.path() + ":/usr/bin:/bin"}, {"OUT", dir_.file("out")}};
    return run_and_wait(request);
  }

  qd::test::TempDir dir_;
};

// Sends our own error output to a file while it lives.
class ErrorOutputCapture {
 public:
  explicit ErrorOutputCapture(const std::string& path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~ErrorOutputCapture() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedAsSingleWords) {
  fake("record", "for word in \"$@\"; do printf '<%s>\\n' \"$word\"; done > \"$OUT\"\n");
  const std::vector<std::string> words = {
      "my scene.pov", "it's \"quoted\"", "a;b", "$(touch " + dir_.file("pwned") + ")", "*",
      "`id`",         "",                "-i\"x y.pov\"",
  };
  std::vector<std::string> argv = {"record"};
  argv.insert(argv.end(), words.begin(), words.end());

  const RunOutcome outcome = run(argv);
  EXPECT_EQ(outcome.kind, Kind::Exited);
  EXPECT_EQ(outcome.code, 0);
  std::string recorded;
  for (const std::string& word : words) recorded += "<" + word + ">\n";
  EXPECT_EQ(dir_.read("out"), recorded);
  EXPECT_FALSE(dir_.exists("pwned"));
}

TEST_F(ProcessTest, CommandInterpreterGetsSlashCAndTheWholeLine) {
  const std::string comspec = fake("comspec", "printf '<%s>\\n' \"$@\" > \"$OUT\"\n");
  const RunOutcome outcome = run(comspec_argv(comspec, "povray +i\"my scene.pov\" +w320 ; *"));
  EXPECT_EQ(outcome.kind, Kind::Exited);
  EXPECT_EQ(dir_.read("out"), "</C>\n<povray +i\"my scene.pov\" +w320 ; *>\n");
}

TEST_F(ProcessTest, ReportsHowTheChildEnded) {
  const struct {
    const char* script;
    Kind kind;
    int code;
  } cases[] = {
      {"exit 0\n", Kind::Exited, 0},
      {"exit 1\n", Kind::Exited, 1},
      // A program that started is never taken for one that did not, whatever its status.
      {"exit 127\n", Kind::Exited, 127},
      {"kill -TERM $$\n", Kind::Signalled, SIGTERM},
      // Without a terminal (no job to stop), a stopped child is continued: it gets to its end.
      {"kill -STOP $$\nexit 3\n", Kind::Exited, 3},
  };
  for (const auto& row : cases) {
    const RunOutcome outcome = run({fake("child", row.script)});
    EXPECT_EQ(outcome.kind, row.kind) << row.script;
    EXPECT_EQ(outcome.code, row.code) << row.script;
    EXPECT_EQ(outcome.reason, "") << row.script;
  }
}

TEST_F(ProcessTest, NotStartedNamesTheProgramAndTheSystemsReason) {
  dir_.write("plain.txt", "exit 0\n");
  const std::string no_interpreter_line = dir_.write("no-interpreter-line", "exit 0\n");
  chmod(no_interpreter_line.c_str(), 0755);
  const struct {
    std::string program;
    int error;
  } cases[] = {
      {"quillard-no-such-program", ENOENT},
      {dir_.file("plain.txt"), EACCES},
      // No shell is tried for a file the system cannot execute.
      {no_interpreter_line, ENOEXEC},
      {dir_.path(), EACCES},
  };
  for (const auto& row : cases) {
    const RunOutcome outcome = run({row.program, "argument"});
    EXPECT_EQ(outcome.kind, Kind::NotStarted) << row.program;
    EXPECT_EQ(outcome.code, row.error) << row.program;
    EXPECT_EQ(outcome.reason, row.program + ": " + std::strerror(row.error));
  }
}

TEST_F(ProcessTest, ErrorOutputIsCopiedWholeAndItsTailKept) {
  const struct {
    const char* name;
    std::string script;
    std::string copied;
    std::string tail;
  } cases[] = {
      {"a few lines", "printf 'first\\nFatal error\\n\\n' >&2\nexit 2\n", "first\nFatal error\n\n",
       "first\nFatal error\n\n"},
      {"more than a pipe holds",
       "head -c 200000 /dev/zero | tr '\\0' x >&2\nprintf '\\nRender failed\\n' >&2\nexit 2\n",
       std::string(200000, 'x') + "\nRender failed\n",
       std::string(StderrTail::kKeptBytes - 15, 'x') + "\nRender failed\n"},
  };
  for (const auto& row : cases) {
    RunOutcome outcome;
    {
      const ErrorOutputCapture capture(dir_.file("stderr"));
      outcome = run({fake("child", row.script)});
    }
    EXPECT_EQ(outcome.kind, Kind::Exited) << row.name;
    EXPECT_EQ(outcome.code, 2) << row.name;
    EXPECT_EQ(outcome.stderr_tail, row.tail) << row.name;
    EXPECT_EQ(dir_.read("stderr"), row.copied) << row.name;
  }
}

TEST_F(ProcessTest, EndsWithTheChildEvenWhenItsErrorOutputStaysOpen) {
  // The process left behind keeps the error pipe open far beyond the test's bound.
  fake("child", "sleep 600 &\necho $! > \"$OUT\"\nexit 0\n");
  const RunOutcome outcome = run({"child"});
  const pid_t left_behind = std::atoi(dir_.read("out").c_str());
  if (left_behind > 0) kill(left_behind, SIGKILL);
  EXPECT_EQ(outcome.kind, Kind::Exited);
  EXPECT_EQ(outcome.code, 0);
}

// glibc's own real-time signals, 32 and 33, set as a program started by make or ninja
// (through posix_spawn) has them: ignored, and here blocked too. glibc's sigaction and
// sigprocmask refuse them, so the kernel's calls do it; the old state is put back.
class GlibcSignalsIgnoredAndBlocked {
 public:
  static constexpr std::size_t kSetBytes = (NSIG - 1) / 8;
  GlibcSignalsIgnoredAndBlocked() {
    for (int i = 0; i < 2; ++i) {
      unsigned long ignore[8] = {reinterpret_cast<unsigned long>(SIG_IGN)};
      syscall(SYS_rt_sigaction, 32 + i, ignore, saved_actions_[i], kSetBytes);
    }
    unsigned long both[2] = {(1UL << 31) | (1UL << 32)};
    syscall(SYS_rt_sigprocmask, SIG_BLOCK, both, saved_mask_, kSetBytes);
  }
  ~GlibcSignalsIgnoredAndBlocked() {
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, saved_mask_, nullptr, kSetBytes);
    for (int i = 0; i < 2; ++i) syscall(SYS_rt_sigaction, 32 + i, saved_actions_[i], nullptr, kSetBytes);
  }

 private:
  unsigned long saved_actions_[2][8] = {};
  unsigned long saved_mask_[2] = {};
};

TEST_F(ProcessTest, ChildStartsCleanInAGroupOfItsOwn) {
  struct sigaction ignore {}, saved_pipe{}, saved_usr1{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved_pipe);
  sigaction(SIGUSR1, &ignore, &saved_usr1);
  sigset_t blocked, saved_mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  sigprocmask(SIG_BLOCK, &blocked, &saved_mask);
  std::optional<GlibcSignalsIgnoredAndBlocked> glibc_signals(std::in_place);
  const int inherited = open("/dev/null", O_RDONLY);

  fake("child",
       // Read by builtins only: while the shell waits for a command of its own, it blocks
       // signals itself.
       "while read -r key value; do\n"
       "  case $key in SigBlk:|SigIgn:) echo \"$key $value\";; esac\n"
       "done < /proc/$$/status > \"$OUT.signals\"\n"
       "set -- $(cut -d')' -f2 /proc/$$/stat)\n"
       "[ \"$3\" = \"$$\" ] && echo 'own group' > \"$OUT.group\"\n"
       "exec ls /proc/self/fd > \"$OUT.fds\"\n");
  const RunOutcome outcome = run({"child"});

  close(inherited);
  glibc_signals.reset();
  sigset_t after_run;
  sigprocmask(SIG_SETMASK, &saved_mask, &after_run);
  EXPECT_EQ(sigismember(&after_run, SIGUSR2), 1) << "the caller's mask is not back";
  EXPECT_EQ(sigismember(&after_run, SIGTTOU), 0) << "the caller's mask is not back";
  sigaction(SIGUSR1, &saved_usr1, nullptr);
  sigaction(SIGPIPE, &saved_pipe, nullptr);

  EXPECT_EQ(outcome.kind, Kind::Exited);
  EXPECT_EQ(dir_.read("out.signals"), "SigBlk: 0000000000000000\nSigIgn: 0000000000000000\n");
  EXPECT_EQ(dir_.read("out.group"), "own group\n");
  // 0, 1 and 2, and 3: the directory ls reads.
  EXPECT_EQ(dir_.read("out.fds"), "0\n1\n2\n3\n");
}

TEST_F(ProcessTest, ACommandRunForItsOutputStartsCleanToo) {
  struct sigaction ignore {}, saved_usr1{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ignore, &saved_usr1);
  std::optional<GlibcSignalsIgnoredAndBlocked> glibc_signals(std::in_place);
  const CommandOutput output = run_for_output({"grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"});
  glibc_signals.reset();
  sigaction(SIGUSR1, &saved_usr1, nullptr);
  EXPECT_TRUE(output.succeeded()) << output.reason << output.err;
  EXPECT_EQ(output.out, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST_F(ProcessTest, EnvironmentSettingsReplaceAndAdd) {
  setenv("QD_REPLACED", "old", 1);
  setenv("QD_KEPT", "kept", 1);
  fake("child",
       "printf '%s|%s|%s\\n' \"$QD_REPLACED\" \"$QD_KEPT\" \"$QD_ADDED\" > \"$OUT\"\n"
       "env | grep -c '^QD_REPLACED=' >> \"$OUT\"\n");
  RunRequest request;
  request.argv = {dir_.file("child")};
  request.set_env = {{"QD_REPLACED", "new value"}, {"QD_ADDED", "a=b"}, {"OUT", dir_.file("out")}};
  const RunOutcome outcome = run_and_wait(request);
  unsetenv("QD_REPLACED");
  unsetenv("QD_KEPT");
  EXPECT_EQ(outcome.kind, Kind::Exited);
  EXPECT_EQ(dir_.read("out"), "new value|kept|a=b\n1\n");
}

TEST_F(ProcessTest, TerminalIsHandedToTheChildAndTakenBack) {
  SKIP_WITHOUT_PSEUDO_TERMINAL();
  fake("child",
       "foreground() {\n"
       "  set -- $(cut -d')' -f2 /proc/$$/stat)\n"
       "  [ \"$3\" = \"$6\" ] && echo foreground || echo background\n"
       "}\n"
       "foreground > \"$OUT\"\n"
       "kill -TSTP $$\n"
       "foreground >> \"$OUT\"\n");
  // In a session of its own whose controlling terminal is a new pseudo-terminal.
  const qd::test::ChildRun session = qd::test::run_in_child([&] {
    if (setsid() < 0) return std::string("no session");
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::string("no pty");
    const int terminal = open(ptsname(master), O_RDWR);
    if (terminal < 0) return std::string("no terminal");
    RunRequest request;
    request.argv = {dir_.file("child")};
    request.set_env = {{"OUT", dir_.file("out")}};
    request.terminal_fd = terminal;
    // The error output stays the terminal, so the run waits without copying it.
    request.keep_stderr_tail = false;
    const RunOutcome outcome = run_and_wait(request);
    return std::to_string(static_cast<int>(outcome.kind)) + " " + std::to_string(outcome.code) +
           (tcgetpgrp(terminal) == getpgrp() ? " taken back" : " not taken back");
  });
  ASSERT_TRUE(session.finished);
  EXPECT_EQ(session.output, std::to_string(static_cast<int>(Kind::Exited)) + " 0 taken back");
  // Still in the foreground after Ctrl+Z and the continue.
  EXPECT_EQ(dir_.read("out"), "foreground\nforeground\n");
}

// Whether `pid` is gone (or only a zombie) within a second.
bool ended_soon(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat) return true;
    char state = '?';
    const int read = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
    std::fclose(stat);
    if (read == 1 && state == 'Z') return true;
    usleep(10000);
  }
  return false;
}

// A stop request while the child runs: the signal goes to the child's whole group, and a
// group that does not end within the grace time is killed.
TEST_F(ProcessTest, AStopRequestPassesTheSignalOnAndKillsAGroupThatStays) {
  const struct {
    const char* body;
    Kind kind;
    int code;
  } cases[] = {
      // The shell waits in `wait`, which a signal interrupts; its `sleep` is in its group.
      {"sleep 30 & echo $! > \"$OUT\"; wait\n", Kind::Signalled, SIGTERM},
      {"trap '' TERM; sleep 30 & echo $! > \"$OUT\"; wait\n", Kind::Signalled, SIGKILL},
      {"trap 'exit 2' TERM; sleep 30 & echo $! > \"$OUT\"; wait\n", Kind::Exited, 2},
  };
  for (const auto& c : cases) {
    fake("child", c.body);
    int wake[2];
    ASSERT_EQ(pipe2(wake, O_CLOEXEC), 0);
    RunRequest request;
    request.argv = {"child"};
    request.set_env = {{"PATH", dir_.path() + ":/usr/bin:/bin"}, {"OUT", dir_.file("out")}};
    request.stop_fd = wake[0];
    request.stop_grace_ms = 300;
    int asked = 0;
    request.stop_signal = [&]() -> std::optional<int> {
      char byte;
      [[maybe_unused]] const ssize_t got = read(wake[0], &byte, 1);
      ++asked;
      return SIGTERM;
    };
    // The request comes once the child has started its sleep.
    const pid_t waker = fork();
    if (waker == 0) {
      for (int i = 0; i < 500 && access(dir_.file("out").c_str(), F_OK) != 0; ++i) usleep(10000);
      usleep(100000);
      [[maybe_unused]] const ssize_t sent = write(wake[1], "x", 1);
      _exit(0);
    }
    const RunOutcome outcome = run_and_wait(request);
    waitpid(waker, nullptr, 0);
    const pid_t sleeper = std::atoi(dir_.read("out").c_str());
    unlink(dir_.file("out").c_str());
    close(wake[0]);
    close(wake[1]);
    EXPECT_EQ(outcome.kind, c.kind) << c.body;
    EXPECT_EQ(outcome.code, c.code) << c.body;
    EXPECT_EQ(outcome.passed_on, SIGTERM) << c.body;
    EXPECT_EQ(asked, 1) << c.body;
    ASSERT_GT(sleeper, 0) << c.body;
    EXPECT_TRUE(ended_soon(sleeper)) << "the child's sleep outlived the stop: " << c.body;
  }
}

}  // namespace
}  // namespace qd::os

namespace qd::os {
namespace {

// stop_self in a child of its own process group (not orphaned, so a stop signal stops it):
// whether it stopped, by what `stay` does while the stop is pending. A SIGCONT sent in that
// moment (bash's `kill %1` sends SIGTERM, then SIGCONT) must leave it running, or it would
// sleep through the quit signal for good.
TEST(StopSelf, StopsUnlessAQuitOrAContinueCameWhileTheStopWasPending) {
  struct Case {
    const char* what;
    bool stay;
    bool continue_meanwhile;
    bool stops;
  } cases[] = {
      {"nothing came", false, false, true},
      {"a quit signal came", true, false, false},
      {"a SIGCONT came", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      setpgid(0, 0);
      alarm(10);
      stop_self(SIGTTOU, [&c] {
        if (c.continue_meanwhile) kill(getpid(), SIGCONT);
        return c.stay;
      });
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    EXPECT_EQ(WIFSTOPPED(status), c.stops);
    if (WIFSTOPPED(status)) {
      kill(child, SIGCONT);
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

}  // namespace
}  // namespace qd::os
