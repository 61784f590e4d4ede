#include "platform/os/save_target.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/os/file_service.hpp"

namespace qd::os {
namespace {

// As the kernel's limit on links followed while resolving one path.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxNameBytes = 255;

UniqueFd open_directory(int at, const char* name) {
  return UniqueFd(openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The components of a path, last first, for a walk that takes them from the back. A path
// that ends in '/' names a directory: it ends in ".".
void push_components(std::string_view path, std::vector<std::string>& pending) {
  if (path.ends_with('/')) pending.emplace_back(".");
  while (!path.empty()) {
    const std::size_t slash = path.rfind('/');
    const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (!part.empty()) pending.emplace_back(part);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
}

bool read_link_at(int dir, const std::string& name, std::size_t size_hint, std::string& contents) {
  contents.assign(size_hint + 1, '\0');
  for (;;) {
    const ssize_t length = readlinkat(dir, name.c_str(), contents.data(), contents.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < contents.size()) {
      contents.resize(static_cast<std::size_t>(length));
      return true;
    }
    contents.resize(contents.size() * 2);
  }
}

// The rule of fs.protected_symlinks, which the kernel may not be enforcing: in a sticky
// directory that everyone may write to, a link is followed only when it belongs to the user
// or to the directory's owner, so no other user can point a save at a file of their choice.
bool may_follow(int dir, const struct stat& link) {
  struct stat parent {};
  if (fstat(dir, &parent) != 0) return false;
  const bool shared = (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == parent.st_uid;
}

Status link_not_followed(std::string_view path) {
  Status status{EACCES, std::string(path)};
  status.reason.append(": Permission denied: a link another user made in a shared directory is not followed");
  return status;
}

}  // namespace

SaveTarget resolve_save_target(const std::string& path) {
  SaveTarget target;
  const auto fail = [&](Status status) {
    target.status = std::move(status);
    return std::move(target);
  };
  target.directory = open_directory(AT_FDCWD, path.starts_with('/') ? "/" : ".");
  if (!target.directory.ok()) return fail(status_from_errno(errno, path));
  std::vector<std::string> pending;
  push_components(path, pending);
  int hops = 0;
  while (!pending.empty()) {
    const std::string name = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    if (name == "." || name == "..") {
      if (last) return fail(status_from_errno(EISDIR, path));
      if (name == ".") continue;
      target.directory = open_directory(target.directory.get(), "..");
      if (!target.directory.ok()) return fail(status_from_errno(errno, path));
      continue;
    }
    if (name.size() > kMaxNameBytes) return fail(status_from_errno(ENAMETOOLONG, path));
    struct stat info {};
    if (fstatat(target.directory.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return fail(status_from_errno(errno, path));
      target.name = name;
      return target;
    }
    if (S_ISLNK(info.st_mode)) {
      if (++hops > kMaxLinkHops) return fail(status_from_errno(ELOOP, path));
      if (!may_follow(target.directory.get(), info)) return fail(link_not_followed(path));
      std::string link;
      if (!read_link_at(target.directory.get(), name, static_cast<std::size_t>(info.st_size), link)) {
        return fail(status_from_errno(errno, path));
      }
      if (link.empty()) return fail(status_from_errno(ENOENT, path));
      // A relative link goes on from the directory that holds it.
      if (link.front() == '/') {
        target.directory = open_directory(AT_FDCWD, "/");
        if (!target.directory.ok()) return fail(status_from_errno(errno, path));
      }
      push_components(link, pending);
      continue;
    }
    if (!last) {
      if (!S_ISDIR(info.st_mode)) return fail(status_from_errno(ENOTDIR, path));
      target.directory = open_directory(target.directory.get(), name.c_str());
      if (!target.directory.ok()) return fail(status_from_errno(errno, path));
      continue;
    }
    if (S_ISDIR(info.st_mode)) return fail(status_from_errno(EISDIR, path));
    if (!S_ISREG(info.st_mode)) return fail(not_a_regular_file(path));
    target.name = name;
    target.existing = true;
    target.info = info;
    return target;
  }
  return fail(status_from_errno(ENOENT, path));
}

}  // namespace qd::os
