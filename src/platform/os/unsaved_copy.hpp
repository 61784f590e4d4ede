#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qd::os {

// The names a copy of the unsaved text of the file `name` takes: NAME.save, then
// NAME.save.1 to NAME.save.99; a NAME too long for them is cut as fitted_name cuts it.
std::vector<std::string> unsaved_copy_names(std::string_view name);

struct UnsavedCopy {
  // The path written; none when no directory took the bytes (nothing is left behind then).
  std::optional<std::string> path;
  // Each directory tried and not taken, with the system's reason.
  std::vector<std::string> refused;
};

// Writes `bytes` to a new file under the first free one of unsaved_copy_names(name) in the
// first of `directories` that takes it: each file is created with O_EXCL, so nothing is
// ever overwritten, with mode 0600, and flushed before it counts.
UnsavedCopy write_unsaved_copy(const std::vector<std::string>& directories, std::string_view name,
                               std::string_view bytes);

}  // namespace qd::os
