// POV-Ray's error output as the TRACE runner keeps it, and the WARNING built from it: any bytes
// give at most one message, and the WARNING's lines stay within the width, three to a run.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "quillard/trace/povray_error.hpp"
#include "quillard/trace/trace_runner.hpp"

namespace {

using qd::fuzz::require;

constexpr std::size_t kWidth = 74;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string output(reinterpret_cast<const char*>(data), size);
  const std::optional<qd::PovrayError> error = qd::povray_error(output);
  if (error) {
    require(!error->message.empty(), "an error without a message");
    require(error->line >= 0, "a negative line");
    // The sizes are added, so message and file name together must fit in the output; a byte
    // counted in both could break this.
    require(error->message.size() + error->file.size() <= output.size(), "more text than the output holds");
  }

  // Exit code 1 makes this a failed run whatever the bytes are, so a text is required below even
  // for empty output.
  qd::TraceRun run{"SCENE.POV", {}};
  run.outcome.kind = qd::os::RunOutcome::Kind::Exited;
  run.outcome.code = 1;
  run.outcome.stderr_tail = output;
  const std::optional<std::string> text = qd::trace_failure_text({run}, kWidth);
  require(text.has_value(), "a failed run not named");
  // The views point into text, which must stay unchanged while they are used.
  std::vector<std::string_view> lines;
  // Splits at CR LF only: "A\r\nBC" gives "A", then start is 3, no further pair is found and the
  // npos length takes "BC" to the end. A closing CR LF would add an empty line to the count.
  for (std::size_t start = 0;;) {
    const std::size_t end = text->find("\r\n", start);
    const std::size_t length = end == std::string::npos ? std::string::npos : end - start;
    lines.push_back(std::string_view(*text).substr(start, length));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  require(lines.size() >= 2 && lines.size() <= 4, "a run takes one to three lines");
  // The width is compared in bytes, not characters.
  for (const std::string_view line : lines) require(line.size() <= kWidth, "a line wider than the box");

  const std::vector<qd::ErrorLine> found = qd::error_lines({run}, "/run");
  require(found.size() <= 1, "more than one error line for one run");
  for (const qd::ErrorLine& line : found)
    require(line.line > 0 && line.path.starts_with('/'), "an error line without a place");
  return 0;
}
