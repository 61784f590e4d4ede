#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tui/list_view.hpp"

namespace qd::tui {

// The directory tree around a current directory: its ancestors from "/" down, each indented by
// its depth and the current one last, all drawn as open; then the current directory's
// subdirectories, sorted and indented one more. Opening a row (Enter or a double click) makes
// it the current directory and raises on_change. The directory is read once per change.
class DirListBox final : public ListView {
 public:
  // Starts at the current directory of the process ("/" when the system cannot tell), read
  // once the list belongs to its form.
  DirListBox(std::string name, Rect rect, Colour bg, Colour fg);
  void on_added() override;

  // The current directory as a full POSIX path.
  const std::string& path() const { return path_; }
  // Makes `path` current (a relative one is taken from the process's current directory) and
  // reads its subdirectories; an unreadable directory shows only its ancestors. Raises nothing.
  void set_path(const std::string& path);

  std::function<void()> on_change;

  int row_count() const override { return static_cast<int>(parts_.size() + 1 + children_.size()); }
  std::string_view row_name(int index) const override;
  // The full path of row `index`.
  std::string row_path(int index) const;

 protected:
  void draw_row(Canvas& canvas, int index, Colour fg, Colour bg) const override;
  bool open_highlighted() override;

 private:
  int current_row() const { return static_cast<int>(parts_.size()); }

  std::string path_;
  std::vector<std::string> parts_;     // the names of the path below "/"
  os::NameList children_;  // subdirectories of the current directory
};

}  // namespace qd::tui
