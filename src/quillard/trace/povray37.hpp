#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

// A TRACE command's words respelled for POV-Ray 3.7, for when the runner starts `povray`
// itself. Only words 3.7 rejects as written are changed. `unsupported` names, as written, the
// options 3.7 has no spelling for, for a WARNING before the run: an option is left out of
// `words`, a file name stays in as written (3.7 then reports it cannot use it).
struct Povray37Command {
  std::vector<std::string> words;
  std::vector<std::string> unsupported;
};

Povray37Command rewrite_for_povray37(std::span<const std::string> words);

// POV-Ray 3.7's exit status for a render it cancelled on SIGINT or SIGTERM ("Render
// cancelled by user"); its other failures end with 1, and SIGHUP ends it at once.
inline constexpr int kPovray37Cancelled = 2;

// The settings file that POVINI names for the child: first the settings povray would have read
// by itself (an empty path leaves its line out, since 3.7 refuses a settings file that
// includes a missing one), then the lines of POVRAY.DEF. A library-path line ("+l" and a
// directory) becomes a quoted Library_Path, so that blanks, commas and ';' stay part of the
// directory; a directory 3.7 cannot take is left out (see unsupported_library_lines), and so
// is an empty one. Other lines are settings of their own and go as they are.
std::string povini_text(std::string_view system_ini_path, std::span<const std::string> def_lines);

// The library-path lines of POVRAY.DEF, as written, whose directory 3.7 cannot take at all:
// a name beyond ASCII, or one that holds both kinds of quote.
std::vector<std::string> unsupported_library_lines(std::span<const std::string> def_lines);

// Where POV-Ray 3.7 looks for its settings, in its order; it reads only the first that exists.
// `povini` is the POVINI environment value and `home` is HOME (empty when unset);
// `current_dir` is empty when the current directory is gone, and gives no candidate then.
std::vector<std::string> povray37_ini_candidates(std::string_view povini, std::string_view home,
                                                 std::string_view current_dir);

}  // namespace qd
