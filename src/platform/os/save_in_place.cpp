#include "platform/os/save_in_place.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/os/file_service.hpp"
#include "platform/os/save_steps.hpp"
#include "platform/os/temporary_file.hpp"
#include "platform/os/write_all.hpp"

namespace qd::os {
namespace {

constexpr std::string_view kBackupSuffix = ".quillard.backup";

// Whether `name` in `directory` is a regular file itself, not a link to one.
bool is_regular_file_in(int directory, const std::string& name) {
  struct stat info {};
  return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

int read_whole(int fd, std::size_t size, std::string& bytes) {
  bytes.resize(size);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(filled + 4096);
    const ssize_t got = pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return 0;
}

// Puts the old bytes back after a failed write. It rewrites blocks the file already held,
// so it goes to the system directly rather than through the FileOps that failed.
int put_back(int fd, std::string_view old) {
  off_t at = 0;
  const int error = write_all_through(old, [&](const char* data, std::size_t size) {
    const ssize_t written = pwrite(fd, data, size, at);
    if (written > 0) at += written;
    return written;
  });
  if (error != 0) return error;
  if (ftruncate(fd, static_cast<off_t>(old.size())) != 0) return errno;
  return fsync(fd) == 0 ? 0 : errno;
}

// Reserves the blocks a longer text needs before any byte of the file changes, so that a
// full disk stops the save while the file is whole. A file system that cannot reserve
// leaves it to the write, whose failure puts the old bytes back.
int reserve(int fd, std::size_t old_size, std::size_t new_size) {
  if (new_size <= old_size || fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(new_size)) == 0) return 0;
  return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? errno : 0;
}

// The copy of the old bytes, kept while the file is being rewritten.
class Backup {
 public:
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  Backup() = default;

  // Writes the copy beside the file, or else in a temporary directory. Returns 0 or the
  // errno of the first place tried.
  int write(int directory, std::string_view name, std::string_view old, const struct stat& info, const FileOps& ops) {
    const int beside = write_beside(directory, name, old, info, ops);
    if (beside == 0) return 0;
    for (const std::string& place : temporary_directories())
      if (write_in(place, name, old, ops) == 0) return 0;
    return beside;
  }

  void remove() {
    if (directory_ >= 0) unlinkat(directory_, name_.c_str(), 0);
    else if (!path_.empty()) unlink(path_.c_str());
  }

  // Where the copy is, for the user.
  std::string where(const std::string& file_path) const {
    return directory_ >= 0 ? join_path(parent_directory(file_path), name_) : path_;
  }

 private:
  int write_beside(int directory, std::string_view name, std::string_view old, const struct stat& info,
                   const FileOps& ops) {
    const std::string copy = backup_name(name);
    // The copy stays locked while this save lives, so that no other save takes it for a stale one.
    auto file = std::make_unique<NewFile>(directory);
    if (const int error = file->create(copy, 0600, ops)) return error;
    keep_owner(file->fd(), info);
    if (fchmod(file->fd(), info.st_mode & 0777) != 0) return errno;
    struct stat after {};
    if (const int error = file->put_in_place(old, copy, ops, after)) return error;
    directory_ = directory;
    name_ = copy;
    held_ = std::move(file);
    return 0;
  }

  // A name of its own there, readable by the user alone, since the directory is shared.
  int write_in(const std::string& place, std::string_view name, std::string_view old, const FileOps& ops) {
    const std::string stem = join_path(place, own_name(name, kBackupSuffix, 6));
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      path_ = stem + ops.temp_suffix();
      fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return path_.clear(), errno;
    const int error = fill_new_file(ops, UniqueFd(fd), path_, old);
    if (error != 0) path_.clear();
    return error;
  }

  int directory_ = -1;  // the copy is beside the file, as name_
  std::string name_;
  std::unique_ptr<NewFile> held_;
  std::string path_;  // the copy is in a temporary directory
};

}  // namespace

std::string backup_name(std::string_view name) { return own_name(name, kBackupSuffix); }

Status save_in_place(const SaveTarget& target, const std::string& path, std::string_view bytes, const FileOps& ops,
                     FileStamp* written) {
  // O_NONBLOCK: a FIFO put in the file's place meanwhile must not be waited on.
  const UniqueFd file(
      openat(target.directory.get(), target.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.ok()) return status_from_errno(errno, path);
  const int fd = file.get();
  struct stat info {};
  if (fstat(fd, &info) != 0) return status_from_errno(errno, path);
  if (!S_ISREG(info.st_mode)) return not_a_regular_file(path);
  std::string old;
  if (const int error = read_whole(fd, static_cast<std::size_t>(info.st_size), old)) return status_from_errno(error, path);

  Backup backup;
  if (const int error = backup.write(target.directory.get(), target.name, old, info, ops)) {
    return status_from_errno(error, path);
  }
  if (const int error = reserve(fd, old.size(), bytes.size())) {
    backup.remove();
    return status_from_errno(error, path);
  }
  int error = lseek(fd, 0, SEEK_SET) < 0 ? errno : write_all(ops, fd, bytes);
  if (error == 0 && bytes.size() < old.size() && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0) error = fsync_retrying(ops, fd);
  if (error != 0) {
    Status status = status_from_errno(error, path);
    if (put_back(fd, old) == 0) backup.remove();
    else status.reason += "; the old text is kept in " + backup.where(path);
    return status;
  }
  struct stat after {};
  if (fstat(fd, &after) != 0) after = {};
  backup.remove();
  if (written != nullptr) *written = stamp_of(after, bytes);
  return {};
}

void remove_backup(int directory, std::string_view name) { remove_if_unheld(directory, backup_name(name).c_str()); }

std::optional<std::string> backup_beside(const std::string& path) {
  const SaveTarget target = resolve_save_target(path);
  if (!target.status.ok()) return std::nullopt;
  std::string copy = backup_name(target.name);
  if (!is_regular_file_in(target.directory.get(), copy)) return std::nullopt;
  return copy;
}

}  // namespace qd::os
