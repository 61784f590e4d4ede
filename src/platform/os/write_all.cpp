/*
 * Binds the retry loop of write_all_through to write(2) on one descriptor.
 */
#include "platform/os/write_all.hpp"

#include <unistd.h>

namespace qd::os {

int write_all(int fd, std::string_view bytes) {
  return write_all_through(bytes, [fd](const char* data, std::size_t size) { return ::write(fd, data, size); });
}

}  // namespace qd::os
