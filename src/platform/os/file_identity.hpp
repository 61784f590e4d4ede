#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/status.hpp"

namespace qd::os {

// What every name of one file shares, however it is spelt ("./a", "d/../a", a link to it).
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;

  bool operator==(const FileId&) const = default;
};

// What tells whether a file still holds the bytes once seen: the file itself, its size, its
// modification and change times to the nanosecond (every write sets the change time anew,
// and no program can set it back) and a digest of the bytes seen, which tells a rewrite of
// the same size within one tick of the file system's clock.
struct FileStamp {
  FileId id;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t digest = 0;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of a file whose status is `info` and whose bytes seen are `bytes`.
FileStamp stamp_of(const struct stat& info, std::string_view bytes);

// The identity of the regular file `path` names, symbolic links followed; none when no
// regular file is there.
std::optional<FileId> regular_file_id(const std::string& path);

// Whether `path` is a directory that can still hold files: a directory that has been removed
// (while some process still stands in it) gives ENOENT. The reason names `what`.
Status directory_status(const std::string& path, const std::string& what);

}  // namespace qd::os
