/*
 * Lists a directory in batches: the constructor opens it, read_some() filters entries into names_,
 * and take_sorted() sorts them and moves them out. Failures go to status_ instead of being thrown.
 * A null dir_ means the open failed or reading has ended, so further reads return false at once.
 */
#include "platform/os/directory_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qd::os {
namespace {

enum class EntryKind { Directory, RegularFile, Other };

EntryKind kind_of(int dir_fd, const dirent& entry) {
  switch (entry.d_type) {
    case DT_DIR: return EntryKind::Directory;
    case DT_REG: return EntryKind::RegularFile;
    case DT_LNK:
    case DT_UNKNOWN: break;
    default: return EntryKind::Other;
  }
  struct stat info {};
  // Flags of 0 follow links, so a link counts as its target; a dangling one fails here and becomes
  // Other.
  if (fstatat(dir_fd, entry.d_name, &info, 0) != 0) return EntryKind::Other;
  if (S_ISDIR(info.st_mode)) return EntryKind::Directory;
  if (S_ISREG(info.st_mode)) return EntryKind::RegularFile;
  return EntryKind::Other;
}

}  // namespace

DirectoryReader::DirectoryReader(const std::string& path, Kind kind, std::function<bool(std::string_view)> keep)
    : path_(path), kind_(kind), keep_(std::move(keep)) {
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    status_ = status_from_errno(errno, path);
    return;
  }
  dir_ = fdopendir(fd_);
  if (dir_ == nullptr) {
    status_ = status_from_errno(errno, path);
    // fdopendir() takes over the descriptor only on success; errno is read first because close()
    // may change it.
    close(fd_);
    fd_ = -1;
  }
}

DirectoryReader::~DirectoryReader() {
  if (dir_ != nullptr) closedir(dir_);  // closes fd_ too
}

bool DirectoryReader::read_some(std::size_t entries) {
  if (dir_ == nullptr) return false;
  const EntryKind wanted = kind_ == Kind::Directories ? EntryKind::Directory : EntryKind::RegularFile;
  for (std::size_t i = 0; i < entries; ++i) {
    // readdir() returns null both at the end and on error; only a cleared errno tells them apart.
    errno = 0;
    const dirent* entry = readdir(dir_);
    if (entry == nullptr) {
      if (errno != 0) status_ = status_from_errno(errno, path_);
      closedir(dir_);
      // Keeps the destructor from closing the stream twice.
      dir_ = nullptr;
      return false;
    }
    ++entries_read_;
    if (entry->d_name[0] == '.') continue;
    if (kind_of(fd_, *entry) != wanted) continue;
    if (keep_ && !keep_(entry->d_name)) continue;
    names_.add(entry->d_name);
  }
  return true;
}

NameList DirectoryReader::take_sorted() {
  names_.sort();
  return std::move(names_);
}

}  // namespace qd::os
