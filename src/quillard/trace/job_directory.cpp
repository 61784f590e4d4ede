/*
 * Creates a uniquely named directory, writes files into it and deletes both when the object goes,
 * unless keep() was called. A failed creation shows only in status(), so callers check that before
 * they use write() or path_of(). read_file_tail stands apart and reads the end of any regular
 * file.
 */
#include "quillard/trace/job_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/os/file_service.hpp"
#include "platform/os/unique_fd.hpp"

namespace qd {

JobDirectory::JobDirectory(const std::string& parent) {
  std::string pattern = os::join_path(parent, "quillard-job.XXXXXX");
  // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> bytes(pattern.begin(), pattern.end());
  bytes.push_back('\0');
  if (!mkdtemp(bytes.data())) {
    // path_ stays empty here, which makes remove() do nothing later.
    status_ = os::status_from_errno(errno, parent);
    return;
  }
  path_ = bytes.data();
  name_ = std::string(os::file_name_of(path_));
  // The nodes may run the tasks as this user only; nobody else needs to read the job's files.
  chmod(path_.c_str(), 0700);
}

JobDirectory::~JobDirectory() {
  if (!kept_) remove();
}

std::string JobDirectory::path_of(std::string_view file) const { return os::join_path(path_, file); }

os::Status JobDirectory::write(std::string_view file, std::string_view bytes) const {
  const std::string path = path_of(file);
  // O_EXCL makes a second write to the same name fail instead of replacing the file.
  os::UniqueFd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd.ok()) return os::status_from_errno(errno, path);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as an I/O error, so the loop cannot spin forever.
    if (n <= 0) return os::status_from_errno(n < 0 ? errno : EIO, path);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Closed by hand because close can report a late write error; release() keeps UniqueFd from
  // closing it again.
  if (close(fd.release()) != 0) return os::status_from_errno(errno, path);
  return {};
}

void JobDirectory::remove() {
  if (path_.empty()) return;
  os::UniqueFd dir(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
  if (dir.ok()) {
    // closedir closes the descriptor it was given, so the listing gets a duplicate and `dir` stays
    // open for unlinkat.
    if (DIR* listing = fdopendir(dup(dir.get()))) {
      // Names are gathered first, as deleting entries during readdir could upset the listing.
      std::vector<std::string> names;
      while (const dirent* entry = readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
      }
      closedir(listing);
      for (const std::string& name : names) unlinkat(dir.get(), name.c_str(), 0);
    }
  }
  rmdir(path_.c_str());
}

std::string read_file_tail(const std::string& path, std::size_t max_bytes) {
  os::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto size = static_cast<std::size_t>(st.st_size);
  // With 10000 bytes and a maximum of 4096, reading starts at 5904.
  const std::size_t from = size > max_bytes ? size - max_bytes : 0;
  std::string bytes(size - from, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(fd.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  // If the file shrank meanwhile, the unread rest is cut off.
  bytes.resize(got);
  return bytes;
}

}  // namespace qd
