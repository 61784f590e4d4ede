/*
 * Keeps the changed text of a file in a rescue file on disk, and finds, reads and removes such
 * files afterwards. The ordered candidates of rescue_paths() tie it together: RescueFile::keep()
 * takes the first free one, find_rescues() tries to read each, and rescue_place_status() tests
 * their directories. The first successful keep() stores directory, name and lock in the object,
 * and later calls replace that same file. read_rescue() probes the lock to tell a rescue in use
 * from one left behind.
 */
#include "platform/os/rescue_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/os/file_service.hpp"
#include "platform/os/lock_holder.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/os/save_steps.hpp"
#include "platform/os/unsaved_copy.hpp"

namespace qd::os {
namespace {

constexpr std::string_view kRescueSuffix = ".quillard.rescue";
constexpr int kSlots = 5;  // the rescue names in each directory: a second and third Quillard on a file get theirs

// The slot names of one stem: the stem, then stem.1 to stem.4.
void add_slots(std::vector<std::string>& paths, const std::string& directory, const std::string& stem) {
  for (int slot = 0; slot < kSlots; ++slot)
    paths.push_back(join_path(directory, slot == 0 ? stem : stem + "." + std::to_string(slot)));
}

// Turns a whole path into a single file name, so no '/' may remain: "/home/a%b" becomes
// "%home%a%%b".
std::string encoded_path(std::string_view path) {
  std::string name;
  for (const char c : path) {
    if (c == '/') name += '%';
    else if (c == '%') name += "%%";
    else name += c;
  }
  return name;
}

// Makes `path` and the directories above it that are missing, each for the user alone.
// Returns 0 or the errno of the mkdir that failed.
int make_private_directories(const std::string& path) {
  // An existing name counts as made, so another process creating it at the same moment does no
  // harm; "" and "/" end the recursion.
  if (path.empty() || path == "/" || ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return 0;
  if (errno != ENOENT) return errno;
  // ENOENT means a directory above is missing: the ancestors are made first, then this mkdir is
  // tried again.
  if (const int error = make_private_directories(parent_directory(path))) return error;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

// renameat that never replaces: renameat2's RENAME_NOREPLACE, else (a file system without it)
// a link under the new name, which fails the same way when the name is taken.
int rename_no_replace(int directory, const char* from, const char* to) {
  if (renameat2(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
  // Only EINVAL leads to the link; other errors, EEXIST among them, reach the caller through
  // errno.
  if (errno != EINVAL) return -1;
  if (linkat(directory, from, directory, to, 0) != 0) return -1;
  // Both names lead to the same file by now, so a failure here does not undo the move and is not
  // reported.
  unlinkat(directory, from, 0);
  return 0;
}

// Whether `path` still names the file that `fd` opened, whose status `info` then gets.
bool still_named(int fd, const std::string& path, struct stat& info) {
  struct stat named {};
  return fstat(fd, &info) == 0 && ::stat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}

std::optional<FoundRescue> read_rescue(const std::string& path, std::size_t max_bytes, bool lockable) {
  // A live rescue is replaced by rename now and then: a file opened just before is read again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // O_NOFOLLOW refuses a symbolic link under the rescue name, and O_NONBLOCK keeps the open from
    // waiting on a FIFO.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd.ok() || fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
      return std::nullopt;
    }
    FoundRescue found{path, {}, info.st_mtim.tv_sec, false, std::nullopt};
    // A shared request fails at once against an exclusive lock, while several readers can probe
    // together. A held rescue is returned without its bytes.
    if (lockable && flock(fd.get(), LOCK_SH | LOCK_NB) != 0) {
      found.held = true;
      found.holder = lock_holder(FileId{info.st_dev, info.st_ino});
      return found;
    }
    // read_file() opens the path anew, so the name must still lead to the file just probed;
    // otherwise the next attempt starts with the new one.
    if (!still_named(fd.get(), path, info)) continue;
    const ReadResult read = read_file(path, max_bytes);
    if (!read.status.ok()) return std::nullopt;
    found.bytes = read.bytes;
    return found;
  }
  return std::nullopt;
}

}  // namespace

std::string rescue_state_directory() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
    return join_path(state, "quillard");
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
    return join_path(join_path(home, ".local/state"), "quillard");
  return "";
}

std::vector<std::string> rescue_paths(const std::string& path) {
  std::vector<std::string> paths;
  add_slots(paths, parent_directory(path), own_name(file_name_of(path), kRescueSuffix, 2));
  // Without a state directory the list ends after the names beside the file: five entries instead
  // of ten.
  if (const std::string state = rescue_state_directory(); !state.empty())
    add_slots(paths, state, fitted_name("", encoded_path(path), kRescueSuffix, 2));
  return paths;
}

Status rescue_place_status(const std::string& path) {
  Status refused;
  std::string tried;
  for (const std::string& candidate : rescue_paths(path)) {
    const std::string directory = parent_directory(candidate);
    // Candidates of one directory follow each other, so remembering the last one is enough to test
    // each directory once.
    if (directory == tried) continue;
    tried = directory;
    // Only the state directory is created; the file's own directory is taken as it is.
    int error = directory == rescue_state_directory() ? make_private_directories(directory) : 0;
    if (error == 0 && faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return {};
    const Status failed = status_from_errno(error != 0 ? error : errno, directory);
    refused.error = failed.error;
    refused.reason += (refused.reason.empty() ? "" : "; ") + failed.reason;
  }
  return refused;
}

Status RescueFile::keep(std::string_view bytes) {
  const FileOps& ops = system_file_ops();
  struct stat after {};
  if (held_.ok()) {
    NewFile file(directory_.get());
    int error = file.create(name_, 0600, ops);
    if (error == 0) error = file.put_in_place(bytes, name_, ops, after);
    if (error != 0) return status_from_errno(error, where_);
    // The lock moves on only once the new file is in place, so the error return above leaves the
    // old file and its lock untouched.
    held_ = file.take_lock();
    return {};
  }
  FileOps no_replace = ops;
  // A name can be taken between the check below and the rename; this rename then fails with EEXIST
  // instead of replacing someone else's rescue.
  no_replace.rename = rename_no_replace;
  // Returned as it stands when all the names are already taken.
  Status failed = status_from_errno(ENOENT, "no place for a rescue file");
  std::string refusing;  // the directory that took no new file
  for (const std::string& candidate : rescue_paths(path_)) {
    const std::string directory = parent_directory(candidate);
    if (directory == refusing) continue;
    const int made = directory == rescue_state_directory() ? make_private_directories(directory) : 0;
    UniqueFd held_directory(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::string name(file_name_of(candidate));
    struct stat there {};
    // Not following links makes even a dangling symbolic link count as a taken name.
    if (held_directory.ok() && fstatat(held_directory.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) continue;
    // A failed mkdir explains more than the failed open that follows from it, so its error goes
    // first.
    int error = held_directory.ok() ? 0 : made != 0 ? made : errno;
    NewFile file(held_directory.get());
    if (error == 0) {
      remove_leftovers(held_directory.get(), name);
      error = file.create(name, 0600, ops);
    }
    if (error == 0) error = file.put_in_place(bytes, name, no_replace, after);
    // Only this name is lost, not the directory: the next slot is tried.
    if (error == EEXIST) continue;
    if (error != 0) {
      failed = status_from_errno(error, directory);
      // The directory's remaining slots are skipped, as they would most likely fail alike.
      refusing = directory;
      continue;
    }
    // The members are set only after success; held_ then sends the next keep() to the replacing
    // branch.
    directory_ = std::move(held_directory);
    name_ = name;
    where_ = candidate;
    held_ = file.take_lock();
    return {};
  }
  return failed;
}

void RescueFile::remove() {
  if (!held_.ok()) return;
  // The name goes before the lock, so nobody finds the file unlocked in between. With held_ empty,
  // a later keep() picks a place afresh.
  unlinkat(directory_.get(), name_.c_str(), 0);
  held_ = UniqueFd();
  where_.clear();
}

std::vector<FoundRescue> find_rescues(const std::string& path, std::size_t max_bytes) {
  std::vector<FoundRescue> found;
  for (const std::string& candidate : rescue_paths(path))
    if (auto rescue = read_rescue(candidate, max_bytes, true)) found.push_back(std::move(*rescue));
  // Unsaved copies are read without the lock probe, so they are never reported as held.
  for (const std::string& name : unsaved_copy_names(file_name_of(path)))
    if (auto copy = read_rescue(join_path(parent_directory(path), name), max_bytes, false)) found.push_back(std::move(*copy));
  // Times are whole seconds; files of the same second stay in candidate order, rescues before
  // unsaved copies.
  std::stable_sort(found.begin(), found.end(),
                   [](const FoundRescue& a, const FoundRescue& b) { return a.modified > b.modified; });
  return found;
}

void remove_rescue(const std::string& rescue_path) {
  const UniqueFd directory(::open(parent_directory(rescue_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // If the directory cannot be opened, the file stays and the caller is not told.
  if (directory.ok()) remove_if_unheld(directory.get(), std::string(file_name_of(rescue_path)).c_str());
}

}  // namespace qd::os
