#include "quillard/trace/povray_setup.hpp"

#include <algorithm>
#include <cstdlib>

#include "platform/os/file_service.hpp"
#include "quillard/settings/settings.hpp"
#include "quillard/trace/povray37.hpp"

namespace qd {

namespace {

// POVRAY.DEF is two lines; a larger file is read only this far.
constexpr std::size_t kDefReadLimit = 64 * 1024;

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The settings POV-Ray would have read by itself: the first of its candidates that exists.
std::string system_povray_ini() {
  for (const std::string& candidate :
       povray37_ini_candidates(environment("POVINI"), environment("HOME"), os::current_directory()))
    if (os::is_ordinary_file(candidate)) return candidate;
  return {};
}

}  // namespace

PovraySetup::PovraySetup(const std::string& def_path) {
  if (!os::is_ordinary_file(def_path)) return;
  const os::ReadResult def = os::read_file(def_path, kDefReadLimit);
  def_read_ = def.status;
  def_lines_ = read_def_lines(def.bytes);
}

std::optional<std::string> PovraySetup::refusal(const std::vector<TraceCommand>& commands) const {
  // Every command is checked, since a work file's name may be what 3.7 cannot take.
  if (!def_read_.ok()) return "File not read!\r\n" + def_read_.reason + "\r\nNothing was traced.";
  std::vector<std::string> unsupported = unsupported_library_lines(def_lines_);
  for (const TraceCommand& command : commands)
    for (const std::string& option : rewrite_for_povray37(command.words).unsupported)
      if (std::find(unsupported.begin(), unsupported.end(), option) == unsupported.end())
        unsupported.push_back(option);
  if (unsupported.empty()) return std::nullopt;
  std::string text = "POV-Ray 3.7 cannot take these options:";
  for (const std::string& option : unsupported) text += "\r\n" + option;
  // The format list's Dump and Raw have no 3.7 spelling; the box takes the letter of any
  // format 3.7 writes, which goes to POV-Ray as typed.
  if (std::any_of(unsupported.begin(), unsupported.end(), [](const std::string& o) { return o.starts_with("+f"); }))
    text.append("\r\n").append(kPovray37FormatsAdvice);
  return text + "\r\nNothing was traced.";
}

std::string PovraySetup::povini() const { return povini_text(system_povray_ini(), def_lines_); }

std::optional<std::string> comspec_of_environment() {
  if (const char* comspec = std::getenv("COMSPEC"); comspec && *comspec) return std::string(comspec);
  return std::nullopt;
}

}  // namespace qd
