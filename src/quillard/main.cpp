#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/process.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/os/temporary_file.hpp"
#include "platform/os/write_within.hpp"
#include "platform/terminal/tty/crash_restore.hpp"
#include "platform/terminal/tty/tty_terminal.hpp"
#include "quillard/ray.hpp"
#include "quillard/forms/ray1.hpp"

namespace {

constexpr const char* kVersion = "Quillard 1.1\n";

// How long the lines for standard error at the end may wait, all together, for an error output
// that takes nothing (a stalled terminal): with the terminal's own bounded wait to be given
// back, a quit signal ends the program within two seconds.
constexpr int kNotesWaitMs = 500;

constexpr const char* kUsage = "Usage: quillard [-h | --help | -V | --version]\n";

constexpr const char* kHelp =
    "Quillard is a full-screen control panel for the POV-Ray ray tracer, for a terminal of at\n"
    "least 80 x 24. It takes no arguments for its work: start it in the directory that holds\n"
    "its settings files QUILLARD.CFG and POVRAY.DEF (or is to hold them).\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The manual page tells the keys, the files and how POV-Ray is started: `man quillard`\n"
    "where Quillard is installed (the Debian package, install.sh), and in a source checkout\n"
    "`man -l man/quillard.1` in the checkout's directory.\n";

// The program's answer to its command line: the exit status when it ends there, none when
// it goes on to the panel.
std::optional<int> answer_arguments(int argc, char** argv) {
  if (argc == 1) return std::nullopt;
  const auto is = [&](const char* short_form, const char* long_form) {
    return argc == 2 && (std::strcmp(argv[1], short_form) == 0 || std::strcmp(argv[1], long_form) == 0);
  };
  if (is("-h", "--help")) {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (is("-V", "--version")) {
    std::fputs(kVersion, stdout);
    return 0;
  }
  if (argc == 2) std::fprintf(stderr, "quillard: unknown argument '%s'\n", argv[1]);
  else std::fputs("quillard: too many arguments\n", stderr);
  std::fputs(kUsage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = answer_arguments(argc, argv)) return std::fflush(stdout) == 0 ? *status : 1;
  std::setlocale(LC_ALL, "");
  // A save beyond the file size limit then fails with EFBIG and is reported, instead of
  // killing the program.
  qd::os::ignore_file_size_signal();
  qd::os::ignore_broken_pipe_signal();
  // A fatal signal during TRACE leaves no POV-Ray running and no generated settings file.
  qd::term::set_fatal_signal_step([] {
    qd::os::end_running_group_now();
    qd::os::remove_temporary_files_now();
  });
  auto opened = qd::term::TtyTerminal::open();
  if (!opened.terminal) {
    std::fprintf(stderr, "quillard: %s\n", opened.error.c_str());
    return 1;
  }
  std::vector<std::string> notes;
  int status = 0;
  {
    qd::Quillard program(*opened.terminal);
    program.show<qd::Ray1>();
    status = program.run();
    notes = std::move(program.exit_notes);
  }
  opened.terminal.reset();  // the terminal is given back before anything is printed on it
  std::string lines;
  for (const std::string& note : notes) lines += "quillard: " + note + "\n";
  // From the background too (the job ended by `kill %1`): SIGTTOU blocked, a terminal set to
  // `tostop` takes the lines instead of stopping the program on its way out.
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  qd::os::write_within(STDERR_FILENO, lines, kNotesWaitMs);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return status;
}
