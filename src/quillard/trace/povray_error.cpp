#include "quillard/trace/povray_error.hpp"

#include <charconv>
#include <vector>

namespace qd {

namespace {

// POV-Ray's console wraps a message at 80 columns: at a blank, which then starts the next
// line, or, when there is no blank to break at, right after the 80th character.
constexpr std::size_t kConsoleWidth = 80;

// "Parse Error: ...", "Possible Parse Error: ..." (any one word before "Error: "), and the
// option reader's "Failed to parse command-line option" / "Failed to parse INI file".
bool marks_an_error(std::string_view message) {
  if (message.starts_with("Failed to parse ")) return true;
  if (message.starts_with("Possible ")) message.remove_prefix(9);
  const std::size_t blank = message.find(' ');
  return blank != std::string_view::npos && blank > 0 && message.substr(blank + 1).starts_with("Error: ");
}

bool closes_a_run(std::string_view line) {
  return line.starts_with("Fatal error in ") || line == "Render failed" || line == "Render cancelled by user";
}

// A line cut after the 80th character continues on the next, unless that starts a message of
// its own: a line that happens to be 80 characters long ends where a word ends.
bool begins_a_message(std::string_view line) {
  return line.starts_with("File '") || line.starts_with("==== [") || line.starts_with("povray: ") ||
         marks_an_error(line) || closes_a_run(line);
}

// The lines of the output with POV-Ray's wrapping undone. A CR ends a line too, as the
// render progress is written over itself with CRs.
std::vector<std::string> message_lines(std::string_view text) {
  std::vector<std::string> lines;
  bool cut_at_width = false;
  bool in_message = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2 : 1;
    const bool continued = line.size() > 1 && line[0] == ' ' && line[1] != ' ';
    if (in_message && !line.empty() && (continued || (cut_at_width && !begins_a_message(line)))) {
      lines.back() += line;
    } else {
      lines.emplace_back(line);
    }
    in_message = !line.empty();
    cut_at_width = line.size() == kConsoleWidth;
  }
  return lines;
}

struct Located {
  std::string_view file;
  int line = 0;
  std::string_view message;
};

// "File '<file>' line <n>: <message>"; a file name may hold a quote, so each "' line <n>: "
// is tried in turn.
Located locate(std::string_view text) {
  constexpr std::string_view kFile = "File '";
  constexpr std::string_view kLine = "' line ";
  if (!text.starts_with(kFile)) return {{}, 0, text};
  for (std::size_t quote = text.find(kLine, kFile.size()); quote != std::string_view::npos;
       quote = text.find(kLine, quote + 1)) {
    const char* digits = text.data() + quote + kLine.size();
    const char* text_end = text.data() + text.size();
    int number = 0;
    const auto [after, error] = std::from_chars(digits, text_end, number);
    if (after == digits || std::string_view(after, static_cast<std::size_t>(text_end - after)).substr(0, 2) != ": ")
      continue;
    // A line number too big to hold, or a negative one, names no line the editor could go to.
    if (error != std::errc() || number < 0) number = 0;
    return {text.substr(kFile.size(), quote - kFile.size()), number,
            text.substr(static_cast<std::size_t>(after - text.data()) + 2)};
  }
  return {{}, 0, text};
}

}  // namespace

std::optional<PovrayError> povray_error(std::string_view error_output) {
  std::optional<PovrayError> told;      // an error, which ends the run
  std::optional<PovrayError> possible;  // a "Possible ... Error" of the current phase
  std::optional<PovrayError> closing;
  bool cancelled = false;
  for (const std::string& text : message_lines(error_output)) {
    const std::string_view line(text);
    if (line.starts_with("==== [")) {
      // A later phase: a possible error of an earlier one (a warning) is not why this one
      // failed. POV-Ray prints the parse's own banner from another thread than its messages,
      // so on a busy machine it may follow them: that banner ends nothing.
      if (!line.starts_with("==== [Parsing")) possible.reset();
    } else if (line == "Render cancelled by user") {
      cancelled = true;
    } else if (line.starts_with("Fatal error in ") || (closes_a_run(line) && !closing)) {
      closing = PovrayError{text, {}, 0};
    } else if (const Located at = locate(line); marks_an_error(at.message)) {
      (at.message.starts_with("Possible ") ? possible : told) =
          PovrayError{std::string(at.message), std::string(at.file), at.line};
    }
  }
  if (cancelled) return PovrayError{"Render cancelled by user", {}, 0};
  if (told) return told;
  return possible ? possible : closing;
}

}  // namespace qd
