#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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

constexpr const char* kUsage = "Usage: quillard [--slurm [--strips=N]] | -h | --help | -V | --version\n";

constexpr const char* kHelp =
    "Quillard is a full-screen control panel for the POV-Ray ray tracer, for a terminal of at\n"
    "least 80 x 24. Start it in the directory that holds its settings files QUILLARD.CFG and\n"
    "POVRAY.DEF (or is to hold them).\n"
    "\n"
    "  --slurm        TRACE renders on the Slurm cluster that sbatch reaches, as one array\n"
    "                 job (SLURM_CONF and SBATCH_* settings such as SBATCH_PARTITION apply);\n"
    "                 the directory must be one the cluster's nodes share\n"
    "  --strips=N     with --slurm: split each scene into N row strips (1 to 64, default 1),\n"
    "                 rendered as tasks of their own and joined into one image\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The manual page tells the keys, the files and how POV-Ray is started: `man quillard`\n"
    "where Quillard is installed (the Debian package, install.sh), and in a source checkout\n"
    "`man -l man/quillard.1` in the checkout's directory.\n";

constexpr int kMaxStrips = 64;

struct Arguments {
  std::optional<int> exit_status;  // the program ends with it at once
  qd::Quillard::RenderPlace place;
};

int refuse(const char* why, const char* what) {
  std::fprintf(stderr, "quillard: %s '%s'\n", why, what);
  std::fputs(kUsage, stderr);
  return 2;
}

// The program's answer to its command line.
Arguments answer_arguments(int argc, char** argv) {
  Arguments answer;
  const auto is = [&](const char* short_form, const char* long_form) {
    return argc == 2 && (std::strcmp(argv[1], short_form) == 0 || std::strcmp(argv[1], long_form) == 0);
  };
  if (is("-h", "--help")) {
    std::fputs(kUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kHelp, stdout);
    answer.exit_status = 0;
    return answer;
  }
  if (is("-V", "--version")) {
    std::fputs(kVersion, stdout);
    answer.exit_status = 0;
    return answer;
  }
  bool strips_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--slurm") {
      answer.place.slurm = true;
    } else if (arg.starts_with("--strips=")) {
      const std::string_view value = arg.substr(9);
      int n = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || error != std::errc() || end != value.data() + value.size() || n < 1 || n > kMaxStrips) {
        answer.exit_status = refuse("--strips takes a number from 1 to 64, not", argv[i]);
        return answer;
      }
      answer.place.strips = n;
      strips_given = true;
    } else {
      answer.exit_status = refuse("unknown argument", argv[i]);
      return answer;
    }
  }
  if (strips_given && !answer.place.slurm) answer.exit_status = refuse("--strips needs", "--slurm");
  return answer;
}

// The lines for standard error at the end, waiting at most kNotesWaitMs for it. From the
// background too (the job ended by `kill %1`): with SIGTTOU blocked, a terminal set to
// `tostop` takes them instead of stopping the program on its way out.
void print_exit_notes(const std::vector<std::string>& notes) {
  std::string lines;
  for (const std::string& note : notes) lines += "quillard: " + note + "\n";
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  qd::os::write_within(STDERR_FILENO, lines, kNotesWaitMs);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = answer_arguments(argc, argv);
  if (const auto status = arguments.exit_status) return std::fflush(stdout) == 0 ? *status : 1;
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
    program.render_place = arguments.place;
    program.show<qd::Ray1>();
    status = program.run();
    notes = std::move(program.exit_notes);
  }
  opened.terminal.reset();  // the terminal is given back before anything is printed on it
  print_exit_notes(notes);
  return status;
}
