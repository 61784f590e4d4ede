#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/os/status.hpp"

namespace qd::os {

// What every name of one file shares, however it is spelt ("./a", "d/../a", a link to it).
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileId&) const = default;
};

// The identity of the regular file `path` names, symbolic links followed; none when no
// regular file is there.
std::optional<FileId> regular_file_id(const std::string& path);

// Whether `path` is a directory that can still hold files: a directory that has been removed
// (while some process still stands in it) gives ENOENT. The reason names `what`.
Status directory_status(const std::string& path, const std::string& what);

}  // namespace qd::os
