/*
 * Saves text under a new name, trying each directory in order and up to 100 names in each. A name
 * already taken leads to the next name; another failure leads to the next directory and adds a
 * reason to the list. The first complete write ends the search.
 */
#include "platform/os/unsaved_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/file_service.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/os/save_steps.hpp"
#include "platform/os/status.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd::os {
namespace {

constexpr int kMostNumberedNames = 99;

}  // namespace

std::vector<std::string> unsaved_copy_names(std::string_view name) {
  // The 3 matches the length of the longest number added below, ".99".
  const std::string base = fitted_name("", name, ".save", 3);
  std::vector<std::string> names{base};
  for (int n = 1; n <= kMostNumberedNames; ++n) names.push_back(base + "." + std::to_string(n));
  return names;
}

UnsavedCopy write_unsaved_copy(const std::vector<std::string>& directories, std::string_view name,
                               std::string_view bytes) {
  UnsavedCopy copy;
  const std::vector<std::string> names = unsaved_copy_names(name);
  for (const std::string& directory : directories) {
    if (directory.empty()) continue;
    // Stands if all 100 names exist, so the directory is still refused with a reason.
    int error = EEXIST;
    for (const std::string& candidate : names) {
      const std::string path = join_path(directory, candidate);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno == EEXIST) continue;
      error = fd < 0 ? errno : fill_new_file(system_file_ops(), UniqueFd(fd), path, bytes);
      if (error == 0) {
        copy.path = path;
        return copy;
      }
      break;  // this directory takes no new file: the next one is tried
    }
    copy.refused.push_back(status_from_errno(error, directory).reason);
  }
  return copy;
}

}  // namespace qd::os
