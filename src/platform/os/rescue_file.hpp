#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

// Writes `bytes` to a new file named `name` + ".save" (or ".save.1", ".save.2", ... when that
// is taken) in the first of `directories` that takes it: each file is created with O_EXCL,
// so nothing is ever overwritten, with mode 0600, and flushed before it counts. Returns the
// path written, or none when no directory took the bytes (nothing is left behind then).
std::optional<std::string> write_rescue_file(const std::vector<std::string>& directories, std::string_view name,
                                             std::string_view bytes);

}  // namespace qd::os
