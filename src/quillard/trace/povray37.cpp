#include "quillard/trace/povray37.hpp"

#include <algorithm>
#include <optional>

namespace qd {

namespace {

// Characters that 3.7 reads specially inside an option word or a settings value.
constexpr std::string_view kNeedQuotes = " \t#;=[]'\"";
// The output formats 3.7 knows (+f<letter>, either case).
constexpr std::string_view kPovray37Formats = "bcehjnptBCEHJNPT";

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_plain_number(std::string_view s) {
  const auto digits = std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto points = std::count(s.begin(), s.end(), '.');
  return digits > 0 && points <= 1 && static_cast<std::size_t>(digits + points) == s.size();
}

bool holds_any(std::string_view s, std::string_view characters) {
  return s.find_first_of(characters) != std::string_view::npos;
}

bool beyond_ascii(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A name in double quotes, or in single quotes when it holds a double quote; none when it
// holds both.
std::optional<std::string> quoted(std::string_view name) {
  if (name.find('"') == std::string_view::npos) return "\"" + std::string(name) + "\"";
  if (name.find('\'') == std::string_view::npos) return "'" + std::string(name) + "'";
  return std::nullopt;
}

class Rewriter {
 public:
  explicit Rewriter(Povray37Command& out) : out_(out) {}

  void add(const std::string& word) {
    const std::string_view w = word;
    if (w.starts_with("-i") || w.starts_with("-o")) return add_file(w.substr(0, 2), w.substr(2), word);

    // 3.7 reads "+a0" as the threshold switch and the rest as the threshold ("+a0.3" is 0.3),
    // so a threshold that does not already stand after such a 0 gets one.
    if (w.starts_with("+a") && is_plain_number(w.substr(2)) && !(w.size() > 3 && w[2] == '0')) {
      return keep("+a0" + word.substr(2));
    }
    // 3.7 takes no buffer size.
    if (w.starts_with("+b") && is_digits(w.substr(2))) return keep("+b");
    // Start and end lines are start and end rows in 3.7; it has no bare +s or +e.
    if (w == "+s" || w == "+e") return leave_out(word);
    if ((w.starts_with("+s") || w.starts_with("+e")) && is_plain_number(w.substr(2))) {
      return keep(word.substr(0, 2) + "r" + word.substr(2));
    }
    if (w.starts_with("+f") && w.size() == 3 && kPovray37Formats.find(w[2]) == std::string_view::npos) {
      return leave_out(word);
    }
    keep(word);
  }

 private:
  void add_file(std::string_view option, std::string_view name, const std::string& word) {
    // Without a name 3.7 names the output after the scene, which is what an empty name means.
    if (option == "-o" && name.empty()) return;
    // 3.7 opens no scene whose name holds a backslash, nor any file beyond ASCII.
    const bool unreadable = beyond_ascii(name) || (option == "-i" && holds_any(name, "\\"));
    if (!unreadable && !holds_any(name, kNeedQuotes)) return keep(word);
    const std::optional<std::string> spelled = quoted(name);
    if (unreadable || !spelled) {
      out_.unsupported.push_back(word);
      return keep(word);
    }
    keep(std::string(option) + *spelled);
  }

  void keep(std::string word) { out_.words.push_back(std::move(word)); }
  void leave_out(const std::string& word) { out_.unsupported.push_back(word); }

  Povray37Command& out_;
};

// A path holding both quotes cannot be named; it is written in double quotes all the same, and
// povray then refuses the settings file, which the run's status reports.
std::string ini_value(std::string_view path) {
  return quoted(path).value_or("\"" + std::string(path) + "\"");
}

// The directory of a library-path option line: "+l" or "-l" (either case) and the directory.
std::optional<std::string_view> library_directory(std::string_view line) {
  if (line.size() < 2 || (line[0] != '+' && line[0] != '-') || (line[1] != 'l' && line[1] != 'L')) {
    return std::nullopt;
  }
  return line.substr(2);
}

bool library_directory_unusable(std::string_view directory) {
  return beyond_ascii(directory) || !quoted(directory);
}

}  // namespace

Povray37Command rewrite_for_povray37(std::span<const std::string> words) {
  Povray37Command result;
  if (words.empty()) return result;
  result.words.push_back(words.front());
  Rewriter rewriter(result);
  for (const std::string& word : words.subspan(1)) rewriter.add(word);
  return result;
}

std::string povini_text(std::string_view system_ini_path, std::span<const std::string> def_lines) {
  std::string text;
  if (!system_ini_path.empty()) text += "Include_Ini=" + ini_value(system_ini_path) + "\n";
  for (const std::string& line : def_lines) {
    const std::optional<std::string_view> directory = library_directory(line);
    if (!directory) {
      text += line + "\n";
    } else if (!directory->empty() && !library_directory_unusable(*directory)) {
      text += "Library_Path=" + *quoted(*directory) + "\n";
    }
  }
  return text;
}

std::vector<std::string> unsupported_library_lines(std::span<const std::string> def_lines) {
  std::vector<std::string> lines;
  for (const std::string& line : def_lines) {
    const std::optional<std::string_view> directory = library_directory(line);
    if (directory && library_directory_unusable(*directory)) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> povray37_ini_candidates(std::string_view povini, std::string_view home,
                                                 std::string_view current_dir) {
  std::vector<std::string> candidates;
  if (!povini.empty()) candidates.emplace_back(povini);
  if (!current_dir.empty()) candidates.push_back(std::string(current_dir) + "/povray.ini");
  if (!home.empty()) candidates.push_back(std::string(home) + "/.povray/3.7/povray.ini");
  candidates.emplace_back("/etc/povray/3.7/povray.ini");
  candidates.emplace_back("/usr/local/etc/povray/3.7/povray.ini");
  return candidates;
}

}  // namespace qd
