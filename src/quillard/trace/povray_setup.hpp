#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/status.hpp"
#include "quillard/trace/trace_command.hpp"

namespace qd {

// What the WARNING for a format POV-Ray 3.7 does not write tells the user to type instead.
inline constexpr std::string_view kPovray37FormatsAdvice =
    "Type a format POV-Ray 3.7 writes into File Format instead:\r\n"
    "n PNG, t Targa, c compressed Targa, p PPM, b BMP,\r\n"
    "j JPEG, e OpenEXR, h HDR.";

// What every runner of a TRACE needs before POV-Ray starts: POVRAY.DEF's lines, read once,
// the check that POV-Ray 3.7 can take the commands, and the settings file POVINI names.
class PovraySetup {
 public:
  // `def_path`: POVRAY.DEF; a missing file is no library path, an unreadable one a refusal.
  explicit PovraySetup(const std::string& def_path);

  // The WARNING text when an option of these commands, or a library directory of POVRAY.DEF,
  // has no POV-Ray 3.7 spelling, or when POVRAY.DEF is there but cannot be read.
  std::optional<std::string> refusal(const std::vector<TraceCommand>& commands) const;

  // The settings file for POVINI: the settings POV-Ray would have read by itself, then the
  // lines of POVRAY.DEF, the +l lines as library paths.
  std::string povini() const;

 private:
  std::vector<std::string> def_lines_;
  os::Status def_read_;
};

// The COMSPEC command interpreter, when one is set: the commands then go to it as lines.
std::optional<std::string> comspec_of_environment();

}  // namespace qd
