/*
 * Lists the files of one directory that fit a pattern. set_path does the reading and passes
 * read_names a test built on matches_file_pattern; drawing and selection then work from the stored
 * names_ alone.
 */
#include "platform/tui/file_list_box.hpp"

#include <algorithm>

#include "platform/os/file_service.hpp"

namespace qd::tui {

namespace {
bool glob_matches(std::string_view name, std::string_view pattern) {
  // Backtracking to the last '*' is enough for patterns with only '*' and '?'.
  std::size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  // For "ab.txt" and "*.txt" the star first takes nothing; 'a' and then 'b' fail against '.', each
  // failure moves resume on by one, and from n = 2 the rest matches.
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over after the name ends means no match: "ab" does not fit "abc", while trailing
  // stars were skipped above.
  return p == pattern.size();
}
}  // namespace

bool matches_file_pattern(std::string_view name, std::string_view pattern) {
  // "README" against "READ*.*" is tested against "READ*", as the name has no dot for the pattern's
  // dot to match.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return glob_matches(name, pattern.substr(0, pattern.size() - 2));
  return glob_matches(name, pattern);
}

FileListBox::FileListBox(std::string name, Rect r, std::string pattern, Colour background, Colour foreground)
    : ListView(std::move(name), r, background, foreground), path_(os::current_directory()), pattern_(std::move(pattern)) {}

void FileListBox::set_path(const std::string& path) {
  path_ = path;
  names_.clear();
  if (!path.empty()) {
    // "*.*" and "*" take every name: no test per name.
    const bool every_name = pattern_ == "*.*" || pattern_ == "*";
    names_ = read_names(path, os::DirectoryReader::Kind::RegularFiles,
                        every_name ? std::function<bool(std::string_view)>()
                                   : [this](std::string_view n) { return matches_file_pattern(n, pattern_); });
  }
  // The bar is taken off, so selected_name() is empty until a row is highlighted again.
  reset(-1);
}

std::string FileListBox::selected_name() const {
  return highlight() < 0 ? std::string() : std::string(file_name(highlight()));
}

void FileListBox::draw_row(Canvas& canvas, int index, Colour row_fg, Colour row_bg) const {
  canvas.text(0, 0, fitted_name(names_[static_cast<std::size_t>(index)], canvas.width()), row_fg, row_bg);
}

}  // namespace qd::tui
