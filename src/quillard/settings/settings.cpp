/*
 * Converts the panel's settings and the two library directories to and from the text of their
 * files, working on bytes in memory only. One table, kCfgFields, drives both format_cfg and
 * read_cfg, so the written and the read field order cannot drift apart. For POVRAY.DEF, read_def
 * splits the bytes with read_def_lines and passes the first two lines to def_directory.
 */
#include "quillard/settings/settings.hpp"

#include <array>

#include "platform/text/characters.hpp"
#include "platform/text/number_text.hpp"
#include "platform/text/sequential_file.hpp"
#include "platform/text/text_rules.hpp"

namespace qd {

namespace {

// Ties one field to its member in each of the two structs; both limits are inclusive.
struct CfgField {
  int PanelSettings::*value;
  std::optional<int> CfgReadResult::*read;
  int minimum;
  int maximum;
};

// QUILLARD.CFG's fields in file order, with the values their controls accept.
constexpr std::array<CfgField, 12> kCfgFields{{
    {&PanelSettings::display, &CfgReadResult::display, -1, 18},
    {&PanelSettings::palette, &CfgReadResult::palette, -1, 3},
    {&PanelSettings::resolution, &CfgReadResult::resolution, -1, 5},
    {&PanelSettings::format, &CfgReadResult::format, -1, 2},
    {&PanelSettings::display_trace, &CfgReadResult::display_trace, 0, 1},
    {&PanelSettings::verbose, &CfgReadResult::verbose, 0, 1},
    {&PanelSettings::pause, &CfgReadResult::pause, 0, 1},
    {&PanelSettings::early_exit, &CfgReadResult::early_exit, 0, 1},
    {&PanelSettings::continue_trace, &CfgReadResult::continue_trace, 0, 1},
    {&PanelSettings::save_buffer, &CfgReadResult::save_buffer, 0, 1},
    {&PanelSettings::quality, &CfgReadResult::quality, 0, 9},
    {&PanelSettings::antialias, &CfgReadResult::antialias, 0, 10},
}};

DefDirectory def_directory(const std::string& field) {
  DefDirectory directory;
  // "+l/inc" gives "/inc"; a bare "+l" leaves the directory empty.
  if (field.size() > 2) directory.full = field.substr(2);
  directory.shown = shown_directory(directory.full);
  return directory;
}

}  // namespace

std::string shown_directory(std::string_view directory) {
  return std::string(text::Characters::of_locale().last(directory, kShownDirectoryLength));
}

std::string format_cfg(const PanelSettings& settings) {
  std::string line;
  for (const CfgField& field : kCfgFields) {
    if (!line.empty()) line += ',';
    line += std::to_string(settings.*field.value);
  }
  text::SequentialWriter writer;
  writer.write_line(line);
  return writer.bytes();
}

CfgReadResult read_cfg(std::string_view bytes) {
  text::SequentialReader reader{std::string(bytes)};
  CfgReadResult result;
  for (const CfgField& field : kCfgFields) {
    const std::optional<double> number = reader.read_number_field();
    // The optional stays empty and the loop goes on with the next field.
    if (!number) continue;
    // Rounding comes before the range check: an antialias of 10.4 becomes 10 and is kept, 10.6
    // becomes 11 and is dropped.
    const std::int64_t value = text::round_half_even(*number);
    if (value >= field.minimum && value <= field.maximum) {
      result.*field.read = static_cast<int>(value);
    }
  }
  return result;
}

std::string format_def(std::string_view include_dir, std::string_view image_dir) {
  text::SequentialWriter writer;
  // The closing blank is dropped again on reading: an empty directory is written as "+l ", read as
  // the line "+l" and comes back empty.
  writer.write_line("+l" + text::trim_left(include_dir) + " ");
  writer.write_line("+l" + text::trim_left(image_dir) + " ");
  return writer.bytes();
}

bool breaks_def_line(std::string_view directory) { return directory.find_first_of("\r\n") != std::string_view::npos; }

std::vector<std::string> read_def_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  const auto end_line = [&] {
    const std::size_t first = line.find_first_not_of(" \t");
    // A line of only blanks and tabs has no first character to keep, so it is erased whole but
    // still counts as a line.
    line.erase(0, first == std::string::npos ? line.size() : first);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(std::move(line));
    // A moved-from string has no guaranteed content, so it is cleared before the next line is
    // gathered.
    line.clear();
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      // CR LF must count as one end; otherwise an empty line would follow the first and be taken
      // for the image directory.
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      end_line();
    } else if (c != '\0') {
      line += c;
    }
  }
  // A last line without a line end still counts, while a file that ends in one gains no extra
  // empty line.
  if (!line.empty()) end_line();
  return lines;
}

DefReadResult read_def(std::string_view bytes) {
  const std::vector<std::string> lines = read_def_lines(bytes);
  DefReadResult result;
  if (!lines.empty()) result.include = def_directory(lines[0]);
  if (lines.size() > 1) result.image = def_directory(lines[1]);
  return result;
}

}  // namespace qd
