/*
 * Starts the ray tracer once per command, through the program COMSPEC names or as povray itself,
 * and words the failures as one text. The constructor settles which route holds for the object's
 * life. On the direct route the first request writes a settings file that later runs share. run
 * does not check options, so refusal has to be asked beforehand.
 */
#include "quillard/trace_runner.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/os/file_service.hpp"
#include "quillard/povray37.hpp"

namespace qd {

namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The settings POV-Ray would have read by itself: the first of its candidates that exists.
std::string system_povray_ini() {
  // The runs get a POVINI of their own in place of the user's, so the file the user's would have
  // led to is found here and handed to povini_text. The first match wins; an empty result means
  // none exists.
  for (const std::string& candidate :
       povray37_ini_candidates(environment("POVINI"), environment("HOME"), os::current_directory()))
    if (os::is_ordinary_file(candidate)) return candidate;
  return {};
}

std::string last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  const auto cut = text.find_last_of("\r\n");
  return std::string(cut == std::string_view::npos ? text : text.substr(cut + 1));
}

// A run that never started has only its reason; the others add their last error line when there is
// one, as in "exit status 1: Cannot open file".
std::string how_it_ended(const os::RunOutcome& o) {
  using Kind = os::RunOutcome::Kind;
  std::string text;
  switch (o.kind) {
    case Kind::NotStarted: return "not started: " + o.reason;
    case Kind::Signalled: text = "ended by signal " + std::to_string(o.code); break;
    case Kind::Exited: text = o.code < 0 ? o.reason : "exit status " + std::to_string(o.code); break;
  }
  if (const std::string line = last_line(o.stderr_tail); !line.empty()) text += ": " + line;
  return text;
}

}  // namespace

TraceRunner::TraceRunner(std::string def_path) : def_path_(std::move(def_path)) {
  // A COMSPEC that is set but empty counts as not set.
  if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) comspec_ = comspec;
}

std::optional<std::string> TraceRunner::refusal(const std::vector<TraceCommand>& commands) const {
  if (comspec_) return std::nullopt;
  // Every command is checked, since a work file's name may be what 3.7 cannot take.
  std::vector<std::string> unsupported;
  // An option shared by several commands is listed once, at its first appearance.
  for (const TraceCommand& command : commands)
    for (const std::string& option : rewrite_for_povray37(command.words).unsupported)
      if (std::find(unsupported.begin(), unsupported.end(), option) == unsupported.end())
        unsupported.push_back(option);
  if (unsupported.empty()) return std::nullopt;
  std::string text = "POV-Ray 3.7 cannot take these options:";
  for (const std::string& option : unsupported) text += "\r\n" + option;
  return text + "\r\nNothing was traced.";
}

os::RunRequest TraceRunner::request_for(const TraceCommand& command) {
  os::RunRequest request;
  if (comspec_) {
    request.argv = os::comspec_argv(*comspec_, command.line);
    return request;
  }
  request.argv = rewrite_for_povray37(command.words).words;
  // Made on the first direct run and kept in the member, because the file must still exist while
  // povray reads it. Changes to POVRAY.DEF after that do not reach later runs of this object.
  if (!povini_) {
    const std::string def = os::is_ordinary_file(def_path_) ? def_path_ : std::string();
    povini_ = std::make_unique<os::TemporaryFile>(povini_text(system_povray_ini(), def), ".ini");
  }
  if (povini_->status().ok()) request.set_env.emplace_back("POVINI", povini_->path());
  return request;
}

os::RunOutcome TraceRunner::run(const TraceCommand& command, int terminal_fd) {
  os::RunRequest request = request_for(command);
  request.terminal_fd = terminal_fd;
  return os::run_and_wait(request);
}

std::optional<std::string> trace_failure_text(const std::vector<TraceRun>& runs) {
  std::string text;
  for (const TraceRun& run : runs)
    if (!run.succeeded()) text += "\r\n" + run.work_file + ": " + how_it_ended(run.outcome);
  if (text.empty()) return std::nullopt;
  return "These runs did not end well:" + text;
}

}  // namespace qd
