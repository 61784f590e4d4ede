#include "platform/os/write_within.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/os/unique_fd.hpp"
#include "platform/os/write_all.hpp"

namespace qd::os {
namespace {

std::int64_t now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes through `write_some`, which does not block (EAGAIN when nothing is taken), polling
// `fd` for room until `deadline`.
template <typename WriteSome>
bool write_by(int fd, std::string_view bytes, std::int64_t deadline, WriteSome&& write_some) {
  while (!bytes.empty()) {
    const ssize_t written = write_some(bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd room{fd, POLLOUT, 0};
    if (poll(&room, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
  }
  return true;
}

}  // namespace

bool write_within(int fd, std::string_view bytes, int timeout_ms) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return write_all(fd, bytes) == 0;
  const std::int64_t deadline = now_ms() + timeout_ms;
  if (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode)) {
    // /proc's link opens the terminal device or the pipe anew: an open file of our own.
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const UniqueFd own(open(link.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (own.ok()) {
      return write_by(own.get(), bytes, deadline,
                      [&](const char* data, std::size_t size) { return ::write(own.get(), data, size); });
    }
  }
  if (S_ISSOCK(info.st_mode)) {
    return write_by(fd, bytes, deadline, [&](const char* data, std::size_t size) {
      return send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    });
  }
  // Anything else: a byte at a time, each once poll says there is room, so no write blocks.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pollfd room{fd, POLLOUT, 0};
    const int ready = poll(&room, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready != 1 || (room.revents & POLLOUT) == 0) return false;
    const ssize_t written = ::write(fd, bytes.data() + done, 1);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    ++done;
  }
  return true;
}

}  // namespace qd::os
