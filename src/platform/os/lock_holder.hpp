#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/os/file_identity.hpp"

namespace qd::os {

// The process that holds a whole-file lock (flock) on the file `id`, as the kernel's lock
// table (/proc/locks) names it; none where the table cannot tell.
std::optional<pid_t> lock_holder(const FileId& id);

}  // namespace qd::os
