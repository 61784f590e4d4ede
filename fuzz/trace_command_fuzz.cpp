// TRACE's command builder and the POV-Ray 3.7 respelling on any panel texts and work files.
// The input is fields separated by NUL bytes: the seven check box values (one byte each, its
// value less '0': Dis_Tr, Verb, Pr_Ex, En_Ex, Con_Tr, Buf, Start_End), then the texts of
// Dis_Cmb, Pal_Cmb, Res_Cmb, For_Cmb, Qual_Txt, Aa_Txt, St_Line_Txt, End_Line_Txt and
// File_Txt, then up to five work files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/text/text_rules.hpp"
#include "quillard/povray37.hpp"
#include "quillard/trace_command.hpp"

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

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_plain_number(std::string_view s) {
  const auto digits = std::count_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  const auto points = std::count(s.begin(), s.end(), '.');
  return digits > 0 && points <= 1 && static_cast<std::size_t>(digits + points) == s.size();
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

std::string extension_for(std::string_view format) {
  switch (qd::text::left(qd::text::trim_left(format), 1)[0]) {
    case 't': return ".tga";
    case 'd': return ".qrt";
    case 'r': return ".raw";
    default: return "";
  }
}

// The line is "povray", the -i and -o words with whole names, and the options; the options'
// words are the line's words after those three. Returns the options.
std::string check_command(const qd::TraceInputs& in, const std::string& work_file, const qd::TraceCommand& command) {
  const std::string name = qd::text::left(work_file, static_cast<long>(work_file.size()) - 4);
  const std::string output = name + extension_for(in.format);
  require(command.words.size() >= 3, "fewer than three words");
  require(command.words[0] == "povray", "the first word is not povray");
  require(command.words[1] == "-i" + work_file, "the -i word does not hold the work file whole");
  require(command.words[2] == "-o" + output, "the -o word does not hold the output name whole");
  const std::string head = "povray -i" + work_file + " -o" + output + " ";
  require(command.line.starts_with(head), "the line does not start with the program and the file names");
  const std::string options = command.line.substr(head.size());
  require(options.starts_with(in.display_trace == 1 ? "+d" : "-d"), "the options do not start with the display switch");
  require(options.ends_with(' '), "the line does not end in a blank");
  const std::vector<std::string> option_words(command.words.begin() + 3, command.words.end());
  require(option_words == blank_separated(options), "the option words are not the line's words");
  return options;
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
  if (out.starts_with("+f") && out.size() == 3)
    require(std::string_view("bcehjnptBCEHJNPT").find(out[2]) != std::string_view::npos, "a format 3.7 lacks");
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
  std::string first_options;
  for (std::size_t i = 0; i < work_files.size(); ++i) {
    const std::string options = check_command(in, work_files[i], plan.commands[i]);
    if (i == 0) first_options = options;
    require(options == first_options, "runs of one TRACE differ in their options");
    check_respelling(plan.commands[i].words);
  }
  return 0;
}
