#pragma once

// The steps that the two ways of a save (by rename, in place) share.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/os/safe_write.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd::os {

inline constexpr std::size_t kMaxNameBytes = 255;

// `prefix` + NAME + `suffix`, with room left for `reserve` more bytes in a name. A NAME too
// long for that is cut and followed by "~" and a digest of the whole name, so that the name
// still tells which file it belongs to.
std::string fitted_name(std::string_view prefix, std::string_view name, std::string_view suffix,
                        std::size_t reserve = 0);
// ".NAME" + `suffix`: a hidden name of Quillard's own beside the file NAME (see fitted_name).
std::string own_name(std::string_view name, std::string_view suffix, std::size_t reserve = 0);

// Removes `name` in `directory` when it is a regular file of the user's with one link that
// no live Quillard holds locked (flock): a file Quillard made and no longer uses.
void remove_if_unheld(int directory, const char* name);

// Each returns 0 or the errno of the failure; EINTR and short writes are ridden out.
int write_all(const FileOps& ops, int fd, std::string_view bytes);
int fsync_retrying(const FileOps& ops, int fd);
// Writes `bytes` into `file`, a file just made at `path`, flushes and closes it; on failure
// removes `path`, so nothing half written stays. Returns 0 or the errno.
int fill_new_file(const FileOps& ops, UniqueFd file, const std::string& path, std::string_view bytes);

// Gives the file `fd` the owner and group of `old` where the caller may: another owner needs
// privilege, another group membership of it.
void keep_owner(int fd, const struct stat& old);

// A new file in a directory that takes its name there only once its bytes are whole and
// flushed. Where the system allows (O_TMPFILE, and /proc to link it by) it has no name
// until then, so that a kill before leaves nothing; from then until it is renamed over its
// name, or throughout where the system does not allow, it has a leftover name,
// ".NAME.quillard-XXXXXX", under which remove_leftovers finds it after a kill. Throughout,
// it holds an exclusive lock, by which a live save is told from a leftover.
class NewFile {
 public:
  explicit NewFile(int directory) : directory_(directory) {}
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Makes the file, for `name`, with `mode` less the umask. Returns 0 or the errno.
  int create(std::string_view name, mode_t mode, const FileOps& ops);
  int fd() const { return fd_.get(); }
  // Writes `bytes`, flushes and closes the file, then renames it over `name`; `after` is its
  // status then. Returns 0 or the errno; on failure the file is gone again.
  int put_in_place(std::string_view bytes, std::string_view name, const FileOps& ops, struct stat& after);
  // After put_in_place: a descriptor of the file that holds its lock, for the caller to keep.
  UniqueFd take_lock() { return std::move(lock_); }

 private:
  int give_leftover_name(std::string_view name, const FileOps& ops);

  int directory_;
  UniqueFd fd_;
  UniqueFd lock_;  // a second descriptor, which keeps the lock once fd_ is closed
  std::string leftover_;
  bool renamed_ = false;
};

// Removes what saves of `name` that were killed left under its leftover names: regular files
// of the user's with one link that no live save holds locked.
void remove_leftovers(int directory, std::string_view name);

}  // namespace qd::os
