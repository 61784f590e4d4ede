#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qd {

// Why POV-Ray 3.7 says a run failed.
struct PovrayError {
  // The message as POV-Ray wrote it, its wrapped lines joined, e.g. "Parse Error: Expected
  // 'object or directive', undeclared identifier 'sphre' found instead".
  std::string message;
  // The file and line the message names ("File 'x.pov' line 3: ..."); empty and 0 when none.
  std::string file;
  int line = 0;
};

// Where a failed run of a work file went wrong: the file POV-Ray named, as a full path, and
// the line (from 1).
struct ErrorLine {
  std::string work_file;
  std::string path;
  int line = 0;
};

// The message that tells why a run failed, from the end of POV-Ray 3.7's error output: the
// last error it reports ("Parse Error:", "Failed to parse ..."), or, when there is none, the
// last "Possible Parse Error:" of the phase that failed, rather than the closing lines
// ("Fatal error in parser: ...", "Render failed"); a closing line only when nothing more
// telling came before it. A render the user stopped is told as "Render cancelled by user".
// None when the output holds neither.
std::optional<PovrayError> povray_error(std::string_view error_output);

}  // namespace qd
