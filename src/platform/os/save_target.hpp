#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/os/status.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd::os {

// The file a path finally names, as a directory held open and a name in it. `existing`
// tells whether a regular file is there, whose stat is in `info`.
struct SaveTarget {
  Status status;
  UniqueFd directory;
  std::string name;
  bool existing = false;
  struct stat info {};
};

// Walks `path` one name at a time from directory descriptors, as the kernel resolves a path,
// following links as the kernel does with fs.protected_symlinks on (see replace_file); the
// last link's target is the file, whether or not it exists. A directory, FIFO or device
// there is refused.
SaveTarget resolve_save_target(const std::string& path);

}  // namespace qd::os
