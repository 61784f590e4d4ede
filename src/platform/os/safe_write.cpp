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
#include <string_view>
#include <utility>
#include <vector>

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

// An open descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

Fd open_directory(int at, const char* name) {
  return Fd(openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The file a path finally names, as a directory held open and a name in it. `existing`
// tells whether a regular file is there, whose stat is in `info`.
struct Target {
  Status status;
  Fd directory;
  std::string name;
  bool existing = false;
  struct stat info {};
};

// The components of a path, last first, for a walk that takes them from the back. A path
// that ends in '/' names a directory: it ends in ".".
void push_components(std::string_view path, std::vector<std::string>& pending) {
  if (path.ends_with('/')) pending.emplace_back(".");
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty()) pending.emplace_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
}

bool read_link_at(int dir, const std::string& name, std::size_t size_hint, std::string& contents) {
  contents.assign(size_hint + 1, '\0');
  for (;;) {
    const ssize_t length = readlinkat(dir, name.c_str(), contents.data(), contents.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < contents.size()) {
      contents.resize(static_cast<std::size_t>(length));
      return true;
    }
    contents.resize(contents.size() * 2);
  }
}

// The rule of fs.protected_symlinks, which the kernel may not be enforcing: in a sticky
// directory that everyone may write to, a link is followed only when it belongs to the user
// or to the directory's owner, so no other user can point a save at a file of their choice.
bool may_follow(int dir, const struct stat& link) {
  struct stat parent {};
  if (fstat(dir, &parent) != 0) return false;
  const bool shared = (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == parent.st_uid;
}

Status link_not_followed(std::string_view path) {
  Status status{EACCES, std::string(path)};
  status.reason.append(": Permission denied: a link another user made in a shared directory is not followed");
  return status;
}

// Walks `path` one name at a time from directory descriptors, as the kernel resolves a path,
// so every link on the way, in the directories as in the last name, is seen and the rule
// above applied to it; the last link's target is the file, whether or not it exists.
Target resolve_target(const std::string& path) {
  Target target;
  const auto fail = [&](Status status) {
    target.status = std::move(status);
    return std::move(target);
  };
  target.directory = open_directory(AT_FDCWD, path.starts_with('/') ? "/" : ".");
  if (!target.directory.ok()) return fail(status_from_errno(errno, path));
  std::vector<std::string> pending;
  push_components(path, pending);
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (last) return fail(status_from_errno(EISDIR, path));
      if (name == ".") continue;
      target.directory = open_directory(target.directory.get(), "..");
      if (!target.directory.ok()) return fail(status_from_errno(errno, path));
      continue;
    }
    if (name.size() > kMaxNameBytes) return fail(status_from_errno(ENAMETOOLONG, path));
    struct stat info {};
    if (fstatat(target.directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return fail(status_from_errno(errno, path));
      target.name = name;
      return target;
    }
    if (S_ISLNK(info.st_mode)) {
      if (++hops > kMaxLinkHops) return fail(status_from_errno(ELOOP, path));
      if (!may_follow(target.directory.get(), info)) return fail(link_not_followed(path));
      std::string link;
      if (!read_link_at(target.directory.get(), name, static_cast<std::size_t>(info.st_size), link)) {
        return fail(status_from_errno(errno, path));
      }
      if (link.empty()) return fail(status_from_errno(ENOENT, path));
      // A relative link goes on from the directory that holds it.
      if (link.front() == '/') {
        target.directory = open_directory(AT_FDCWD, "/");
        if (!target.directory.ok()) return fail(status_from_errno(errno, path));
      }
      push_components(link, pending);
      continue;
    }
    if (!last) {
      if (!S_ISDIR(info.st_mode)) return fail(status_from_errno(ENOTDIR, path));
      target.directory = open_directory(target.directory.get(), name.c_str());
      if (!target.directory.ok()) return fail(status_from_errno(errno, path));
      continue;
    }
    if (S_ISDIR(info.st_mode)) return fail(status_from_errno(EISDIR, path));
    if (!S_ISREG(info.st_mode)) return fail(not_a_regular_file(path));
    target.name = name;
    target.existing = true;
    target.info = info;
    return target;
  }
  return fail(status_from_errno(ENOENT, path));
}

// The temporary file; removed again unless it has been renamed over the target.
class TempFile {
 public:
  explicit TempFile(int directory) : directory_(directory) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty() && !renamed_) unlinkat(directory_, name_.c_str(), 0);
  }

  // Creates ".name.XXXXXX" beside the target `name`, never opening a file that is already
  // there. Returns 0, or the errno of the failure.
  int create(std::string_view name, mode_t mode, const FileOps& ops) {
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      const std::string suffix = ops.temp_suffix();
      // The name is cut so the temporary name fits where the target's name fits.
      const std::size_t room = kMaxNameBytes - std::min(kMaxNameBytes, suffix.size() + 2);
      std::string candidate = ".";
      candidate.append(name.substr(0, room)).append(".").append(suffix);
      fd_ = openat(directory_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
      if (fd_ >= 0) {
        name_ = std::move(candidate);
        return 0;
      }
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }
  // Hands the descriptor over to the caller, who closes it.
  int release_fd() { return std::exchange(fd_, -1); }
  void mark_renamed() { renamed_ = true; }

 private:
  int directory_;
  std::string name_;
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
void sync_directory(const FileOps& ops, int directory) {
  const Fd fd(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

ScopedFileOps::ScopedFileOps(FileOps ops) : ops_(std::move(ops)), previous_(scoped_ops) { scoped_ops = &ops_; }

ScopedFileOps::~ScopedFileOps() { scoped_ops = previous_; }

Status replace_file(const std::string& path, std::string_view bytes) {
  return replace_file(path, bytes, scoped_ops != nullptr ? *scoped_ops : system_file_ops());
}

Status replace_file(const std::string& path, std::string_view bytes, const FileOps& ops) {
  if (path.empty()) return status_from_errno(ENOENT, path);
  const Target target = resolve_target(path);
  if (!target.status.ok()) return target.status;
  const int directory = target.directory.get();
  // Writing goes through a new file, so the old one's write permission is checked here.
  if (target.existing && faccessat(directory, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
    return status_from_errno(errno, path);
  }

  TempFile temp(directory);
  if (const int error = temp.create(target.name, target.existing ? 0600 : 0666, ops)) {
    return status_from_errno(error, path);
  }
  if (target.existing) {
    keep_owner(temp.fd(), target.info);
    if (fchmod(temp.fd(), target.info.st_mode & 07777) != 0) return status_from_errno(errno, path);
  }
  if (const int error = write_all(ops, temp.fd(), bytes)) return status_from_errno(error, path);
  if (const int error = fsync_retrying(ops, temp.fd())) return status_from_errno(error, path);
  if (ops.close(temp.release_fd()) != 0) return status_from_errno(errno, path);
  if (ops.rename(directory, temp.name().c_str(), target.name.c_str()) != 0) return status_from_errno(errno, path);
  temp.mark_renamed();
  sync_directory(ops, directory);
  return {};
}

void ignore_file_size_signal() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace qd::os
