#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/file_identity.hpp"
#include "platform/os/status.hpp"

namespace qd::os {

// True for a regular file (a symbolic link is followed) whose name does not begin with a dot;
// a dot file is a hidden file and does not count.
bool is_ordinary_file(const std::string& path);

// True when both paths name one existing file (the same device and inode, symbolic links
// followed), however each is spelt.
bool same_file(const std::string& a, const std::string& b);

// `dir` + "/" + `name`; nothing is added, removed or checked.
std::string join_path(std::string_view dir, std::string_view name);

// The directory part of `path`, as POSIX dirname(): "/a/b" -> "/a", "a" -> ".", "/" -> "/".
std::string parent_directory(std::string_view path);

// The name part of `path` (after the last '/'); empty when `path` ends with '/'.
std::string_view file_name_of(std::string_view path);

// The current directory; empty when the system cannot tell (it was removed).
std::string current_directory();

// A relative directory made absolute, so that a path given in a message stands anywhere;
// kept as it is when the current directory is gone.
std::string absolute_directory(const std::string& directory);

// The status of an operation refused because `path` is a FIFO, device or socket.
Status not_a_regular_file(std::string_view path);

struct ReadResult {
  Status status;
  std::string bytes;
  // The file holds more than the bytes read.
  bool truncated = false;
  // The file as it was read, its digest that of `bytes`.
  std::optional<FileStamp> stamp;
};

// Reads at most `max_bytes` of a regular file. A directory, FIFO or device is refused
// without waiting on it.
ReadResult read_file(const std::string& path, std::size_t max_bytes);

struct ListResult {
  Status status;
  std::vector<std::string> names;
};

// The subdirectories of `path` (symbolic links to directories included), without dot names,
// sorted byte by byte.
ListResult list_subdirectories(const std::string& path);

// The ordinary files of `path` (see is_ordinary_file), sorted byte by byte.
ListResult list_ordinary_files(const std::string& path);

}  // namespace qd::os
