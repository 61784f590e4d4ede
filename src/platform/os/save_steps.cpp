#include "platform/os/save_steps.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "platform/os/write_all.hpp"

namespace qd::os {
namespace {

constexpr int kLeftoverNameAttempts = 100;
constexpr std::string_view kLeftoverMark = ".quillard-";
constexpr std::size_t kSuffixBytes = 6;

// ".NAME.quillard-", NAME cut so that the whole leftover name fits where NAME fits.
std::string leftover_prefix(std::string_view name) {
  const std::size_t room = kMaxNameBytes - 1 - kLeftoverMark.size() - kSuffixBytes;
  return std::string(".").append(name.substr(0, room)).append(kLeftoverMark);
}

// FNV-1a of the name: it only has to tell the names that share a cut start apart.
std::string name_digest(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : name) hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  static const char digits[] = "0123456789abcdef";
  std::string text(16, '0');
  for (char& c : text) c = digits[(hash >> 60) & 0xF], hash <<= 4;
  return text;
}

bool is_leftover_name(std::string_view entry, std::string_view prefix) {
  if (!entry.starts_with(prefix) || entry.size() != prefix.size() + kSuffixBytes) return false;
  return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Whether a file made without a name can be given one: linkat by its /proc entry is the
// way that needs no privilege.
bool can_link_unnamed() { return access("/proc/self/fd", X_OK) == 0; }

std::string proc_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::string fitted_name(std::string_view prefix, std::string_view name, std::string_view suffix, std::size_t reserve) {
  const std::size_t room = kMaxNameBytes - prefix.size() - suffix.size() - reserve;
  std::string fitted(prefix);
  if (name.size() <= room) return fitted.append(name).append(suffix);
  const std::string digest = "~" + name_digest(name);
  return fitted.append(name.substr(0, room - digest.size())).append(digest).append(suffix);
}

std::string own_name(std::string_view name, std::string_view suffix, std::size_t reserve) {
  return fitted_name(".", name, suffix, reserve);
}

void remove_if_unheld(int directory, const char* name) {
  struct stat info {};
  if (fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != geteuid() || info.st_nlink != 1) {
    return;
  }
  const UniqueFd file(openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat opened {};
  if (!file.ok() || fstat(file.get(), &opened) != 0 || opened.st_ino != info.st_ino) return;
  if (flock(file.get(), LOCK_EX | LOCK_NB) == 0) unlinkat(directory, name, 0);
}

int write_all(const FileOps& ops, int fd, std::string_view bytes) {
  return write_all_through(bytes, [&](const char* data, std::size_t size) { return ops.write(fd, data, size); });
}

int fsync_retrying(const FileOps& ops, int fd) {
  for (;;) {
    if (ops.fsync(fd) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

int fill_new_file(const FileOps& ops, UniqueFd file, const std::string& path, std::string_view bytes) {
  int error = write_all(ops, file.get(), bytes);
  if (error == 0) error = fsync_retrying(ops, file.get());
  if (error == 0 && ::close(file.release()) != 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

void keep_owner(int fd, const struct stat& old) {
  if (old.st_uid == geteuid() && old.st_gid == getegid()) return;
  [[maybe_unused]] const bool kept = fchown(fd, old.st_uid, old.st_gid) == 0 ||
                                     fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
}

NewFile::~NewFile() {
  if (!leftover_.empty() && !renamed_) unlinkat(directory_, leftover_.c_str(), 0);
}

int NewFile::create(std::string_view name, mode_t mode, const FileOps& ops) {
  if (can_link_unnamed()) {
    fd_ = UniqueFd(openat(directory_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    // A file system without O_TMPFILE says so in one of these ways; it gets a named file.
    if (!fd_.ok() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  if (!fd_.ok()) {
    for (int attempt = 0; attempt < kLeftoverNameAttempts && !fd_.ok(); ++attempt) {
      std::string candidate = leftover_prefix(name) + ops.temp_suffix();
      fd_ = UniqueFd(openat(directory_, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
      if (fd_.ok()) leftover_ = std::move(candidate);
      else if (errno != EEXIST) return errno;
    }
    if (!fd_.ok()) return EEXIST;
  }
  flock(fd_.get(), LOCK_EX);
  return 0;
}

int NewFile::give_leftover_name(std::string_view name, const FileOps& ops) {
  if (!leftover_.empty()) return 0;
  for (int attempt = 0; attempt < kLeftoverNameAttempts; ++attempt) {
    std::string candidate = leftover_prefix(name) + ops.temp_suffix();
    if (linkat(AT_FDCWD, proc_path(lock_.get()).c_str(), directory_, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      leftover_ = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int NewFile::put_in_place(std::string_view bytes, std::string_view name, const FileOps& ops, struct stat& after) {
  if (const int error = write_all(ops, fd_.get(), bytes)) return error;
  if (const int error = fsync_retrying(ops, fd_.get())) return error;
  // The second descriptor keeps the lock, and a file without a name, after the close; the
  // name comes last, right before the rename, so that a kill seldom finds it.
  lock_ = UniqueFd(fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!lock_.ok()) return errno;
  if (ops.close(fd_.release()) != 0) return errno;
  if (const int error = give_leftover_name(name, ops)) return error;
  const std::string target(name);
  if (ops.rename(directory_, leftover_.c_str(), target.c_str()) != 0) return errno;
  renamed_ = true;
  // The rename sets the change time: the status is taken after it. Without one, the file
  // is taken as changed by the next save, which then asks.
  if (fstat(lock_.get(), &after) != 0) after = {};
  return 0;
}

void remove_leftovers(int directory, std::string_view name) {
  UniqueFd listed(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.ok()) return;
  DIR* entries = fdopendir(listed.get());
  if (entries == nullptr) return;
  listed.release();  // closedir closes it
  const std::string prefix = leftover_prefix(name);
  while (const dirent* entry = readdir(entries)) {
    if (is_leftover_name(entry->d_name, prefix)) remove_if_unheld(directory, entry->d_name);
  }
  closedir(entries);
}

}  // namespace qd::os
