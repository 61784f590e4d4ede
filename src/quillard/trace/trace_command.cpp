#include "quillard/trace/trace_command.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "platform/text/number_text.hpp"
#include "platform/text/text_rules.hpp"

namespace qd {

namespace {

using text::left;
using text::right;
using text::trim_left;
using text::trim_right;

std::string on_piece(int check_value, std::string_view piece) {
  return check_value == 1 ? std::string(piece) : std::string();
}

std::string first_character(std::string_view text) { return left(trim_left(text), 1); }

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The size of a text that starts (after any blanks) with "w<width>xh<height>" and a blank or
// its end, as the list items do: its width and height, any number of digits each.
std::optional<std::pair<std::string, std::string>> typed_size(std::string_view resolution) {
  const std::string text = trim_left(resolution);
  const std::string_view size = std::string_view(text).substr(0, text.find(' '));
  const std::size_t cross = size.find("xh");
  if (!size.starts_with('w') || cross == std::string_view::npos) return std::nullopt;
  const std::string_view width = size.substr(1, cross - 1), height = size.substr(cross + 2);
  if (!all_digits(width) || !all_digits(height)) return std::nullopt;
  return std::pair{std::string(width), std::string(height)};
}

// "+w<width> +h<height> " from the first ten characters of the resolution item. A text that
// fills all ten gives its own typed size (w1920xh1080), and any other such text the largest
// size of the list.
std::string resolution_piece(std::string_view resolution) {
  const std::string size = trim_right(left(resolution, 10));
  if (size.size() >= 10) {
    const auto typed = typed_size(resolution);
    return typed ? "+w" + typed->first + " +h" + typed->second + " " : "+w1024 +h768 ";
  }
  const long n = static_cast<long>(text::round_half_even((static_cast<double>(size.size()) - 1) / 2));
  return "+" + left(size, n) + " +" + right(size, n) + " ";
}

// The format code is the last character of the format piece without its trailing blanks.
std::string extension_for(std::string_view format_piece) {
  switch (trim_right(format_piece).back()) {
    case 't': return ".tga";
    case 'd': return ".qrt";
    case 'r': return ".raw";
    default: return "";
  }
}

// A name shorter than four characters leaves nothing, so its output name is the extension alone.
std::string output_name(const std::string& work_file, const std::string& extension) {
  return left(work_file, static_cast<long>(work_file.size()) - 4) + extension;
}

void append_words(std::vector<std::string>& words, std::string_view text) {
  std::size_t start = 0;
  while ((start = text.find_first_not_of(' ', start)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end;
  }
}

}  // namespace

TracePlan plan_trace(const TraceInputs& in, std::span<const std::string> work_files) {
  const std::string palette = first_character(in.palette) + " ";
  const std::string format = "+f" + first_character(in.format) + " ";
  const std::string extension = extension_for(format);
  const std::string resolution = resolution_piece(in.resolution);
  const std::string quality = "+q" + trim_left(in.quality) + " ";

  if (in.file_text.empty()) return {std::string(kNoInputFileText), {}};

  const std::string display_switch = in.display_trace == 1 ? "+d" : "-d";
  const std::string verbose = on_piece(in.verbose, "+v ");
  const std::string display_card = first_character(in.display);
  const std::string pause = on_piece(in.pause, " +p ");
  const std::string early_exit = on_piece(in.early_exit, " +x ");
  const std::string continue_trace = on_piece(in.continue_trace, " +c ");
  const std::string save_buffer = on_piece(in.save_buffer, " +b30 ");
  const std::string antialias = "+a" + trim_left(in.antialias) + " ";
  const std::string start_line = on_piece(in.start_end, " +s" + trim_left(in.start_line) + " ");
  const std::string end_line = on_piece(in.start_end, " +e" + trim_left(in.end_line) + " ");

  if (display_switch == "+d" && verbose == "+v ") return {std::string(kDisplayAndVerboseText), {}};

  const std::string options = display_switch + display_card + palette + format + resolution +
                              verbose + quality + pause + early_exit + antialias +
                              continue_trace + save_buffer + start_line + end_line;
  std::vector<std::string> option_words;
  append_words(option_words, options);
  // The display option is the first word.
  if (display_switch == "+d" && !in.window_system) option_words.front() = "-d";

  TracePlan plan;
  for (const std::string& work_file : work_files) {
    const std::string output = output_name(work_file, extension);
    TraceCommand command;
    command.line = "povray -i" + work_file + " -o" + output + " " + options;
    command.words = {"povray", "-i" + work_file, "-o" + output};
    command.words.insert(command.words.end(), option_words.begin(), option_words.end());
    plan.commands.push_back(std::move(command));
  }
  return plan;
}

}  // namespace qd
