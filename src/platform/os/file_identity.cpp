#include "platform/os/file_identity.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace qd::os {
namespace {

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// FNV-1a: the digest only has to tell one file's versions apart, not stand against forgery.
std::uint64_t digest_of(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : bytes) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  return hash;
}

}  // namespace

FileStamp stamp_of(const struct stat& info, std::string_view bytes) {
  return {{info.st_dev, info.st_ino}, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim),
          digest_of(bytes)};
}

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
