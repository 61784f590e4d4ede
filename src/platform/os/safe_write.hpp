#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/file_identity.hpp"
#include "platform/os/status.hpp"

namespace qd::os {

// The system calls replace_file makes to write and name the new bytes, so that tests can
// make any step fail. Each behaves like the call it names (-1 and errno on failure).
struct FileOps {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  // renameat within the target's directory.
  std::function<int(int directory, const char* from, const char* to)> rename;
  // The varying part of each candidate name for a new file, six letters or digits.
  std::function<std::string()> temp_suffix;
};

// The real system calls and random suffixes.
const FileOps& system_file_ops();

// Replaces the content of `path` with `bytes` so that the file keeps what it is (its links,
// owner, group and mode) and holds either the old or the whole new content, whatever happens.
//  - By rename where a new file can be all the old one was: the bytes go to a new file in
//    the target's directory, made without a name where the system allows (O_TMPFILE), are
//    flushed, and the file is renamed over the target. A save killed between naming the new
//    file and the rename leaves it as ".name.quillard-XXXXXX", which the next save of the
//    name removes.
//  - In place (see save_in_place) where a rename would change what the file is: it has other
//    hard links, an owner or group a new file cannot be given, or the directory may not be
//    written. A copy of the old bytes is kept as ".name.quillard.backup" (or in a temporary
//    directory) until the new ones are flushed, and they are put back if the write fails.
//  After a successful save, that copy beside the file is stale and removed; a "name~" of
//  another program's is never touched.
//  - A symbolic link is followed to its final target, which is the file replaced; a dangling
//    link creates its target. Links are followed as the kernel does with
//    fs.protected_symlinks on, whatever the system's setting: a link in a sticky directory
//    that everyone may write to (such as /tmp) only when it belongs to the caller or to the
//    directory's owner; otherwise the save is refused with EACCES and nothing is created.
//  - A new file gets 0666 less the umask.
//  - A target that is a directory, FIFO or device, or that the caller may not write, is
//    refused. On any failure the target is left as it was and nothing new is left beside it;
//    the Status names `path` and gives the system's reason.
// `written`, when given, gets the stamp of the file as saved.
Status replace_file(const std::string& path, std::string_view bytes, const FileOps& ops = system_file_ops(),
                    FileStamp* written = nullptr);

// Makes a write beyond the file size limit (RLIMIT_FSIZE) fail with EFBIG instead of killing
// the process with SIGXFSZ. Called once at program start.
void ignore_file_size_signal();

}  // namespace qd::os
