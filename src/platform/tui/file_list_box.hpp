#pragma once

#include <string>
#include <string_view>

#include "platform/tui/list_view.hpp"

namespace qd::tui {

// True when `name` fits the file pattern: '*' stands for any run of bytes, '?' for one byte,
// and a pattern ending in ".*" also fits a name without a dot, so "*.*" fits every name.
bool matches_file_pattern(std::string_view name, std::string_view pattern);

// The ordinary files of a directory (no directories, no dot files) that fit a pattern, sorted
// byte by byte. The keys (a typed letter: the next file so named) and a click select a file.
// The directory is read once per change.
class FileListBox final : public ListView {
 public:
  // Starts empty, at the current directory of the process, which it does not read.
  FileListBox(std::string name, Rect rect, std::string pattern, Colour bg, Colour fg);

  const std::string& path() const { return path_; }
  // Reads the files of `path`; one that cannot be read (or the empty text) gives an empty list.
  void set_path(const std::string& path);
  const std::string& pattern() const { return pattern_; }

  int row_count() const override { return static_cast<int>(names_.size()); }
  std::string_view row_name(int index) const override { return file_name(index); }
  std::string_view file_name(int index) const { return names_[static_cast<std::size_t>(index)]; }
  // The selected file's name without a directory; empty when nothing is selected.
  std::string selected_name() const;
  int selected_index() const { return highlight(); }
  void select(int index) { set_highlight(index); }

 protected:
  void draw_row(Canvas& canvas, int index, Colour fg, Colour bg) const override;

 private:
  std::string path_;
  std::string pattern_;
  os::NameList names_;
};

}  // namespace qd::tui
