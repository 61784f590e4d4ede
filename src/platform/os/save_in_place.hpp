#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/file_identity.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/os/save_target.hpp"

namespace qd::os {

// Writes `bytes` into the existing file of `target` itself, which keeps its links, owner,
// group and mode. The old bytes are first copied, whole and flushed, to a backup of
// Quillard's own: .NAME.quillard.backup beside the file (locked while the save lives), or where
// the directory takes none, .NAME.quillard.backupXXXXXX in the first of
// temporary_directories() that takes it. Room for a longer text is reserved before the
// file is touched; if writing or flushing the new bytes fails, the old ones are put back
// and the backup goes. It goes too once the new bytes are flushed; only a kill, or old
// bytes that could not be put back, leaves it, and the Status then names it.
Status save_in_place(const SaveTarget& target, const std::string& path, std::string_view bytes, const FileOps& ops,
                     FileStamp* written);

// .NAME.quillard.backup, the name of the copy of NAME's old bytes beside it. A user's own
// NAME~ (Emacs, mc) is never this name, and no save touches it.
std::string backup_name(std::string_view name);

// Removes the backup beside the file NAME after a successful save, as it is then stale,
// unless a live save holds it (see remove_if_unheld).
void remove_backup(int directory, std::string_view name);

// The backup's name when a regular file of that name stands beside the file `path` finally
// names (links followed as a save follows them): the file the next save of `path` removes.
std::optional<std::string> backup_beside(const std::string& path);

}  // namespace qd::os
