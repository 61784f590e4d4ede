#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace qd::os {

// Writes the whole of `bytes` through `write_some(data, size)`, a call that behaves as
// write(2) does (the count taken, or -1 and errno), going on after EINTR and short writes.
// Returns 0, or the errno of the failure. A call that takes no byte of what is left fails the
// write with EIO: it would take none the next time either, and a loop on it never ends.
template <typename WriteSome>
int write_all_through(std::string_view bytes, WriteSome&& write_some) {
  while (!bytes.empty()) {
    const ssize_t written = write_some(bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// write_all_through on the descriptor `fd`. Async-signal-safe.
int write_all(int fd, std::string_view bytes);

}  // namespace qd::os
