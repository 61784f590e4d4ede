#include "platform/os/rescue_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/file_service.hpp"
#include "platform/os/safe_write.hpp"
#include "platform/os/save_steps.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd::os {

namespace {

// The most numbered names tried in one directory before the next directory is tried.
constexpr int kMostNumberedNames = 99;

}  // namespace

std::optional<std::string> write_rescue_file(const std::vector<std::string>& directories, std::string_view name,
                                             std::string_view bytes) {
  for (const std::string& directory : directories) {
    if (directory.empty()) continue;
    const std::string base = join_path(directory, std::string(name) + ".save");
    for (int n = 0; n <= kMostNumberedNames; ++n) {
      const std::string path = n == 0 ? base : base + "." + std::to_string(n);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) break;  // this directory takes no new file: the next one is tried
      if (fill_new_file(system_file_ops(), UniqueFd(fd), path, bytes) == 0) return path;
      break;
    }
  }
  return std::nullopt;
}

}  // namespace qd::os
