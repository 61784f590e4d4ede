#include "platform/os/safe_write.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <random>
#include <utility>

#include "platform/os/file_service.hpp"

namespace qd::os {
namespace {

// As the kernel's limit on links followed while resolving one path.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxNameBytes = 255;
constexpr int kTempNameAttempts = 100;

// The FileOps of the ScopedFileOps in force, if any.
const FileOps* scoped_ops = nullptr;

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

// The file a path finally names: links followed, the last one's target whether or not it
// exists. `existing` tells whether there is a regular file there, whose stat is in `info`.
struct Target {
  Status status;
  std::string path;
  bool existing = false;
  struct stat info {};
};

bool read_link(const std::string& path, std::size_t size_hint, std::string& contents) {
  contents.assign(size_hint + 1, '\0');
  for (;;) {
    const ssize_t length = readlink(path.c_str(), contents.data(), contents.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < contents.size()) {
      contents.resize(static_cast<std::size_t>(length));
      return true;
    }
    contents.resize(contents.size() * 2);
  }
}

Target resolve_target(const std::string& path) {
  Target target;
  target.path = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    if (lstat(target.path.c_str(), &target.info) != 0) {
      if (errno != ENOENT) target.status = status_from_errno(errno, path);
      return target;
    }
    if (S_ISLNK(target.info.st_mode)) {
      std::string link;
      if (!read_link(target.path, static_cast<std::size_t>(target.info.st_size), link)) {
        target.status = status_from_errno(errno, path);
        return target;
      }
      // A relative link is relative to the directory that holds it.
      target.path = !link.empty() && link.front() == '/'
                        ? link
                        : join_path(parent_directory(target.path), link);
      continue;
    }
    if (S_ISDIR(target.info.st_mode)) {
      target.status = status_from_errno(EISDIR, path);
    } else if (!S_ISREG(target.info.st_mode)) {
      target.status = not_a_regular_file(path);
    } else {
      target.existing = true;
    }
    return target;
  }
  target.status = status_from_errno(ELOOP, path);
  return target;
}

// The temporary file; removed again unless it has been renamed over the target.
class TempFile {
 public:
  TempFile() = default;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty() && !renamed_) unlink(path_.c_str());
  }

  // Creates ".name.XXXXXX" beside `target`, never opening a file that is already there.
  // Returns 0, or the errno of the failure.
  int create(const std::string& target, mode_t mode, const FileOps& ops) {
    const std::string_view name = file_name_of(target);
    const std::string_view directory(target.data(), target.size() - name.size());
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      const std::string suffix = ops.temp_suffix();
      // The name is cut so the temporary name fits where the target's name fits.
      const std::size_t room = kMaxNameBytes - std::min(kMaxNameBytes, suffix.size() + 2);
      std::string candidate(directory);
      candidate.append(".").append(name.substr(0, room)).append(".").append(suffix);
      fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      if (fd_ >= 0) {
        path_ = std::move(candidate);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  // Hands the descriptor over to the caller, who closes it.
  int release_fd() { return std::exchange(fd_, -1); }
  void mark_renamed() { renamed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool renamed_ = false;
};

int write_all(const FileOps& ops, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ops.write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int fsync_retrying(const FileOps& ops, int fd) {
  for (;;) {
    if (ops.fsync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// Keeps the old owner and group where the caller may: another owner needs privilege, another
// group membership of it. Where it may not, the new file is the caller's, as any file it makes.
void keep_owner(int fd, const struct stat& old) {
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  [[maybe_unused]] const bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 ||
                                     fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

// Makes the rename itself durable. The target is already replaced by now and a crash can
// only bring back the old file, never a part of the new one, so a failure here is not one
// of the save.
void sync_directory(const FileOps& ops, const std::string& target) {
  const int fd = open(parent_directory(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] const int synced = fsync_retrying(ops, fd);
  ::close(fd);
}

}  // namespace

const FileOps& system_file_ops() {
  static const FileOps ops{
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      random_suffix,
  };
  return ops;
}

ScopedFileOps::ScopedFileOps(FileOps ops) : ops_(std::move(ops)), previous_(scoped_ops) { scoped_ops = &ops_; }

ScopedFileOps::~ScopedFileOps() { scoped_ops = previous_; }

Status replace_file(const std::string& path, std::string_view bytes) {
  return replace_file(path, bytes, scoped_ops != nullptr ? *scoped_ops : system_file_ops());
}

Status replace_file(const std::string& path, std::string_view bytes, const FileOps& ops) {
  if (path.empty()) return status_from_errno(ENOENT, path);
  const Target target = resolve_target(path);
  if (!target.status.ok()) return target.status;
  if (file_name_of(target.path).empty()) return status_from_errno(EISDIR, path);
  // Writing goes through a new file, so the old one's write permission is checked here.
  if (target.existing && faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) {
    return status_from_errno(errno, path);
  }

  TempFile temp;
  if (const int error = temp.create(target.path, target.existing ? 0600 : 0666, ops)) {
    return status_from_errno(error, path);
  }
  if (target.existing) {
    keep_owner(temp.fd(), target.info);
    if (fchmod(temp.fd(), target.info.st_mode & 07777) != 0) return status_from_errno(errno, path);
  }
  if (const int error = write_all(ops, temp.fd(), bytes)) return status_from_errno(error, path);
  if (const int error = fsync_retrying(ops, temp.fd())) return status_from_errno(error, path);
  if (ops.close(temp.release_fd()) != 0) return status_from_errno(errno, path);
  if (ops.rename(temp.path().c_str(), target.path.c_str()) != 0) {
    return status_from_errno(errno, path);
  }
  temp.mark_renamed();
  sync_directory(ops, target.path);
  return {};
}

void ignore_file_size_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace qd::os
