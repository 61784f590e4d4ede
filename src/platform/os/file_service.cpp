/*
 * Answers questions about paths, takes them apart, lists directories and reads regular files whole
 * or up to a limit. The path functions work on the text alone, except those that need the current
 * directory, while the others ask the file system. Listings and reads hand failures back in a
 * Status beside the data, whereas the yes-or-no tests turn a failed stat into false.
 */
#include "platform/os/file_service.hpp"

#include "platform/os/directory_reader.hpp"
#include "platform/os/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace qd::os {
namespace {

bool is_dot_name(std::string_view name) { return !name.empty() && name.front() == '.'; }

// take_sorted() may only be called once read_some() has returned false, hence the loop with an
// empty body. The names are copied into strings because the list they point into ends with this
// function.
ListResult list_all(const std::string& path, DirectoryReader::Kind kind) {
  DirectoryReader reader(path, kind);
  while (reader.read_some(SIZE_MAX)) {
  }
  ListResult result{reader.status(), {}};
  const NameList names = reader.take_sorted();
  result.names.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) result.names.emplace_back(names[i]);
  return result;
}

}  // namespace

// Two spellings of a missing path are not the same file, since either stat failing gives false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool is_ordinary_file(const std::string& path) {
  // The name is tested first, which saves a stat. It is the link's own name that counts, not its
  // target's.
  if (is_dot_name(file_name_of(path))) return false;
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string join_path(std::string_view dir, std::string_view name) {
  std::string joined;
  joined.reserve(dir.size() + 1 + name.size());
  joined.append(dir);
  joined.push_back('/');
  joined.append(name);
  return joined;
}

// Slashes are stripped at the end and again after the cut: "/a//b/" becomes "/a//b", then "/a/",
// then "/a". For "/a" the cut leaves nothing, which stands for the root.
std::string parent_directory(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  path = path.substr(0, slash);
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path.empty() ? "/" : std::string(path);
}

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string current_directory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    // Only ERANGE means the buffer was too small, so it doubles from 256 to 512 and so on; another
    // error gives an empty string.
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string absolute_directory(const std::string& directory) {
  const std::string here = current_directory();
  if (directory.empty() || directory.front() == '/' || here.empty()) return directory;
  // Apart from ".", nothing is normalised: ".." under "/home" gives "/home/..".
  return directory == "." ? here : join_path(here, directory);
}

ListResult list_subdirectories(const std::string& path) { return list_all(path, DirectoryReader::Kind::Directories); }

ListResult list_ordinary_files(const std::string& path) { return list_all(path, DirectoryReader::Kind::RegularFiles); }

Status not_a_regular_file(std::string_view path) {
  Status status{EINVAL, std::string(path)};
  status.reason.append(": Not a regular file");
  return status;
}

ReadResult read_file(const std::string& path, std::size_t max_bytes) {
  ReadResult result;
  // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then refuses it.
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int fd = file.get();
  if (!file.ok()) {
    result.status = status_from_errno(errno, path);
    return result;
  }
  struct stat info {};
  // Checking the open descriptor rather than the path makes sure the file tested is the one read.
  if (fstat(fd, &info) != 0) {
    result.status = status_from_errno(errno, path);
  } else if (S_ISDIR(info.st_mode)) {
    result.status = status_from_errno(EISDIR, path);
  } else if (!S_ISREG(info.st_mode)) {
    result.status = not_a_regular_file(path);
  } else {
    // One byte beyond the limit tells whether the file holds more.
    const std::size_t limit = max_bytes == SIZE_MAX ? max_bytes : max_bytes + 1;
    // The spare byte lets an unchanged file reach its end without growing the buffer: for 100
    // bytes, the first read can fill 100 of 101 and the next returns 0.
    result.bytes.resize(std::min(limit, static_cast<std::size_t>(info.st_size) + 1));
    std::size_t filled = 0;
    while (filled < limit) {
      // A full buffer would make read() ask for 0 bytes and look like the end of the file. Growth
      // matters when the file outgrows the size fstat gave; `filled` is at least 1 here, so
      // doubling always adds room.
      if (filled == result.bytes.size()) result.bytes.resize(std::min(limit, filled * 2));
      const ssize_t got = read(fd, result.bytes.data() + filled, result.bytes.size() - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        result.status = status_from_errno(errno, path);
        break;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    result.truncated = filled > max_bytes;
    // With a limit of 10, an 11th byte sets `truncated` and is cut off here. A failed read keeps
    // no partial bytes.
    result.bytes.resize(result.status.ok() ? std::min(filled, max_bytes) : 0);
    // The status again after the read, so that a write while it read shows as a change.
    if (result.status.ok() && fstat(fd, &info) == 0) result.stamp = stamp_of(info, result.bytes);
  }
  return result;
}

}  // namespace qd::os
