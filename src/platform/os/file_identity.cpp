#include "platform/os/file_identity.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace qd::os {

std::optional<FileId> regular_file_id(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

Status directory_status(const std::string& path, const std::string& what) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return status_from_errno(errno, what);
  if (!S_ISDIR(info.st_mode)) return status_from_errno(ENOTDIR, what);
  // A removed directory has no names left, not even its own "." entry.
  if (info.st_nlink == 0) return status_from_errno(ENOENT, what);
  return {};
}

}  // namespace qd::os
