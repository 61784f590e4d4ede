#include "platform/os/lock_holder.hpp"

#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qd::os {

// A line of /proc/locks: "1: FLOCK  ADVISORY  WRITE 2788 fd:01:1573151 0 EOF", the holder's
// process id before the file as major:minor:inode (the device numbers in hexadecimal). A
// waiter's line has "->" after the number and is not a holder. Read with C's stdio, which
// brings none of the C++ stream and locale machinery into the program.
std::optional<pid_t> lock_holder(const FileId& id) {
  FILE* table = std::fopen("/proc/locks", "re");
  if (table == nullptr) return std::nullopt;
  std::optional<pid_t> holder;
  char* line = nullptr;
  std::size_t size = 0;
  while (!holder && getline(&line, &size, table) >= 0) {
    char kind[16] = {}, file[64] = {};
    long pid = 0;
    if (std::sscanf(line, "%*s %15s %*s %*s %ld %63s", kind, &pid, file) != 3 || std::strcmp(kind, "FLOCK") != 0) continue;
    unsigned major_number = 0, minor_number = 0;
    unsigned long long inode = 0;
    char end = 0;
    if (std::sscanf(file, "%x:%x:%llu%c", &major_number, &minor_number, &inode, &end) != 3) continue;
    if (makedev(major_number, minor_number) == id.device && inode == id.inode && pid > 0) holder = static_cast<pid_t>(pid);
  }
  std::free(line);
  std::fclose(table);
  return holder;
}

}  // namespace qd::os
