#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/status.hpp"

namespace qd::os {

// The system calls replace_file makes once the temporary file is open, so that tests can
// make any step fail. Each behaves like the call it names (-1 and errno on failure).
struct FileOps {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  // renameat within the target's directory.
  std::function<int(int directory, const char* from, const char* to)> rename;
  // The varying part of each candidate name for the temporary file.
  std::function<std::string()> temp_suffix;
};

// The real system calls and random suffixes.
const FileOps& system_file_ops();

// For tests: while one lives, replace_file(path, bytes) uses its `ops` instead of the real
// system calls, so that a save started from a form can be made to fail at any step. The last
// one made is in force; the program itself never makes one.
class ScopedFileOps {
 public:
  explicit ScopedFileOps(FileOps ops);
  ~ScopedFileOps();
  ScopedFileOps(const ScopedFileOps&) = delete;
  ScopedFileOps& operator=(const ScopedFileOps&) = delete;

 private:
  FileOps ops_;
  const FileOps* previous_;
};

// Replaces the content of `path` with `bytes` so that the file holds either the old or the
// whole new content, whatever happens: the bytes go to a new file beside the target (created
// exclusively, ".name.XXXXXX"), are flushed, and the new file is renamed over the target.
//  - A symbolic link is followed to its final target, which is the file replaced; a dangling
//    link creates its target. Links are followed as the kernel does with
//    fs.protected_symlinks on, whatever the system's setting: a link in a sticky directory
//    that everyone may write to (such as /tmp) only when it belongs to the caller or to the
//    directory's owner; otherwise the save is refused with EACCES and nothing is created.
//    A hard link is replaced under this name only: the other names keep the old content, as
//    rename gives the name a new file.
//  - The target keeps its permission bits (and owner and group where the caller may set
//    them); a new file gets 0666 less the umask.
//  - A target that is a directory, FIFO or device, or that the caller may not write, is
//    refused. On any failure the target is left as it was and the temporary file is removed;
//    the Status names `path` and gives the system's reason.
// Without a FileOps: the real system calls, unless a ScopedFileOps lives.
Status replace_file(const std::string& path, std::string_view bytes);
Status replace_file(const std::string& path, std::string_view bytes, const FileOps& ops);

// Makes a write beyond the file size limit (RLIMIT_FSIZE) fail with EFBIG instead of killing
// the process with SIGXFSZ. Called once at program start.
void ignore_file_size_signal();

}  // namespace qd::os
