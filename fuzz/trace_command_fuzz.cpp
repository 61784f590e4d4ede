// TRACE's command builder and the POV-Ray 3.7 respelling on any panel texts and work files,
// checked against the rules as a user of the panel knows them, written here once and not
// taken from the code: the seventeen pieces of a command line with their letters, the
// resolution rule (a typed size of ten characters or more taken as typed), the three format
// letters and their extensions; and for 3.7, the output formats its documentation lists and
// how it reads a threshold, a buffer size and start and end lines. The input is fields separated by NUL bytes: the seven check box values (one byte
// each, its value less '0': Dis_Tr, Verb, Pr_Ex, En_Ex, Con_Tr, Buf, Start_End) and a '1' when
// POV-Ray has no window system, then the texts of Dis_Cmb, Pal_Cmb, Res_Cmb, For_Cmb, Qual_Txt, Aa_Txt, St_Line_Txt, End_Line_Txt
// and File_Txt, then up to five work files.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.hpp"
#include "quillard/trace/povray37.hpp"
#include "quillard/trace/trace_command.hpp"

namespace {

using qd::fuzz::require;

std::vector<std::string> split_at_nul(std::string_view bytes) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find('\0', start);
    fields.emplace_back(bytes.substr(start, end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

std::vector<std::string> blank_separated(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
  return words;
}

// A whole number, or one with a fraction, as 3.7 reads an option's value.
bool is_digits(std::string_view s) {
  static const std::regex digits("[0-9]+");
  return std::regex_match(s.begin(), s.end(), digits);
}
bool is_plain_number(std::string_view s) {
  static const std::regex number("[0-9]+\\.?[0-9]*|\\.[0-9]+");
  return std::regex_match(s.begin(), s.end(), number);
}

bool is_file_word(std::string_view w) { return w.starts_with("-i") || w.starts_with("-o"); }

qd::TraceInputs inputs_from(const std::vector<std::string>& f) {
  const auto text = [&](std::size_t i) { return i < f.size() ? f[i] : std::string(); };
  const auto check = [&](std::size_t k) { return k < f[0].size() ? f[0][k] - '0' : 0; };
  qd::TraceInputs in;
  in.display_trace = check(0);
  in.verbose = check(1);
  in.pause = check(2);
  in.early_exit = check(3);
  in.continue_trace = check(4);
  in.save_buffer = check(5);
  in.start_end = check(6);
  in.window_system = check(7) != 1;
  in.display = text(1);
  in.palette = text(2);
  in.resolution = text(3);
  in.format = text(4);
  in.quality = text(5);
  in.antialias = text(6);
  in.start_line = text(7);
  in.end_line = text(8);
  in.file_text = text(9);
  return in;
}

// The format letters that give the output file an extension; any other gives none.
constexpr std::pair<char, const char*> kExtensions[] = {{'t', ".tga"}, {'d', ".qrt"}, {'r', ".raw"}};

std::string without_leading_blanks(std::string_view text) {
  return std::string(text.substr(std::min(text.find_first_not_of(' '), text.size())));
}
// A list's code: the first character of its text without leading blanks, if any.
std::string code_of(std::string_view text) { return without_leading_blanks(text).substr(0, 1); }
std::string when_on(int value, const std::string& piece) { return value == 1 ? piece : ""; }

// "+", the first n characters of the item's first ten (trailing blanks off), " +", their last
// n, and a blank; n is half of one less than their number, halves to the even neighbour. Ten
// characters stand for the size typed as "w<digits>xh<digits>" (after any blanks, before a
// blank or the end), else for the largest size.
std::string resolution_piece(std::string_view item) {
  std::string size(item.substr(0, 10));
  size.erase(std::min(size.find_last_not_of(' ') + 1, size.size()));
  if (size.size() == 10) {
    std::size_t at = std::min(item.find_first_not_of(' '), item.size());
    const auto digits = [&] {
      const std::size_t from = at;
      while (at < item.size() && std::isdigit(static_cast<unsigned char>(item[at]))) ++at;
      return std::string(item.substr(from, at - from));
    };
    if (item.substr(at, 1) != "w") return "+w1024 +h768 ";
    ++at;
    const std::string width = digits();
    if (width.empty() || item.substr(at, 2) != "xh") return "+w1024 +h768 ";
    at += 2;
    const std::string height = digits();
    if (height.empty() || (at < item.size() && item[at] != ' ')) return "+w1024 +h768 ";
    return "+w" + width + " +h" + height + " ";
  }
  constexpr std::size_t kHalfOfOneLess[10] = {0, 0, 0, 1, 2, 2, 2, 3, 4, 4};
  const std::size_t n = kHalfOfOneLess[size.size()];
  return "+" + size.substr(0, n) + " +" + size.substr(size.size() - n) + " ";
}

// Pieces 4 to 17 of the command line, in order.
std::string expected_options(const qd::TraceInputs& in) {
  const auto trimmed = [](const std::string& text) { return without_leading_blanks(text); };
  return std::string(in.display_trace == 1 ? "+d" : "-d") + code_of(in.display) + code_of(in.palette) + " " + "+f" +
         code_of(in.format) + " " + resolution_piece(in.resolution) + when_on(in.verbose, "+v ") + "+q" +
         trimmed(in.quality) + " " + when_on(in.pause, " +p ") + when_on(in.early_exit, " +x ") + "+a" +
         trimmed(in.antialias) + " " + when_on(in.continue_trace, " +c ") + when_on(in.save_buffer, " +b30 ") +
         when_on(in.start_end, " +s" + trimmed(in.start_line) + " ") +
         when_on(in.start_end, " +e" + trimmed(in.end_line) + " ");
}

// The work file less its last four characters, and the extension of the format letter.
std::string expected_output(const qd::TraceInputs& in, const std::string& work_file) {
  std::string output = work_file.substr(0, work_file.size() < 4 ? 0 : work_file.size() - 4);
  const std::string letter = code_of(in.format);
  for (const auto& [code, extension] : kExtensions)
    if (letter.size() == 1 && letter[0] == code) output += extension;
  return output;
}

// The line is "povray ", the input and output pieces and the options; the words are
// "povray", the -i and -o words with whole names, and the options' words (the display word
// just "-d" when POV-Ray has no window system for a display).
void check_command(const qd::TraceInputs& in, const std::string& work_file, const qd::TraceCommand& command) {
  const std::string output = expected_output(in, work_file);
  const std::string options = expected_options(in);
  require(command.line == "povray -i" + work_file + " -o" + output + " " + options, "the line breaks a rule");
  std::vector<std::string> words{"povray", "-i" + work_file, "-o" + output};
  for (const std::string& word : blank_separated(options)) words.push_back(word);
  if (in.display_trace == 1 && !in.window_system) words[3] = "-d";
  require(command.words == words, "the words are not those of the line");
}

bool is_spelling_of_file_word(std::string_view word, std::string_view out) {
  const std::string option(word.substr(0, 2));
  const std::string name(word.substr(2));
  return out == word || out == option + "\"" + name + "\"" || out == option + "'" + name + "'";
}

bool is_spelling_of_option(const std::string& word, std::string_view out) {
  if (out == word) return true;
  if (word.starts_with("+a") && out == "+a0" + word.substr(2)) return true;
  if (word.starts_with("+b") && out == "+b") return true;
  return (word.starts_with("+s") || word.starts_with("+e")) && out == word.substr(0, 2) + "r" + word.substr(2);
}

// What 3.7 rejects as written must not be left in the words.
void check_accepted_by_povray37(std::string_view out) {
  require(!out.empty(), "an empty word");
  const std::string_view rest = out.size() > 2 ? out.substr(2) : std::string_view();
  if (out.starts_with("+a") && is_plain_number(rest))
    require(rest.size() >= 2 && rest[0] == '0', "a threshold not after +a0");
  require(!(out.starts_with("+b") && is_digits(rest)), "a buffer size");
  require(out != "+s" && out != "+e", "a bare start or end line");
  require(!((out.starts_with("+s") || out.starts_with("+e")) && is_plain_number(rest)), "a start or end line for 3.7");
  if (out.starts_with("+f") && out.size() == 3) {
    // 3.7's output formats, in either case: BMP, compressed Targa, OpenEXR, Radiance HDR,
    // JPEG, PNG, PPM and Targa.
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(out[2])));
    require(std::string_view("bcehjnpt").find(letter) != std::string_view::npos, "a format 3.7 lacks");
  }
}

// Walks the words and the respelled words together: each word is kept, respelled, left out
// and named (an option), named and kept as written (a file name 3.7 cannot take), or dropped
// (an -o without a name).
void check_respelling(std::span<const std::string> words) {
  const qd::Povray37Command out = qd::rewrite_for_povray37(words);
  require(!out.words.empty() && out.words[0] == words[0], "the program word changed");
  std::size_t next = 1;
  std::size_t named = 0;
  for (const std::string& word : words.subspan(1)) {
    if (word == "-o") continue;
    const bool unsupported = named < out.unsupported.size() && out.unsupported[named] == word;
    if (unsupported) ++named;
    if (unsupported && !is_file_word(word)) continue;
    require(next < out.words.size(), "a word went missing");
    const std::string& spelled = out.words[next++];
    check_accepted_by_povray37(spelled);
    if (is_file_word(word)) {
      require(is_spelling_of_file_word(word, spelled), "a file name is not whole");
      const bool blank_in_name = word.find_first_of(" \t", 2) != std::string::npos;
      if (spelled == word && blank_in_name) require(unsupported, "a name with a blank unquoted and not named");
    } else {
      require(is_spelling_of_option(word, spelled), "an option respelled beyond the rules");
    }
  }
  require(next == out.words.size(), "words were added");
  require(named == out.unsupported.size(), "an unsupported word that is not one of the words");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields = split_at_nul(std::string_view(reinterpret_cast<const char*>(data), size));
  const qd::TraceInputs in = inputs_from(fields);
  std::vector<std::string> work_files;
  for (std::size_t i = 10; i < fields.size() && work_files.size() < 5; ++i) work_files.push_back(fields[i]);

  const qd::TracePlan plan = qd::plan_trace(in, work_files);
  if (in.file_text.empty()) {
    require(plan.refusal == std::string(qd::kNoInputFileText), "no refusal for an empty File text box");
  } else if (in.display_trace == 1 && in.verbose == 1) {
    require(plan.refusal == std::string(qd::kDisplayAndVerboseText), "no refusal for display and verbose");
  } else {
    require(!plan.refusal, "a refusal without its reason");
  }
  if (plan.refusal) {
    require(plan.commands.empty(), "a refused TRACE has commands");
    return 0;
  }
  require(plan.commands.size() == work_files.size(), "not one command per work file");
  for (std::size_t i = 0; i < work_files.size(); ++i) {
    check_command(in, work_files[i], plan.commands[i]);
    check_respelling(plan.commands[i].words);
  }
  return 0;
}
