#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/process.hpp"
#include "platform/os/temporary_file.hpp"
#include "platform/terminal/terminal.hpp"
#include "quillard/trace/povray_error.hpp"
#include "quillard/trace/povray_setup.hpp"
#include "quillard/trace/trace_command.hpp"

namespace qd {

// How one ray-tracer run of a TRACE ended.
struct TraceRun {
  std::string work_file;
  os::RunOutcome outcome;
  bool stopped = false;  // by the user (Ctrl+C), which stops the whole TRACE
  bool succeeded() const { return outcome.kind == os::RunOutcome::Kind::Exited && outcome.code == 0; }
  // What POV-Ray said of why it failed, from its error output.
  std::optional<PovrayError> error() const { return povray_error(outcome.stderr_tail); }
};


// Starts the ray tracer for the commands of one TRACE. With COMSPEC set, each command line
// goes to "$COMSPEC /C <line>". Otherwise `povray` itself starts, with no shell between, its
// options spelt the way POV-Ray 3.7 takes them, and POVINI naming a settings file that reads
// POV-Ray's own settings and then what POVRAY.DEF holds, whose +l lines become library paths.
class TraceRunner {
 public:
  // `def_path`: POVRAY.DEF, read here once for every run of the TRACE.
  explicit TraceRunner(const std::string& def_path);

  // The WARNING text when an option of these commands, or a library directory of POVRAY.DEF,
  // has no POV-Ray 3.7 spelling, or when POVRAY.DEF is there but cannot be read.
  std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const;

  // Writes the settings file POVINI names (none under COMSPEC) before the first run; the
  // WARNING text when no temporary directory takes it, and then nothing may run.
  std::optional<std::string> write_settings_file();
  // Removes the settings file once the runs are over, before any WARNING is shown.
  void remove_settings_file() { povini_.reset(); }

  // Runs one command on the lent terminal. A signal asking the program to end (see
  // Terminal::take_quit_signal) is passed on to the run, which then ends within seconds;
  // RunOutcome::passed_on names it.
  os::RunOutcome run(const TraceCommand& command, term::Terminal& terminal);

  // Whether the user stopped this run: it ended by SIGINT (Ctrl+C), or POV-Ray itself ended
  // with its status for a cancelled render.
  bool stopped_by_user(const os::RunOutcome& outcome) const;

  // Whether `povray` starts itself, with no COMSPEC between.
  bool direct() const { return !comspec_; }

 private:
  os::RunRequest request_for(const TraceCommand& command);

  std::optional<std::string> comspec_;
  PovraySetup setup_;
  std::unique_ptr<os::TemporaryFile> povini_;
};

// One WARNING text naming every run that could not start or did not end with status 0, each
// with POV-Ray's message and the line it names, wrapped at blanks to lines of at most
// `width` bytes, and after a stop the work files not run; none when all succeeded.
std::optional<std::string> trace_failure_text(const std::vector<TraceRun>& runs, std::size_t width,
                                              std::span<const std::string> not_run = {});

// The failed runs whose error POV-Ray placed at a line of a file; a relative file name is
// taken in `run_directory`, where POV-Ray ran.
std::vector<ErrorLine> error_lines(const std::vector<TraceRun>& runs, const std::string& run_directory);

}  // namespace qd
