#include "platform/os/safe_write.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <random>
#include <string_view>
#include <utility>

#include "platform/os/save_in_place.hpp"
#include "platform/os/save_steps.hpp"
#include "platform/os/save_target.hpp"

namespace qd::os {
namespace {

std::string random_suffix() {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::minstd_rand generator = [] {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::minstd_rand(static_cast<std::uint_fast32_t>(now.tv_nsec) ^
                            static_cast<std::uint_fast32_t>(getpid()));
  }();
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = alphabet[pick(generator)];
  return suffix;
}

// Makes the rename itself durable. The target is already replaced by now and a crash can
// only bring back the old file, never a part of the new one, so a failure here is not one
// of the save.
void sync_directory(const FileOps& ops, int directory) {
  const UniqueFd fd(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.ok()) return;
  [[maybe_unused]] const int synced = fsync_retrying(ops, fd.get());
}

}  // namespace

const FileOps& system_file_ops() {
  static const FileOps ops{
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](int directory, const char* from, const char* to) { return ::renameat(directory, from, directory, to); },
      random_suffix,
  };
  return ops;
}

Status replace_file(const std::string& path, std::string_view bytes, const FileOps& ops, FileStamp* written) {
  if (path.empty()) return status_from_errno(ENOENT, path);
  const SaveTarget target = resolve_save_target(path);
  if (!target.status.ok()) return target.status;
  const int directory = target.directory.get();
  if (target.existing && faccessat(directory, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    return status_from_errno(errno, path);
  }
  remove_leftovers(directory, target.name);
  remove_leftovers(directory, backup_name(target.name));
  // Other names of the file would keep the old bytes after a rename.
  if (target.existing && target.info.st_nlink > 1) return save_in_place(target, path, bytes, ops, written);

  NewFile file(directory);
  if (const int error = file.create(target.name, target.existing ? 0600 : 0666, ops)) {
    // A directory the user may not write still lets a file the user may write be saved.
    if (target.existing && (error == EACCES || error == EPERM)) return save_in_place(target, path, bytes, ops, written);
    return status_from_errno(error, path);
  }
  struct stat made {};
  if (target.existing) {
    keep_owner(file.fd(), target.info);
    if (fstat(file.fd(), &made) != 0) return status_from_errno(errno, path);
    // An owner or group that a new file cannot be given stays only with the file itself.
    if (made.st_uid != target.info.st_uid || made.st_gid != target.info.st_gid) {
      return save_in_place(target, path, bytes, ops, written);
    }
    if (fchmod(file.fd(), target.info.st_mode & 07777) != 0) return status_from_errno(errno, path);
  }
  if (const int error = file.put_in_place(bytes, target.name, ops, made)) return status_from_errno(error, path);
  sync_directory(ops, directory);
  remove_backup(directory, target.name);
  if (written != nullptr) *written = stamp_of(made, bytes);
  return {};
}

void ignore_file_size_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace qd::os
