#include "platform/os/temporary_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qd::os {

TemporaryFile::TemporaryFile(std::string_view bytes, std::string_view suffix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillard-XXXXXX" + std::string(suffix);
  const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    status_ = status_from_errno(errno, pattern);
    return;
  }
  path_ = pattern;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      status_ = status_from_errno(n < 0 ? errno : EIO, path_);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && status_.ok()) status_ = status_from_errno(errno, path_);
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

}  // namespace qd::os
