/*
 * Starts the ray tracer for a TRACE's commands and turns finished runs into a WARNING text and a
 * list of error places. COMSPEC, looked up at construction, picks the route: with it, command
 * lines go to that program unchecked and without a settings file; otherwise the words are
 * rewritten for POV-Ray 3.7 and POVINI names a temporary file. run calls neither refusal nor
 * write_settings_file, so the caller must do both first. The reporting functions work from the
 * TraceRun list alone.
 */
#include "quillard/trace/trace_runner.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/os/file_service.hpp"
#include "quillard/trace/povray37.hpp"

namespace qd {

namespace {

// A lone carriage return counts as a line break too, so "Parsing\rFailed\n" gives "Failed".
std::string last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  const auto cut = text.find_last_of("\r\n");
  return std::string(cut == std::string_view::npos ? text : text.substr(cut + 1));
}

// POV-Ray's message, with the line it names: "line 3: ..." in the work file itself,
// "<file> line 3: ..." in another file (an include file).
std::string told(const PovrayError& error, std::string_view work_file) {
  // A line of 0 or less means no place is known, so the message stands alone.
  if (error.line <= 0) return error.message;
  std::string where = os::file_name_of(error.file) == os::file_name_of(work_file) ? std::string() : error.file + " ";
  return where + "line " + std::to_string(error.line) + ": " + error.message;
}

std::string how_it_ended(const TraceRun& run) {
  using Kind = os::RunOutcome::Kind;
  const os::RunOutcome& o = run.outcome;
  if (o.kind == Kind::NotStarted) return "not started: " + o.reason;
  if (run.stopped) return "stopped by the user";
  const std::optional<PovrayError> error = run.error();
  std::string text;
  if (o.kind == Kind::Signalled) text = "ended by signal " + std::to_string(o.code);
  else if (o.code < 0) text = o.reason;
  else if (!error) text = "exit status " + std::to_string(o.code);
  const std::string said = error ? told(*error, run.work_file) : last_line(o.stderr_tail);
  if (said.empty()) return text;
  return text.empty() ? said : text + ": " + said;
}

// Breaks `text` at blanks into lines of at most `width` bytes, the lines after the first
// indented by two blanks; a word longer than a line is cut. At most kRunLines lines: a
// message too long for them ends in "...".
constexpr std::size_t kRunLines = 3;
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  constexpr std::string_view kIndent = "  ";
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::string_view indent = lines.empty() ? std::string_view() : kIndent;
    // Never below 4, even if that overruns a tiny width: room - 3 further down then stays
    // positive, so each pass takes text off and the loop ends.
    const std::size_t room = width > indent.size() + 3 ? width - indent.size() : 4;
    std::size_t cut = text.size();
    if (text.size() > room) {
      // The search includes position `room` itself, so words that fill the line exactly stay
      // whole. A blank at 0 would give an empty line, hence the hard cut.
      cut = text.rfind(' ', room);
      if (cut == std::string_view::npos || cut == 0) cut = room;
    }
    // Last line allowed, with text left over: three bytes are kept for the dots. At width 20 the
    // indent leaves 18, the cut falls at 15 or before, and 2 + 15 + 3 is 20 again.
    if (lines.size() + 1 == kRunLines && cut < text.size()) {
      cut = text.rfind(' ', room - 3);
      if (cut == std::string_view::npos || cut == 0) cut = room - 3;
      lines.push_back(std::string(indent).append(text.substr(0, cut)).append("..."));
      break;
    }
    lines.push_back(std::string(indent).append(text.substr(0, cut)));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace

TraceRunner::TraceRunner(const std::string& def_path) : comspec_(comspec_of_environment()), setup_(def_path) {}

std::optional<std::string> TraceRunner::refusal(const std::vector<TraceCommand>& commands) const {
  if (comspec_) return std::nullopt;
  return setup_.refusal(commands);
}

std::optional<std::string> TraceRunner::write_settings_file() {
  if (comspec_) return std::nullopt;
  povini_ = std::make_unique<os::TemporaryFile>(setup_.povini(), ".ini");
  if (povini_->status().ok()) return std::nullopt;
  return "Settings file for POV-Ray not written!\r\n" + povini_->status().reason + "\r\nNothing was traced.";
}

os::RunRequest TraceRunner::request_for(const TraceCommand& command) {
  os::RunRequest request;
  if (comspec_) {
    request.argv = os::comspec_argv(*comspec_, command.line);
    return request;
  }
  request.argv = rewrite_for_povray37(command.words).words;
  // A failed write leaves povini_ set with a bad status, so both are tested before its path is
  // used.
  if (povini_ && povini_->status().ok()) request.set_env.emplace_back("POVINI", povini_->path());
  return request;
}

os::RunOutcome TraceRunner::run(const TraceCommand& command, term::Terminal& terminal) {
  os::RunRequest request = request_for(command);
  request.terminal_fd = terminal.tty_fd();
  request.stop_fd = terminal.signal_fd();
  request.stop_signal = [&terminal] { return terminal.take_quit_signal(); };
  request.suspend_asked = [&terminal] { return terminal.take_stop_request(); };
  return os::run_and_wait(request);
}

bool TraceRunner::stopped_by_user(const os::RunOutcome& outcome) const {
  using Kind = os::RunOutcome::Kind;
  if (outcome.kind == Kind::Signalled) return outcome.code == SIGINT;
  // Under COMSPEC the exit status is that program's own, so POV-Ray's code for a cancelled render
  // is looked for only when povray was started directly.
  return !comspec_ && outcome.kind == Kind::Exited && outcome.code == kPovray37Cancelled;
}

std::optional<std::string> trace_failure_text(const std::vector<TraceRun>& runs, std::size_t width,
                                              std::span<const std::string> not_run) {
  std::string text;
  for (const TraceRun& run : runs) {
    if (run.succeeded()) continue;
    for (const std::string& line : wrapped(run.work_file + ": " + how_it_ended(run), width)) text += "\r\n" + line;
  }
  // Every run ended well when the TRACE was stopped between two of them (at an image's key
  // wait): the box then says only that it stopped.
  std::string heading = text.empty() ? "The TRACE was stopped." : "These runs did not end well:";
  // The heading is chosen before these names join `text`: with no failed run and "b" left over,
  // the result is "The TRACE was stopped." and then "The rest were not run: b".
  if (!not_run.empty()) {
    std::string rest = "The rest were not run:";
    for (const std::string& name : not_run) rest += " " + name;
    for (const std::string& line : wrapped(rest, width)) text += "\r\n" + line;
  }
  if (text.empty()) return std::nullopt;
  return heading + text;
}

std::vector<ErrorLine> error_lines(const std::vector<TraceRun>& runs, const std::string& run_directory) {
  std::vector<ErrorLine> found;
  for (const TraceRun& run : runs) {
    if (run.succeeded()) continue;
    const std::optional<PovrayError> error = run.error();
    if (!error || error->line <= 0 || error->file.empty()) continue;
    const std::string path = error->file.starts_with('/') ? error->file : os::join_path(run_directory, error->file);
    found.push_back({run.work_file, path, error->line});
  }
  return found;
}

}  // namespace qd
