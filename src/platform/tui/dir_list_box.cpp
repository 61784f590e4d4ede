/*
 * Shows a directory path as an indented tree in which a row can be opened to move there. A path is
 * split into names for the ancestor rows, and the names read from the directory follow them.
 * set_path rebuilds parts_, path_ and children_ together before it resets the bar, because the row
 * methods need the three to agree. current_row(), the size of parts_, divides ancestors from
 * subdirectories.
 */
#include "platform/tui/dir_list_box.hpp"

#include <algorithm>
#include <string_view>

#include "platform/os/file_service.hpp"

namespace qd::tui {

namespace {
// Open rows (the path down to the current directory) and closed ones (its subdirectories).
constexpr std::uint8_t kOpenMark = 0x1F;    // ▼
constexpr std::uint8_t kClosedMark = 0x10;  // ►

// Empty pieces are dropped, so "/usr//lib/" gives "usr" and "lib", and "/" gives no parts.
std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t end = std::min(path.find('/', at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

std::string join_parts(const std::vector<std::string>& parts, std::size_t count) {
  if (count == 0) return "/";
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path;
}
}  // namespace

DirListBox::DirListBox(std::string name, Rect r, Colour background, Colour foreground)
    : ListView(std::move(name), r, background, foreground) {
  const std::string here = os::current_directory();
  parts_ = split_path(here.empty() ? "/" : here);
  // Rebuilding path_ from the parts drops doubled and trailing slashes, so open_highlighted can
  // compare it with row_path as plain text.
  path_ = join_parts(parts_, parts_.size());
  reset(current_row());
}

void DirListBox::on_added() { set_path(path_); }

void DirListBox::set_path(const std::string& path) {
  const bool absolute = !path.empty() && path.front() == '/';
  parts_ = split_path(absolute ? path : os::join_path(os::current_directory(), path));
  path_ = join_parts(parts_, parts_.size());
  // The old names go before the read, since a long read may draw the list while parts_ and path_
  // are already new.
  children_.clear();
  children_ = read_names(path_, os::DirectoryReader::Kind::Directories);
  reset(current_row());
}

std::string DirListBox::row_path(int index) const {
  if (index <= current_row()) return join_parts(parts_, static_cast<std::size_t>(index));
  // With two parts current_row() is 2, so row 3 is children_[0].
  const std::string_view child = children_[static_cast<std::size_t>(index - current_row() - 1)];
  return parts_.empty() ? os::join_path("", child) : os::join_path(path_, child);
}

std::string_view DirListBox::row_name(int index) const {
  if (index > current_row()) return children_[static_cast<std::size_t>(index - current_row() - 1)];
  return index == 0 ? std::string_view("/") : parts_[static_cast<std::size_t>(index - 1)];
}

void DirListBox::draw_row(Canvas& canvas, int index, Colour row_fg, Colour row_bg) const {
  const bool child = index > current_row();
  const int depth = child ? current_row() + 1 : index;
  canvas.put(depth, 0, child ? kClosedMark : kOpenMark, row_fg, row_bg);
  canvas.text(depth + 1, 0, fitted_name(row_name(index), canvas.width() - depth - 1), row_fg, row_bg);
}

bool DirListBox::open_highlighted() {
  const std::string target = row_path(highlight());
  // Opening the current directory's own row changes nothing, so it neither reads again nor raises
  // on_change.
  if (target != path_) {
    set_path(target);
    if (on_change) on_change();
  }
  return true;
}

}  // namespace qd::tui
